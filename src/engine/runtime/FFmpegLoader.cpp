#include "engine/runtime/FFmpegLoader.h"

#include "engine/runtime/EntryPoints.h"
#include "engine/runtime/FFmpegException.h"
#include "engine/runtime/FFmpegLogger.h"

#include <cassert>
#include <cerrno>
#include <cfenv>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>

#if __has_include(<libavdevice/version_major.h>)
#include <libavdevice/version_major.h>
#define LUMAVID_AVDEVICE_MAJOR LIBAVDEVICE_VERSION_MAJOR
#else
// libavdevice's headers are optional here (no component loads it): the major of this generation.
#define LUMAVID_AVDEVICE_MAJOR 59
#endif

namespace lumavid {

TEntryPoints FF;

namespace {

// The C library's and SDL2's sonames are fixed: libc.so.6 and libSDL2-2.0.so.0.
constexpr std::array<TLibraryItem, LibraryCount> LibraryTable{{
    {avCodec, "avcodec", LIBAVCODEC_VERSION_MAJOR},
    {avDevice, "avdevice", LUMAVID_AVDEVICE_MAJOR},
    {avFilter, "avfilter", LIBAVFILTER_VERSION_MAJOR},
    {avFormat, "avformat", LIBAVFORMAT_VERSION_MAJOR},
    {avUtil, "avutil", LIBAVUTIL_VERSION_MAJOR},
    {swScale, "swscale", LIBSWSCALE_VERSION_MAJOR},
    {swResample, "swresample", LIBSWRESAMPLE_VERSION_MAJOR},
    {myUtil, "c", 6},
    {lbSDL, "SDL2-2.0", 0},
}};

// Layer of each media library: a library only depends on libraries of lower layers. -1: not one of
// the media libraries.
constexpr std::array<int, LibraryCount> DependencyLayer{
    /*avCodec*/ 2, /*avDevice*/ 5,   /*avFilter*/ 4, /*avFormat*/ 3, /*avUtil*/ 0,
    /*swScale*/ 1, /*swResample*/ 1, /*myUtil*/ -1,  /*lbSDL*/ -1};

// Libraries are never unmapped: several of the media libraries' own dependencies register
// thread-exit and process-exit handlers that must not outlive their code.
constexpr int DlopenFlags = RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE;

std::string DlError() {
    const char* text = dlerror();
    return text != nullptr ? text : "unknown error";
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

void* BindEntryPoint(const std::string& fileName, void* handle, const char* name) {
    dlerror();
    void* address = dlsym(handle, name);
    if (address == nullptr)
        throw FFmpegException("Load function " + std::string(name) + "@" + fileName +
                              " error: " + DlError());
    return address;
}

// Binds every entry of EntryPoints.inc that belongs to lib; raises FFmpegException for a missing
// one, leaving the entries bound so far set (the caller unfixes). Libraries of this generation
// register their codecs, formats and filters themselves: no registration call follows.
void Fixup(TLibrary lib, void* handle, const std::string& fileName) {
#define LUMAVID_ENTRY(library, name)                                                               \
    if (lib == library)                                                                            \
        FF.name = reinterpret_cast<decltype(FF.name)>(BindEntryPoint(fileName, handle, #name));
#include "engine/runtime/EntryPoints.inc"
#undef LUMAVID_ENTRY
}

void Unfix(TLibrary lib) {
#define LUMAVID_ENTRY(library, name)                                                               \
    if (lib == library) FF.name = nullptr;
#include "engine/runtime/EntryPoints.inc"
#undef LUMAVID_ENTRY
}

} // namespace

const TLibraryItem& LibraryItem(TLibrary lib) {
    return LibraryTable.at(lib);
}

std::string GetLibraryFileName(TLibrary lib) {
    const TLibraryItem& item = LibraryItem(lib);
    std::string name = std::string("lib") + item.Name + ".so";
    if (item.Version >= 0) name += "." + std::to_string(item.Version);
    return name;
}

TFFmpegLoader::TFFmpegLoader() {
    FSavedFPExceptions = fegetexcept();
    fedisableexcept(FE_ALL_EXCEPT);
    // The SVT AV1 encoder library writes its banner and settings to stderr at every encoder start,
    // past the engine's logger: only its errors are let through. A setting of the user's stays.
    setenv("SVT_LOG", "1", 0);
}

// The libraries stay bound until the process ends: threads that outlive main may still call them.
TFFmpegLoader::~TFFmpegLoader() {
    feenableexcept(FSavedFPExceptions);
}

bool TFFmpegLoader::Load(TLibrary lib) {
    TLibraryStatus& status = FStatus[lib];
    const std::string fileName = GetLibraryFileName(lib);
    if (status.Handle == nullptr) {
        std::string folder = FLibraryPath;
        if (!folder.empty() && folder.back() != '/') folder += '/';
        std::string error;
        status.Handle = LoadLibraryFromPath(lib, folder, error);
        if (status.Handle == nullptr) {
            FLastErrMsg = "Load library " + folder + fileName + " error: " + error;
            return false;
        }
    }
    if (!status.Fixuped) {
        try {
            Fixup(lib, status.Handle, fileName);
            status.Fixuped = true;
        } catch (const FFmpegException& e) {
            FLastErrMsg = e.what();
            Unfix(lib);
        }
    }
    if (!status.Fixuped) {
        Unload(lib);
        return false;
    }
    if (lib == avUtil && FInstallLogger) GlobalLogger().InstallAVLogCallback();
    return true;
}

bool TFFmpegLoader::Load(TLibraries libs) {
    assert(!libs.Empty());
    for (int i = 0; i < LibraryCount; ++i) {
        const auto lib = static_cast<TLibrary>(i);
        if (libs.Contains(lib) && !Load(lib)) {
            Unload(libs);
            return false;
        }
    }
    return true;
}

bool TFFmpegLoader::Loaded(TLibrary lib) const {
    return FStatus[lib].Handle != nullptr && FStatus[lib].Fixuped;
}

bool TFFmpegLoader::Loaded(TLibraries libs) const {
    assert(!libs.Empty());
    for (int i = 0; i < LibraryCount; ++i)
        if (libs.Contains(static_cast<TLibrary>(i)) && !Loaded(static_cast<TLibrary>(i)))
            return false;
    return true;
}

void TFFmpegLoader::Unload(TLibrary lib) {
    TLibraryStatus& status = FStatus[lib];
    if (status.Fixuped) {
        Unfix(lib);
        status.Fixuped = false;
    }
    if (status.Handle != nullptr) {
        dlclose(status.Handle);
        status.Handle = nullptr;
    }
    for (void* dependency : status.Dependencies)
        dlclose(dependency);
    status.Dependencies.clear();
}

void TFFmpegLoader::Unload(TLibraries libs) {
    assert(!libs.Empty());
    for (int i = 0; i < LibraryCount; ++i)
        if (libs.Contains(static_cast<TLibrary>(i))) Unload(static_cast<TLibrary>(i));
}

// A library found in the folder is loaded by its full path. The dynamic linker resolves its own
// dependencies by soname, preferring objects already loaded, and reads LD_LIBRARY_PATH only at
// process start: so the media libraries of lower layers present in the same folder are loaded
// first, and anything else a library in the folder needs must be found through its RUNPATH
// ($ORIGIN) or the system. The process environment is left alone, so that programs the user
// opens from here never pick up these libraries.
void* TFFmpegLoader::LoadLibraryFromPath(TLibrary lib, const std::string& folder,
                                         std::string& error) {
    const std::string fileName = GetLibraryFileName(lib);
    void* handle = nullptr;
    if (!folder.empty() && FileExists(folder + fileName)) {
        PreloadDependencies(lib, folder, FStatus[lib]);
        handle = dlopen((folder + fileName).c_str(), DlopenFlags);
    } else if (FSystemSearch) {
        handle = dlopen(fileName.c_str(), DlopenFlags);
    } else {
        error = std::strerror(ENOENT);
        return nullptr;
    }
    if (handle == nullptr) {
        error = DlError();
        for (void* dependency : FStatus[lib].Dependencies)
            dlclose(dependency);
        FStatus[lib].Dependencies.clear();
    }
    return handle;
}

void TFFmpegLoader::PreloadDependencies(TLibrary lib, const std::string& folder,
                                        TLibraryStatus& status) {
    for (int layer = 0; layer < DependencyLayer[lib]; ++layer) {
        for (int i = 0; i < LibraryCount; ++i) {
            if (DependencyLayer[i] != layer) continue;
            const std::string path = folder + GetLibraryFileName(static_cast<TLibrary>(i));
            if (!FileExists(path)) continue;
            if (void* handle = dlopen(path.c_str(), DlopenFlags))
                status.Dependencies.push_back(handle);
        }
    }
}

TFFmpegLoader& GlobalLoader() {
    static TFFmpegLoader loader;
    return loader;
}

} // namespace lumavid
