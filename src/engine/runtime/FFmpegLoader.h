#pragma once

// Run-time loading of the media libraries, the C library and SDL into the entry-point table FF.
// Loading, unloading and the settings are used from the main thread only and are not locked.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace lumavid {

// The libraries, in the order sets are loaded. swResample is this generation's audio resampler;
// myUtil is the C library; lbSDL is SDL2 (audio output of the player).
enum TLibrary : int {
    avCodec,
    avDevice,
    avFilter,
    avFormat,
    avUtil,
    swScale,
    swResample,
    myUtil,
    lbSDL
};
inline constexpr int LibraryCount = lbSDL + 1;

// A small set of TLibrary, iterated in TLibrary order.
class TLibraries {
public:
    constexpr TLibraries() = default;
    constexpr TLibraries(std::initializer_list<TLibrary> libs) {
        for (TLibrary lib : libs)
            FBits |= Bit(lib);
    }
    constexpr bool Contains(TLibrary lib) const { return (FBits & Bit(lib)) != 0; }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr TLibraries operator+(TLibraries other) const { return FromBits(FBits | other.FBits); }
    constexpr bool operator==(const TLibraries&) const = default;

private:
    static constexpr std::uint32_t Bit(TLibrary lib) { return std::uint32_t{1} << lib; }
    static constexpr TLibraries FromBits(std::uint32_t bits) {
        TLibraries r;
        r.FBits = bits;
        return r;
    }
    std::uint32_t FBits = 0;
};

inline constexpr TLibraries ConverterLibraries{avCodec, avFilter,   avFormat, avUtil,
                                               swScale, swResample, myUtil};
inline constexpr TLibraries ProbeLibraries{avCodec, avFormat, avUtil, swScale, swResample, myUtil};
inline constexpr TLibraries PlayerLibraries = ProbeLibraries + TLibraries{lbSDL};

// One row of the library table: the file is "lib" + Name + ".so." + Version ("lib" + Name + ".so"
// when Version is negative).
struct TLibraryItem {
    TLibrary Lib;
    const char* Name;
    int Version;
};
const TLibraryItem& LibraryItem(TLibrary lib);
std::string GetLibraryFileName(TLibrary lib);

class TFFmpegLoader {
public:
    TFFmpegLoader();
    ~TFFmpegLoader();
    TFFmpegLoader(const TFFmpegLoader&) = delete;
    TFFmpegLoader& operator=(const TFFmpegLoader&) = delete;

    // Loads and binds one library; false with LastErrMsg set on failure (nothing of it stays
    // loaded). After avUtil binds, the log callback is installed when InstallLogger is set.
    bool Load(TLibrary lib);
    // Loads the set in TLibrary order; at the first failure the whole set is unloaded (also
    // members loaded before by another component). The set must not be empty.
    bool Load(TLibraries libs);
    // True when every named library is loaded and bound. The set must not be empty.
    bool Loaded(TLibrary lib) const;
    bool Loaded(TLibraries libs) const;
    // Unbinds (the slots of FF become null) and releases the handle; there is no use count. The
    // code itself stays mapped (RTLD_NODELETE): some of the libraries' own dependencies cannot be
    // unmapped safely. The set must not be empty.
    void Unload(TLibrary lib);
    void Unload(TLibraries libs);

    // Folder tried first; empty means the system's search order only.
    const std::string& LibraryPath() const { return FLibraryPath; }
    void SetLibraryPath(const std::string& path) { FLibraryPath = path; }
    const std::string& LastErrMsg() const { return FLastErrMsg; }
    bool InstallLogger() const { return FInstallLogger; }
    void SetInstallLogger(bool value) { FInstallLogger = value; }
    // When false, a library missing from LibraryPath is not looked for in the system's search
    // order (lets tests stand up a library folder of their own). Default true.
    bool SystemSearch() const { return FSystemSearch; }
    void SetSystemSearch(bool value) { FSystemSearch = value; }

private:
    struct TLibraryStatus {
        void* Handle = nullptr;
        bool Fixuped = false;
        std::vector<void*> Dependencies; // same-folder libraries loaded ahead of this one
    };

    void* LoadLibraryFromPath(TLibrary lib, const std::string& folder, std::string& error);
    void PreloadDependencies(TLibrary lib, const std::string& folder, TLibraryStatus& status);

    std::array<TLibraryStatus, LibraryCount> FStatus;
    std::string FLibraryPath;
    std::string FLastErrMsg;
    bool FInstallLogger = true;
    bool FSystemSearch = true;
    int FSavedFPExceptions = 0;
};

// The process-wide loader, created on first use. Creating it masks every floating-point exception
// of the creating thread (threads started afterwards inherit that); the libraries must never raise
// one into the program.
TFFmpegLoader& GlobalLoader();

} // namespace lumavid
