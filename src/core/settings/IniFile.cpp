/*
 * Loading detects the encoding and cuts the file into lines, each holding its original bytes
 * beside its decoded text and parsed name and value. Lookups scan that list from the top on each
 * call, with no index to keep in step. Writers copy the list, edit it in place and hand the copy
 * to Changed, which saves and puts the copy back if saving throws. Serialize emits the original
 * bytes of untouched lines and encodes the rest, so a line counts as changed exactly when its Raw
 * is empty. The free functions at the end do the saving: a temporary file is filled, flushed and
 * then renamed over the target.
 */
#include "core/settings/IniFile.h"

#include "base/TextEncoding.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace lumavid {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16Bom = "\xFF\xFE";
constexpr std::string_view kBlanks = " \t";

// Strips spaces and tabs only; the carriage return of a CRLF line is removed in SplitLines before
// parsing. A string of nothing but blanks gives an empty view.
std::string_view Trim(std::string_view s) {
    const size_t first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

// Folds ASCII letters only, so the result does not depend on the locale, and bytes of non-ASCII
// characters must match exactly. Names of different length are unequal because both ends are
// passed to std::equal.
bool SameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

bool IsQuote(char c) {
    return c == '"' || c == '\'';
}

// A lone quote character is not a pair, hence the length test.
bool IsQuoted(std::string_view s) {
    return s.size() >= 2 && IsQuote(s.front()) && s.back() == s.front();
}

bool HasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// The value as the writer stores it: quoted when the reader would otherwise trim or unquote it.
std::string FormatValue(std::string_view value) {
    // A value that is itself quoted gets a second pair, because ParseLine removes exactly one: "x"
    // with its quotes is stored as ""x"" and reads back as "x". The empty check comes first
    // because front() and back() need a character.
    const bool needsQuotes =
        !value.empty() && (kBlanks.find(value.front()) != std::string_view::npos ||
                           kBlanks.find(value.back()) != std::string_view::npos || IsQuoted(value));
    return needsQuotes ? "\"" + std::string(value) + "\"" : std::string(value);
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream content;
    content << in.rdbuf();
    return in.bad() ? std::string() : std::move(content).str();
}

} // namespace

TIniFile::TIniFile(std::string fileName, std::string eightBitCharset)
    : FFileName(std::move(fileName)),
      FCharset(eightBitCharset.empty() ? LocaleCharset() : std::move(eightBitCharset)) {
    Load();
}

void TIniFile::Load() {
    const std::string content = ReadWholeFile(FFileName);
    std::string_view bytes = content;
    // The mark is cut off here so that it does not become part of the first line, where it would
    // hide a "[" or lead a key name. Serialize puts it back.
    if (bytes.substr(0, 2) == kUtf16Bom) {
        FEncoding = TIniEncoding::Utf16LE;
        bytes.remove_prefix(2);
    } else if (bytes.substr(0, 3) == kUtf8Bom) {
        FEncoding = TIniEncoding::Utf8Bom;
        bytes.remove_prefix(3);
    } else {
        FEncoding = IsValidUtf8(bytes) ? TIniEncoding::Utf8 : TIniEncoding::Locale;
    }
    SplitLines(bytes);
}

// Cuts the bytes into lines at each line feed, keeping each line's original bytes for saving.
void TIniFile::SplitLines(std::string_view bytes) {
    const bool wide = FEncoding == TIniEncoding::Utf16LE;
    const size_t unit = wide ? 2 : 1;
    // Dropping an odd last byte keeps the scan below in whole two-byte units, so it ends exactly
    // at the end of the bytes.
    if (wide) bytes = bytes.substr(0, bytes.size() & ~size_t(1));
    // The length is given because the literal holds a zero byte, at which a plain conversion would
    // stop.
    const std::string_view lineFeed = wide ? std::string_view("\n\0", 2) : "\n";
    bool lineEndSeen = false;
    for (size_t start = 0; start < bytes.size();) {
        size_t end = start;
        // Stepping by whole units matters in UTF-16: U+0A00 followed by U+0100 is stored as 00 0A
        // 00 01, which holds 0A 00 at an odd offset without being a line feed.
        while (end < bytes.size() && bytes.substr(end, unit) != lineFeed)
            end += unit;
        const bool hasLineEnd = end < bytes.size();
        const std::string_view body = bytes.substr(start, end - start);
        std::string text = wide                                ? Utf16LEToUtf8(body)
                           : FEncoding == TIniEncoding::Locale ? CharsetToUtf8(body, FCharset)
                                                               : CharsetToUtf8(body, "UTF-8");
        const bool crlf = !text.empty() && text.back() == '\r';
        if (crlf) text.pop_back();
        // The first terminated line decides the line end for lines written later; a file with no
        // terminated line keeps the CRLF default. Untouched lines keep their own ends, even in a
        // mixed file.
        if (hasLineEnd && !lineEndSeen) {
            FLineEnd = crlf ? "\r\n" : "\n";
            lineEndSeen = true;
        }
        TLine line = ParseLine(std::move(text));
        const size_t next = hasLineEnd ? end + unit : end;
        // Raw includes the line end and is set after parsing, since ParseLine leaves it empty,
        // which would mark the line as changed.
        line.Raw = bytes.substr(start, next - start);
        line.HasLineEnd = hasLineEnd;
        FLines.push_back(std::move(line));
        start = next;
    }
}

