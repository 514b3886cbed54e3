/*
 * Collects the regular files of a folder, and on request of its subfolders, in a fixed order.
 * FindFiles cleans the given path, then ListFolder reads one folder at a time and calls itself for
 * the subfolders, appending to one shared result. Errors come back as codes and are passed over.
 */
#include "core/list/FindFiles.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace lumavid {

namespace fs = std::filesystem;

namespace {

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Blanks go first, then trailing slashes: " /home/a// " becomes "/home/a". The size test keeps "/"
// itself, and a path of blanks alone becomes empty.
std::string TrimmedFolder(const std::string& folder) {
    const std::size_t first = folder.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    std::string trimmed = folder.substr(first, folder.find_last_not_of(" \t") - first + 1);
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    return trimmed;
}

void ListFolder(const std::string& folder, bool recurse, std::vector<std::string>& result) {
    std::vector<std::string> files, folders;
    std::error_code ec;
    fs::directory_iterator it(fs::path(folder), ec), end;
    // An error ends the loop, but the names read before it are still listed.
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().native();
        std::error_code typeError;
        // Links are tested first because is_directory follows them; a linked folder would
        // otherwise be entered.
        if (it->is_symlink(typeError)) {
            if (fs::is_regular_file(it->path(), typeError)) files.push_back(name);
        } else if (it->is_directory(typeError)) {
            folders.push_back(name);
        } else if (it->is_regular_file(typeError)) {
            files.push_back(name);
        }
    }
    std::sort(files.begin(), files.end(), NameLess);
    // The root already ends in a slash, so adding another would give "//name".
    const std::string prefix = folder == "/" ? folder : folder + "/";
    for (const std::string& name : files)
        result.push_back(prefix + name);
    if (!recurse) return;
    std::sort(folders.begin(), folders.end(), NameLess);
    for (const std::string& name : folders)
        ListFolder(prefix + name, true, result);
}

} // namespace

// Bytes are compared as unsigned, so non-ASCII bytes sort after ASCII. Names that differ only in
// case fall through to the last line: "A.txt" comes before "a.txt", and only identical names
// compare as equal.
bool NameLess(const std::string& a, const std::string& b) {
    const auto less = [](char x, char y) {
        return static_cast<unsigned char>(AsciiLower(x)) <
               static_cast<unsigned char>(AsciiLower(y));
    };
    if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), less)) return true;
    if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), less)) return false;
    return a < b;
}

std::vector<std::string> FindFiles(const std::string& folder, bool recurse) {
    std::vector<std::string> result;
    const std::string start = TrimmedFolder(folder);
    // An empty start would give the prefix "/", so it is not listed at all.
    if (!start.empty()) ListFolder(start, recurse, result);
    return result;
}

} // namespace lumavid
