// Every item of the shipped catalogue, built into option records by the option builder, applies to
// a converter and creates its output with streams: older encoder names, the built-in presets the
// builder names, the disc targets and the extra options all reach this generation's libraries.

#include "core/jobs/OptionBuilder.h"
#include "core/profiles/ProfileCatalogue.h"
#include "core/profiles/ProfileOptions.h"
#include "engine/converter/FFmpeg.h"
#include "engine/runtime/FFmpegLoader.h"
#include "integration/ShippedCatalogueFixture.h"
#include "support/MediaFixtures.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace lumavid::test {
namespace {

class CatalogueRecords : public TShippedCatalogueTest {
protected:
    static void SetUpTestSuite() {
        Prepare();
        MakeMediaFile(Folder->File("input.mp4"));
    }
};

TEST_F(CatalogueRecords, EveryItemAppliesAndCreatesItsOutput) {
    const TProfileCatalogue catalogue = LoadCatalogue();
    ASSERT_GT(catalogue.CategoryCount(), 0);
    int n = 0;
    for (int c = 0; c < catalogue.CategoryCount(); ++c) {
        for (int r = 0; r < catalogue.ItemCount(c); ++r) {
            const std::string& cell = catalogue.Cell(c, r);
            SCOPED_TRACE(cell);
            OptionBuildInput build;
            build.Profile = ParseProfileOptions(cell);
            build.Input.FileName = Folder->File("input.mp4");
            build.OutputFolder = Folder->File("out" + std::to_string(n++));
            std::filesystem::create_directory(build.OutputFolder);
            build.NameTakenByRow = [](const std::string&) { return false; };
            build.FileExists = [](const std::string& path) {
                return std::filesystem::exists(path);
            };
            const TInputOptions input = GetInputOptions(build);
            const TOutputOptions output = GetOutputOptions(build).Options;

            TCustomFFmpeg converter;
            converter.ResetOptionState();
            converter.ApplyInputRecord(input, false);
            ASSERT_TRUE(converter.OpenInputFile(input.FileName)) << converter.LastErrMsg();
            try {
                converter.ApplyOutputRecord(output);
            } catch (const std::exception& e) {
                ADD_FAILURE() << "applying the output record: " << e.what();
                continue;
            }
            EXPECT_EQ(converter.OpenOutputFile(output.FileName, output.Join), 1)
                << converter.LastErrMsg();
            if (converter.nb_output_files() == 1) {
                EXPECT_FALSE(converter.OutputFiles()[0]->streams.empty());
            }
        }
    }
    EXPECT_GE(n, 40); // the shipped catalogue's items were all visited
}

} // namespace
} // namespace lumavid::test