// Classifies one decoded line. A line that fits neither form, such as "[abc" without a bracket or
// "=x" without a key, stays Other: it is kept for saving but no lookup finds it. Text after the
// closing bracket is ignored for the name, so "[ Main ] x" is section "Main".
TIniFile::TLine TIniFile::ParseLine(std::string text) {
    TLine line;
    const std::string_view t = Trim(text);
    if (!t.empty() && t.front() == '[') {
        const size_t close = t.find(']');
        if (close != std::string_view::npos) {
            line.Kind = TKind::Section;
            line.Name = Trim(t.substr(1, close - 1));
        }
    } else if (!t.empty() && t.front() != ';' && t.front() != '#') {
        // The first "=" separates, so "a=b=c" is key "a" with value "b=c".
        const size_t eq = t.find('=');
        const std::string_view key = eq == std::string_view::npos ? "" : Trim(t.substr(0, eq));
        if (!key.empty()) {
            std::string_view value = Trim(t.substr(eq + 1));
            // Unquoting follows trimming, so blanks inside the quotes survive.
            if (IsQuoted(value)) value = value.substr(1, value.size() - 2);
            line.Kind = TKind::Entry;
            line.Name = key;
            line.Value = value;
        }
    }
    // Moved last because the views used above point into text; Name and Value have already been
    // copied out.
    line.Text = std::move(text);
    return line;
}

std::string TIniFile::EncodeLine(const TLine& line) const {
    // Returning the stored bytes avoids a round trip through UTF-8, which would lose bytes that
    // could not be decoded.
    if (!line.Raw.empty()) return line.Raw;
    const std::string text = line.Text + FLineEnd;
    switch (FEncoding) {
    case TIniEncoding::Utf16LE:
        return Utf8ToUtf16LE(text);
    case TIniEncoding::Locale:
        return Utf8ToCharset(text, FCharset);
    default:
        return text;
    }
}

std::string TIniFile::Serialize() const {
    std::string out;
    if (FEncoding == TIniEncoding::Utf16LE)
        out = kUtf16Bom;
    else if (FEncoding == TIniEncoding::Utf8Bom)
        out = kUtf8Bom;
    for (size_t i = 0; i < FLines.size(); ++i) {
        out += EncodeLine(FLines[i]);
        // Happens when something is added after a last line without a line end: "[s]\na=1" plus
        // key b becomes "[s]\na=1\nb=2\n". An empty TLine encodes to just the line end in the
        // file's encoding.
        if (!FLines[i].HasLineEnd && i + 1 < FLines.size())
            out += EncodeLine(TLine{}); // an unterminated last line gains its line end
    }
    return out;
}

// Does not save by itself. HasLineEnd must become true along with clearing Raw, because EncodeLine
// adds a line end to such lines and Serialize would otherwise add another.
void TIniFile::SetEncoding(TIniEncoding encoding) {
    FEncoding = encoding;
    for (TLine& line : FLines) {
        line.Raw.clear();
        line.HasLineEnd = true;
    }
}

void TIniFile::UpdateFile() const {
    WriteFileAtomically(FFileName, Serialize());
}

// Finds the first section of that name; it runs to the next header of whatever name, or to the end
// of the file. The range is set only on success and holds indices, which go stale once lines are
// inserted or erased.
bool TIniFile::FindSection(std::string_view section, TRange& range) const {
    for (size_t i = 0; i < FLines.size(); ++i) {
        if (FLines[i].Kind != TKind::Section || !SameName(FLines[i].Name, section)) continue;
        size_t end = i + 1;
        while (end < FLines.size() && FLines[end].Kind != TKind::Section)
            ++end;
        range = {i, end};
        return true;
    }
    return false;
}

// Searches only the first section of that name, so entries under a repeated header are not found.
// The pointer refers into FLines and must not be kept across a change.
const TIniFile::TLine* TIniFile::FindEntry(std::string_view section, std::string_view key) const {
    TRange range;
    if (!FindSection(section, range)) return nullptr;
    for (size_t i = range.Header + 1; i < range.End; ++i)
        if (FLines[i].Kind == TKind::Entry && SameName(FLines[i].Name, key)) return &FLines[i];
    return nullptr;
}

