/*
 * Prepares what a command needs before it works: the program folder with its language texts, the
 * engine libraries, and checked or completed paths. SetUpProgramFolder has to run before
 * LoadEngineLibraries, which builds its search path from AppPath. A missing folder is reported by
 * an exception, a failed library load by false and a message.
 */
#include "cli/CliProgram.h"

#include "core/jobs/FinalNames.h"
#include "core/settings/AppPaths.h"
#include "core/settings/LanguageChoice.h"
#include "core/settings/OptionsFile.h"
#include "engine/runtime/FFmpegLoader.h"
#include "engine/runtime/FFmpegLogger.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace lumavid {

namespace {

// /proc/self/exe is the link Linux keeps to the running binary, so the folder is right even when
// the program was started through PATH or a symbolic link.
std::string ExecutableFolder() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) throw std::runtime_error("cannot find the program folder: " + ec.message());
    return exe.parent_path().string();
}

} // namespace

void SetUpProgramFolder() {
    SetAppPath(ExecutableFolder());
    LoadProgramLanguage(ReadLanguageChoice());
}

bool LoadEngineLibraries(std::string& error) {
    TFFmpegLoader& loader = GlobalLoader();
    loader.SetLibraryPath(AppPath() + "bin/Qorvdll");
    if (!loader.Load(ConverterLibraries)) {
        error = loader.LastErrMsg();
        return false;
    }
    // Library chatter would mix with the progress lines; failures reach the caller as results.
    GlobalLogger().SetLogLevel(llError);
    return true;
}

std::string ResolveOutputFolder(const std::string& given) {
    std::string folder = given;
    if (folder.empty()) {
        CreateDefaultFolders();
        folder = ReadVideoOPP();
    }
    if (FolderExists(folder)) return folder;
    if (!given.empty() && FileExists(folder))
        throw std::runtime_error("--output is not a folder: " + folder);
    throw std::runtime_error("output folder does not exist: " + folder);
}

std::string AbsolutePath(const std::string& path) {
    // An empty name stays empty instead of turning into the working folder. "a/b.mp4" in /videos
    // becomes "/videos/a/b.mp4"; ".." parts are kept as written.
    if (path.empty() || path.front() == '/') return path;
    std::error_code ec;
    const std::filesystem::path current = std::filesystem::current_path(ec);
    if (ec) return path;
    return current.string() + "/" + path;
}

} // namespace lumavid
