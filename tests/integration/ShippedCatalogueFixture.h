#pragma once

// Shared set-up of the tests that walk the shipped catalogue: the converter's libraries, a
// temporary folder and the catalogue enciphered from its readable source into that folder.
// A test suite adds its own input clips in SetUpTestSuite after calling Prepare().

#include "core/profiles/ProfileCatalogue.h"
#include "engine/runtime/FFmpegLoader.h"
#include "support/MediaFixtures.h"

#include <gtest/gtest.h>
#include <memory>

namespace lumavid::test {

class TShippedCatalogueTest : public ::testing::Test {
protected:
    static void Prepare() {
        ASSERT_TRUE(GlobalLoader().Load(ConverterLibraries)) << GlobalLoader().LastErrMsg();
        Folder = std::make_unique<TTempFolder>();
        EncodeCatalogueFile(LUMAVID_SOURCE_DIR "/data/profiles/Lumavid.ini",
                            Folder->File("Lumavid.qrv"));
    }
    static void TearDownTestSuite() { Folder.reset(); }

    static TProfileCatalogue LoadCatalogue() {
        TProfileCatalogue catalogue;
        catalogue.Load(Folder->File("Lumavid.qrv"));
        return catalogue;
    }

    static inline std::unique_ptr<TTempFolder> Folder;
};

} // namespace lumavid::test
