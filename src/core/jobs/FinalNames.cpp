/*
 * Gives finished working files their final names, and holds the small file tests that other job
 * code shares. GiveFinalName tries one numbered candidate after another through RenameNoReplace,
 * which itself steps down from renameat2 to a hard link and then to a checked plain rename.
 * Program text is converted by NativeFileName just before a system call; RenameNoReplace and
 * LinkThenUnlink expect bytes already converted.
 */
#include "core/jobs/FinalNames.h"

#include "base/TextEncoding.h"
#include "core/jobs/OutputNaming.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumavid {

namespace {

// Enough candidates for any folder a person keeps; a run that meets this many taken names fails
// instead of searching on.
constexpr int kMaxNumberedNames = 10000;

// Must be called straight after the failing call, before anything else can change errno.
std::error_code LastError() {
    return {errno, std::generic_category()};
}

// Keeps the trailing slash: "/out/a.mp4" gives "/out/", and a bare "a.mp4" gives an empty string.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

std::string NativeFileName(const std::string& utf8) {
    return SurvivesCharset(utf8) ? Utf8ToCharset(utf8) : utf8;
}

// Follows links, so a dangling link counts as absent; an error also gives false instead of
// throwing.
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
    return std::filesystem::remove(NativeFileName(path), ec);
}

std::size_t NameMaxOf(const std::string& folder) {
    const long limit =
        ::pathconf(NativeFileName(folder.empty() ? "." : folder).c_str(), _PC_NAME_MAX);
    return limit > 0 ? std::size_t(limit) : kDefaultNameMax;
}

std::error_code LinkThenUnlink(const std::string& from, const std::string& to) {
    if (::link(from.c_str(), to.c_str()) != 0) return LastError();
    if (::unlink(from.c_str()) != 0) {
        // Saved first, because the unlink that undoes the link may overwrite errno.
        const std::error_code error = LastError();
        ::unlink(to.c_str()); // the file keeps the one name it had
        return error;
    }
    return {};
}

std::error_code RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
    // EINVAL: the file system does not know the flag; ENOSYS: neither does the kernel.
    if (errno != EINVAL && errno != ENOSYS) return LastError();
    const std::error_code linked = LinkThenUnlink(from, to);
    // Success ends here too, as an empty code equals neither of the two errors.
    if (linked != std::errc::operation_not_permitted && linked != std::errc::not_supported)
        return linked;
    // A file system without hard links either: the name is looked at just before the rename.
    struct stat info {};
    // lstat does not follow links, so a dangling link also counts as a taken name.
    if (::lstat(to.c_str(), &info) == 0) return std::make_error_code(std::errc::file_exists);
    return ::rename(from.c_str(), to.c_str()) == 0 ? std::error_code() : LastError();
}

bool GiveFinalName(const std::string& workingFile, const std::string& finalFile, std::string& named,
                   std::string& error) {
    const std::string working = NativeFileName(workingFile);
    named.clear();
    std::error_code ec;
    if (!std::filesystem::exists(working, ec)) return true;
    // Without this test the file would collide with itself and be moved to a numbered name.
    if (workingFile == finalFile) {
        named = finalFile;
        return true;
    }
    const std::string folder = FolderOf(finalFile);
    const std::string name = FileNameOf(finalFile);
    const std::size_t nameMax = NameMaxOf(folder);
    for (int h = 0; h < kMaxNumberedNames; ++h) {
        const std::string candidate = JoinPath(folder, NumberedName(name, h, nameMax));
        ec = RenameNoReplace(working, NativeFileName(candidate));
        if (!ec) {
            named = candidate;
            return true;
        }
        // Only a taken name is worth another number; other errors end the search. When the numbers
        // run out, ec still holds file_exists, which becomes the message.
        if (ec != std::errc::file_exists) break;
    }
    error = ec.message();
    return false;
}

} // namespace lumavid
