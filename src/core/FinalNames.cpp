/*
 * Tests, removes and renames files named by UTF-8 program text, turning each name into the file
 * system's form with NativeFileName first. File system errors throw nothing, since each call takes
 * an error_code.
 */
#include "core/FinalNames.h"

#include "base/TextEncoding.h"

#include <filesystem>
#include <system_error>

namespace lumavid {

std::string NativeFileName(const std::string& utf8) {
    return SurvivesCharset(utf8) ? Utf8ToCharset(utf8) : utf8;
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(NativeFileName(path), ec);
}

bool FolderExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(NativeFileName(path), ec);
}

bool RemoveFile(const std::string& path) {
    std::error_code ec;
    // False also when there was nothing to remove.
    return std::filesystem::remove(NativeFileName(path), ec);
}

bool GiveFinalName(const std::string& workingFile, const std::string& finalFile,
                   std::string& error) {
    namespace fs = std::filesystem;
    const fs::path working = NativeFileName(workingFile);
    std::error_code ec;
    // A missing working file counts as success, so true does not prove that finalFile exists.
    if (workingFile == finalFile || !fs::exists(working, ec)) return true;
    // rename() replaces an existing target in one step, so no moment passes without either file.
    fs::rename(working, fs::path(NativeFileName(finalFile)), ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    return true;
}

} // namespace lumavid