std::vector<std::string> TIniFile::ReadSections() const {
    std::vector<std::string> names;
    for (const TLine& line : FLines) {
        const bool seen = std::any_of(names.begin(), names.end(),
                                      [&](const std::string& n) { return SameName(n, line.Name); });
        if (line.Kind == TKind::Section && !seen) names.push_back(line.Name);
    }
    return names;
}

// Skipping repeated keys gives the same value that FindEntry would return for each name. Names
// keep the spelling used in the file.
TIniValues TIniFile::ReadSectionValues(std::string_view section) const {
    TIniValues values;
    TRange range;
    if (!FindSection(section, range)) return values;
    for (size_t i = range.Header + 1; i < range.End; ++i) {
        const TLine& line = FLines[i];
        const bool seen = std::any_of(values.begin(), values.end(),
                                      [&](const auto& v) { return SameName(v.first, line.Name); });
        if (line.Kind == TKind::Entry && !seen) values.emplace_back(line.Name, line.Value);
    }
    return values;
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
    std::vector<std::string> keys;
    for (auto& [key, value] : ReadSectionValues(section))
        keys.push_back(std::move(key));
    return keys;
}

bool TIniFile::SectionExists(std::string_view section) const {
    TRange range;
    return FindSection(section, range);
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
    return FindEntry(section, key) != nullptr;
}

// The default applies only when the key is missing; an entry with an empty value returns an empty
// string.
std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const {
    const TLine* entry = FindEntry(section, key);
    return std::string(entry ? std::string_view(entry->Value) : defaultValue);
}

int TIniFile::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const {
    const TLine* entry = FindEntry(section, key);
    if (!entry) return defaultValue;
    std::string_view text = entry->Value;
    // from_chars accepts a minus but no plus, so a plus is removed first. "+-5" is left whole and
    // therefore fails instead of reading as -5.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole value must be consumed and fit an int: "12px" and "99999999999" both give the
    // default.
    return error == std::errc() && end == text.data() + text.size() && !text.empty() ? value
                                                                                     : defaultValue;
}

// Words such as "true" are not integers and give the default.
bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

// Checks everything before touching the list, since a line break in a value would be read back as
// a separate line.
void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    if (!IsValidSectionName(section) || !IsValidKeyName(key) || HasLineBreak(value))
        throw std::invalid_argument("Cannot store [" + std::string(section) + "] " +
                                    std::string(key) + " on one line of an INI file");
    const std::vector<TLine> backup = FLines;
    TRange range;
    if (!FindSection(section, range)) {
        FLines.push_back(ParseLine("[" + std::string(section) + "]"));
        range = {FLines.size() - 1, FLines.size()};
    }
    size_t insertAt = range.Header + 1;
    for (size_t i = range.Header + 1; i < range.End; ++i) {
        TLine& line = FLines[i];
        if (line.Kind != TKind::Entry) continue;
        if (SameName(line.Name, key)) {
            // An equal value returns without saving, so the file is not rewritten and its quoting
            // and spacing stay. A newly added section cannot reach this return, as it has no
            // entries.
            if (line.Value == value) return;
            // The key keeps the file's spelling, not the caller's. The fresh line has an empty
            // Raw, which makes the next save encode it.
            line = ParseLine(line.Name + "=" + FormatValue(value));
            Changed(backup);
            return;
        }
        // Tracks the place after the last entry, so trailing blank lines and comments stay below
        // the new one. With the header at 0, entries at 1 and 2 and a blank line at 3, the new
        // entry goes to 3; without entries it directly follows the header.
        insertAt = i + 1;
    }
    FLines.insert(FLines.begin() + insertAt,
                  ParseLine(std::string(key) + "=" + FormatValue(value)));
    Changed(backup);
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

// Removes every entry of that key in the first matching section, since deleting only the first
// would bring a duplicate into effect. When nothing matches, nothing is saved.
void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
    TRange range;
    if (!FindSection(section, range)) return;
    const std::vector<TLine> backup = FLines;
    const auto first = FLines.begin() + range.Header + 1;
    const auto last = std::remove_if(first, FLines.begin() + range.End, [&](const TLine& line) {
        return line.Kind == TKind::Entry && SameName(line.Name, key);
    });
    if (last == FLines.begin() + range.End) return;
    FLines.erase(last, FLines.begin() + range.End);
    Changed(backup);
}

void TIniFile::EraseSection(std::string_view section) {
    const std::vector<TLine> backup = FLines;
    TRange range;
    bool erased = false;
    // Repeated sections of the same name go too. Each erase shifts the indices, so the search
    // starts afresh.
    while (FindSection(section, range)) {
        FLines.erase(FLines.begin() + range.Header, FLines.begin() + range.End);
        erased = true;
    }
    if (erased) Changed(backup);
}

