/*
 * Checks the table of library file names, then loads and unloads real libraries through the
 * process-wide loader and watches the function pointers in FF appear and vanish. The LoaderFolder
 * tests point that same loader at a temporary folder, where they plant broken, missing or wrong
 * libraries and compare the error text. Because the loader and FF are shared by the whole test
 * program, the fixture puts the search settings back after each of its tests. A failed load is
 * expected to leave the requested libraries unbound.
 */
#include "engine/runtime/EntryPoints.h"
#include "engine/runtime/FFmpegLoader.h"
#include "support/MediaFixtures.h"

#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace lumavid {
namespace {

namespace fs = std::filesystem;

// The expected majors come from the headers this test is compiled with, so a change of headers
// needs no edit here.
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

    // Unloading one member clears its pointers and makes the converter set count as not loaded,
    // while the probe set, which has no avFilter, still does.
    loader.Unload(avFilter);
    EXPECT_EQ(FF.avfilter_graph_alloc, nullptr);
    EXPECT_FALSE(loader.Loaded(ConverterLibraries));
    EXPECT_TRUE(loader.Loaded(ProbeLibraries));

    ASSERT_TRUE(loader.Load(ConverterLibraries)) << loader.LastErrMsg();
    // Calling through the pointer proves more than a null check: the address must lead to working
    // code after the reload.
    AVFilterGraph* graph = FF.avfilter_graph_alloc();
    EXPECT_NE(graph, nullptr) << "bound again after reloading";
    FF.avfilter_graph_free(&graph);

    ASSERT_TRUE(loader.Load(PlayerLibraries)) << loader.LastErrMsg();
    EXPECT_NE(FF.SDL_OpenAudioDevice, nullptr);
}

// Where the dynamic linker found the object that holds address.
std::string ObjectPath(const void* address) {
    Dl_info info{};
    // dladdr returns 0 on failure and may leave the name null; both cases give an empty path,
    // which SetUp refuses.
    return dladdr(address, &info) != 0 && info.dli_fname != nullptr ? info.dli_fname : "";
}

// Points the loader at a folder of its own with the system's search order switched off.
class LoaderFolder : public ::testing::Test {
protected:
    // The order matters: the real avUtil is loaded first, with the normal search, to learn its
    // path from the address of av_log. It is then unloaded so that the next Load has to look in
    // the folder.
    void SetUp() override {
        ASSERT_TRUE(Loader.Load(avUtil)) << Loader.LastErrMsg();
        RealAVUtil = ObjectPath(reinterpret_cast<const void*>(FF.av_log));
        ASSERT_FALSE(RealAVUtil.empty());
        Loader.Unload(TLibraries{avUtil, swScale});
        Loader.SetLibraryPath(Folder.Path().string());
        Loader.SetSystemSearch(false);
    }
    // Without this, later tests in the same process would search a folder that no longer exists.
    void TearDown() override {
        Loader.Unload(TLibraries{avUtil, swScale});
        Loader.SetLibraryPath("");
        Loader.SetSystemSearch(true);
    }
    std::string FolderFile(TLibrary lib) const { return Folder.File(GetLibraryFileName(lib)); }
    void PutRealAVUtil() { fs::create_symlink(RealAVUtil, FolderFile(avUtil)); }

    TFFmpegLoader& Loader = GlobalLoader();
    test::TTempFolder Folder;
    std::string RealAVUtil;
};

TEST_F(LoaderFolder, UnreadableLibraryFailsWithTheLoadLibraryText) {
    // The file exists but holds one byte, so the failure comes from its content and not from a
    // missing name.
    std::ofstream(FolderFile(avUtil)).put('x');
    EXPECT_FALSE(Loader.Load(avUtil));
    const std::string prefix = "Load library " + FolderFile(avUtil) + " error: ";
    // rfind with position 0 can match only at the start, which makes this a test for a prefix.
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
    // The maths library: a real shared object without the scaler's entry points.
    void* libm = dlopen("libm.so.6", RTLD_NOW);
    ASSERT_NE(libm, nullptr);
    // The address of cos leads to the path of the maths library, which is copied under the
    // scaler's file name.
    fs::copy_file(ObjectPath(dlsym(libm, "cos")), FolderFile(swScale));
    dlclose(libm);
    PutRealAVUtil();
    EXPECT_FALSE(Loader.Load(swScale));
    const std::string prefix =
        "Load function sws_getContext@" + GetLibraryFileName(swScale) + " error: ";
    EXPECT_EQ(Loader.LastErrMsg().rfind(prefix, 0), 0u) << Loader.LastErrMsg();
    EXPECT_NE(Loader.LastErrMsg().find("undefined symbol"), std::string::npos);
    EXPECT_FALSE(Loader.Loaded(swScale));
    EXPECT_EQ(FF.sws_getContext, nullptr);
}

TEST_F(LoaderFolder, SetWhoseSecondMemberFailsLeavesNothingLoaded) {
    PutRealAVUtil();
    EXPECT_TRUE(Loader.Load(avUtil)) << "the first member alone loads from the folder";
    // avUtil was already loaded by the call above, yet it is expected to be unbound too when
    // swScale, absent from the folder, fails.
    EXPECT_FALSE(Loader.Load(TLibraries{avUtil, swScale}));
    EXPECT_FALSE(Loader.Loaded(avUtil));
    EXPECT_FALSE(Loader.Loaded(swScale));
    EXPECT_EQ(FF.av_log, nullptr);
}

#ifndef NDEBUG
// The check exists only in builds without NDEBUG, where assertions are active. The threadsafe
// style runs the test binary again for the dying child instead of only forking, which matters once
// other threads may exist.
TEST(LoaderDeathTest, EmptySetIsAProgrammingError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(GlobalLoader().Load(TLibraries{}), "");
}
#endif

} // namespace
} // namespace lumavid
