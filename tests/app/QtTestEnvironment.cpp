// The application object of the GUI tests, created once before the first test in a private
// home folder, so that no test touches the user's own files.

#include "app/ui/Artwork.h"
#include "app/window/Application.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Sets every folder variable before the application object exists, because Qt and the program
// derive their paths from the environment.
class TQtTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        FHome = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(FHome->isValid());
        const QByteArray home = FHome->path().toUtf8();
        qputenv("HOME", home);
        qputenv("XDG_CONFIG_HOME", home + "/.config");
        qputenv("XDG_DATA_HOME", home + "/.local/share");
        qputenv("XDG_CACHE_HOME", home + "/.cache");
        qputenv("XDG_STATE_HOME", home + "/.local/state");
        // The XDG rules want a runtime folder that its owner alone can enter, hence the narrowed
        // permissions.
        QDir().mkpath(FHome->path() + "/runtime");
        QFile::setPermissions(FHome->path() + "/runtime",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", home + "/runtime");
        // A platform chosen by the caller wins; otherwise the tests run without a display.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        // Qt needs argc and argv to stay valid as long as the application lives, so they are
        // static.
        static int argc = 1;
        static char name[] = "app_tests";
        static char* argv[] = {name, nullptr};
        FApp = std::make_unique<lumavid::TLumavidApplication>(argc, argv);
        lumavid::InitArtwork();
    }

    void TearDown() override {
        // The application goes first, while its home folder still exists.
        FApp.reset();
        FHome.reset();
    }

private:
    std::unique_ptr<QTemporaryDir> FHome;
    std::unique_ptr<lumavid::TLumavidApplication> FApp;
};

// Registered during static initialisation, before the tests run; GoogleTest owns and deletes the
// object.
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new TQtTestEnvironment);

} // namespace
