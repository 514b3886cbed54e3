#include "engine/EntryPoints.h"
#include "engine/FFmpegLoader.h"
#include "support/MediaFixtures.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace lumavid {
namespace {

namespace fs = std::filesystem;

TEST(LoaderTable, FileNamesCarryTheInstalledMajors) {
    EXPECT_EQ(GetLibraryFileName(avCodec),
              "libavcodec.so." + std::to_string(LIBAVCODEC_VERSION_MAJOR));
    EXPECT_EQ(GetLibraryFileName(avUtil),
              "libavutil.so." + std::to_string(LIBAVUTIL_VERSION_MAJOR));
    EXPECT_EQ(GetLibraryFileName(swResample),
              "libswresample.so." + std::to_string(LIBSWRESAMPLE_VERSION_MAJOR));
    EXPECT_EQ(GetLibraryFileName(myUtil), "libc.so.6");
    EXPECT_EQ(GetLibraryFileName(lbSDL), "libSDL2-2.0.so.0");
    EXPECT_FALSE(ConverterLibraries.Contains(avDevice));
    EXPECT_FALSE(ProbeLibraries.Contains(avFilter));
    EXPECT_TRUE(PlayerLibraries.Contains(lbSDL) && PlayerLibraries.Contains(avCodec));
}

TEST(LoaderSystem, LoadsBindsAndUnbindsTheRealLibraries) {
    TFFmpegLoader& loader = GlobalLoader();
    ASSERT_TRUE(loader.Load(ConverterLibraries)) << loader.LastErrMsg();
    EXPECT_TRUE(loader.Loaded(ConverterLibraries));
    EXPECT_NE(FF.avcodec_open2, nullptr);
    EXPECT_NE(FF.swr_convert, nullptr);
    EXPECT_NE(FF.vsnprintf, nullptr);

    loader.Unload(avFilter);
    EXPECT_EQ(FF.avfilter_graph_alloc, nullptr);
    EXPECT_FALSE(loader.Loaded(ConverterLibraries));
    EXPECT_TRUE(loader.Loaded(ProbeLibraries));

    ASSERT_TRUE(loader.Load(ConverterLibraries)) << loader.LastErrMsg();
    EXPECT_NE(FF.avfilter_graph_alloc(), nullptr) << "bound again after reloading";
}

// Points the loader at a folder of its own with the system's search order switched off.
class LoaderFolder : public ::testing::Test {
protected:
    void SetUp() override {
        Loader.Unload(TLibraries{avUtil, swScale});
        Loader.SetLibraryPath(Folder.Path().string());
        Loader.SetSystemSearch(false);
    }
    void TearDown() override {
        Loader.Unload(TLibraries{avUtil, swScale});
        Loader.SetLibraryPath("");
        Loader.SetSystemSearch(true);
    }
    std::string FolderFile(TLibrary lib) const { return Folder.File(GetLibraryFileName(lib)); }
    void PutRealLibrary(TLibrary lib, const std::string& realName) {
        fs::create_symlink(fs::path("/lib/x86_64-linux-gnu") / realName, FolderFile(lib));
    }

    TFFmpegLoader& Loader = GlobalLoader();
    test::TTempFolder Folder;
};

TEST_F(LoaderFolder, UnreadableLibraryFailsWithTheLoadLibraryText) {
    std::ofstream(FolderFile(avUtil)).put('x');
    EXPECT_FALSE(Loader.Load(avUtil));
    const std::string prefix = "Load library " + FolderFile(avUtil) + " error: ";
    EXPECT_EQ(Loader.LastErrMsg().rfind(prefix, 0), 0u) << Loader.LastErrMsg();
    EXPECT_GT(Loader.LastErrMsg().size(), prefix.size()) << "carries the system's text";
    EXPECT_FALSE(Loader.Loaded(avUtil));
}

TEST_F(LoaderFolder, MissingFileWithoutSystemSearchFails) {
    EXPECT_FALSE(Loader.Load(avUtil));
    EXPECT_EQ(Loader.LastErrMsg(),
              "Load library " + FolderFile(avUtil) + " error: No such file or directory");
}

TEST_F(LoaderFolder, MissingFileFallsBackToTheSystemSearchOrder) {
    Loader.SetSystemSearch(true);
    EXPECT_TRUE(Loader.Load(avUtil)) << Loader.LastErrMsg();
}

TEST_F(LoaderFolder, LibraryLackingAnEntryPointFailsAndIsUnbound) {
    fs::copy_file("/lib/x86_64-linux-gnu/libm.so.6", FolderFile(swScale));
    PutRealLibrary(avUtil, GetLibraryFileName(avUtil));
    EXPECT_FALSE(Loader.Load(swScale));
    const std::string prefix =
        "Load function sws_getContext@" + GetLibraryFileName(swScale) + " error: ";
    EXPECT_EQ(Loader.LastErrMsg().rfind(prefix, 0), 0u) << Loader.LastErrMsg();
    EXPECT_NE(Loader.LastErrMsg().find("undefined symbol"), std::string::npos);
    EXPECT_FALSE(Loader.Loaded(swScale));
    EXPECT_EQ(FF.sws_getContext, nullptr);
}

TEST_F(LoaderFolder, SetWhoseSecondMemberFailsLeavesNothingLoaded) {
    PutRealLibrary(avUtil, GetLibraryFileName(avUtil));
    EXPECT_TRUE(Loader.Load(avUtil)) << "the first member alone loads from the folder";
    EXPECT_FALSE(Loader.Load(TLibraries{avUtil, swScale}));
    EXPECT_FALSE(Loader.Loaded(avUtil));
    EXPECT_FALSE(Loader.Loaded(swScale));
    EXPECT_EQ(FF.av_log, nullptr);
}

#ifndef NDEBUG
TEST(LoaderDeathTest, EmptySetIsAProgrammingError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(GlobalLoader().Load(TLibraries{}), "");
}
#endif

} // namespace
} // namespace lumavid