// Saves a change when AutoSave is on; a failed save restores the lines as they were before it.
void TIniFile::Changed(const std::vector<TLine>& backup) {
    if (!FAutoSave) return;
    try {
        UpdateFile();
    } catch (...) {
        FLines = backup;
        throw;
    }
}

// Refuses names that ParseLine would not give back unchanged: it trims blanks and ends the name at
// the first "]".
bool TIniFile::IsValidSectionName(std::string_view name) {
    return !name.empty() && Trim(name) == name && !HasLineBreak(name) &&
           name.find(']') == std::string_view::npos;
}

// An "=" would end the key early, and the excluded first characters would turn the line into a
// header or a comment.
bool TIniFile::IsValidKeyName(std::string_view name) {
    return !name.empty() && Trim(name) == name && !HasLineBreak(name) &&
           name.find('=') == std::string_view::npos && name.front() != '[' && name.front() != ';' &&
           name.front() != '#';
}

namespace {

[[noreturn]] void ThrowWriteError(const std::string& path, int error) {
    throw TIniFileError("Cannot write \"" + path + "\": " + std::strerror(error));
}

// Owns a temporary file until it has been renamed into place; removes it otherwise.
class TTempFile {
public:
    explicit TTempFile(const std::string& target) : FPath(TempTemplate(target)) {
        // mkstemp overwrites the X characters in place, so FPath then holds the real name for
        // renaming or removal. If it fails, the constructor throws and the destructor does not
        // run.
        FFd = mkstemp(FPath.data());
        if (FFd < 0) ThrowWriteError(target, errno);
    }
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;
    ~TTempFile() {
        if (FFd >= 0) close(FFd);
        if (!FRenamed) unlink(FPath.c_str());
    }

    // Writes, sets the mode, flushes and closes; returns 0 or the errno of the failed step.
    int Fill(std::string_view bytes, mode_t mode) {
        for (size_t done = 0; done < bytes.size();) {
            const ssize_t n = write(FFd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            // A write that makes no progress is reported as a full disk, which also keeps the loop
            // from running forever. Short writes continue from done.
            if (n <= 0) return n < 0 ? errno : ENOSPC;
            done += size_t(n);
        }
        // mkstemp creates the file with mode 0600, so the wanted mode is set explicitly. Flushing
        // before the rename keeps the final name from pointing at data that has not reached the
        // disk.
        if (fchmod(FFd, mode) != 0 || fsync(FFd) != 0) return errno;
        const int fd = FFd;
        // Cleared before closing so that the destructor does not close the same descriptor again,
        // even when close reports an error.
        FFd = -1;
        return close(fd) == 0 ? 0 : errno;
    }

    int RenameTo(const std::string& target) {
        if (rename(FPath.c_str(), target.c_str()) != 0) return errno;
        FRenamed = true;
        return 0;
    }

private:
    // The temporary file sits beside the target because rename cannot cross file systems:
    // "/a/Options.qrs" gives "/a/.Options.qrs.XXXXXX". A target without a slash stays in the
    // current folder.
    static std::string TempTemplate(const std::string& target) {
        const size_t slash = target.rfind('/');
        const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
        const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
        return folder + "." + name + ".XXXXXX";
    }

    std::string FPath;
    int FFd = -1;
    bool FRenamed = false;
};

// The file that a write to path replaces: the target of a symbolic link, else path itself.
std::string ResolveTarget(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) return path;
    std::string target = resolved;
    std::free(resolved);
    return target;
}

// An existing file without any write permission bit, or one this process may not write.
bool IsReadOnlyFile(const std::string& target) {
    struct stat st;
    if (stat(target.c_str(), &st) != 0) return false;
    // The mode bits are tested separately because access succeeds for root even on a file without
    // write permission. A missing file is not read-only, so new files can be created.
    return (st.st_mode & 0222) == 0 || access(target.c_str(), W_OK) != 0;
}

mode_t ModeFor(const std::string& target) {
    struct stat st;
    if (stat(target.c_str(), &st) == 0) return st.st_mode & 07777;
    // The umask can only be read by setting it, so it is put back at once. A new file gets the
    // usual mode, for example 0644 with a umask of 022.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
    // Resolved first because rename would replace a symbolic link itself, and because the
    // temporary file must be in the real file's folder.
    const std::string target = ResolveTarget(path);
    // Renaming over a file needs only the folder's permission; a file the user made read-only
    // must stay as it is all the same.
    if (IsReadOnlyFile(target)) ThrowWriteError(path, EACCES);
    TTempFile temp(target);
    int error = temp.Fill(bytes, ModeFor(target));
    // Renames only after a complete Fill; on failure the exception destroys temp, which removes
    // the partial file.
    if (error == 0) error = temp.RenameTo(target);
    if (error != 0) ThrowWriteError(path, error);
}

} // namespace lumavid
