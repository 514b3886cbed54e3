#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumavid {

// A failed write of an INI file (or of any file written through WriteFileAtomically).
class TIniFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How the bytes of an INI file are stored. Utf8Bom and Utf16LE files start with a byte-order
// mark; Locale files are in the 8-bit character set given to TIniFile (default: the locale's).
enum class TIniEncoding { Utf8, Utf8Bom, Utf16LE, Locale };

using TIniValues = std::vector<std::pair<std::string, std::string>>;

// An INI file held in memory: the options file, the language file and the profile catalogue.
//
// Reading. The constructor reads the whole file and closes it. A missing or unreadable file reads
// as empty; a truncated tail or garbage reads what it can (an odd final byte of UTF-16 is dropped,
// invalid characters become U+FFFD). The encoding is taken from the byte-order mark (UTF-16LE or
// UTF-8); without one the file is UTF-8 when it is valid UTF-8, else the 8-bit character set.
//
// Syntax. "[name]" starts a section; "key=value" is an entry; lines starting with ";" or "#" are
// comments. Blanks around names and values are removed. A value enclosed in a matching pair of
// double or single quotes loses that one pair, so that leading or trailing blanks can be written
// (the writer adds the quotes whenever a value needs them). Section and key names compare
// case-insensitively (ASCII letters); when a name occurs twice the first occurrence counts.
// Entries before the first section belong to no section and are kept but never read.
//
// Writing. Every change keeps every other line of the file byte for byte (comments, blank lines,
// unknown lines, duplicates) and the file's encoding and line ends. A changed entry keeps its
// place; a new entry goes after the last entry of its section, a new section at the end of the
// file. With AutoSave (the default) each change is saved before the call returns; otherwise
// UpdateFile saves. Saving writes a temporary file in the same folder and renames it over the
// original, so a crash or a full disk leaves either the old or the new file, never a truncated
// one. A failed save throws TIniFileError and leaves the file on disk unchanged. Names and values
// that cannot be stored on one line throw std::invalid_argument and change nothing.
//
// Not thread-safe; one object per thread.
class TIniFile {
public:
    explicit TIniFile(std::string fileName, std::string eightBitCharset = "");

    const std::string& FileName() const { return FFileName; }
    TIniEncoding Encoding() const { return FEncoding; }
    // Changes the encoding of the next save; every line is then re-encoded.
    void SetEncoding(TIniEncoding encoding);
    bool AutoSave() const { return FAutoSave; }
    void SetAutoSave(bool autoSave) { FAutoSave = autoSave; }
    void UpdateFile() const;

    std::vector<std::string> ReadSections() const;                        // in file order
    std::vector<std::string> ReadSection(std::string_view section) const; // key names
    TIniValues ReadSectionValues(std::string_view section) const;
    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;

    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    // A missing key or a value that is not a decimal integer (optional sign) reads as the default.
    int ReadInteger(std::string_view section, std::string_view key, int defaultValue) const;
    // Read as an integer: non-zero is true.
    bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;

    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int value);
    void WriteBool(std::string_view section, std::string_view key, bool value); // "1" / "0"
    void DeleteKey(std::string_view section, std::string_view key);
    void EraseSection(std::string_view section); // the header, its entries and its other lines

    // Names the writer accepts: not empty, no line break, no blanks at either end; a section name
    // holds no "]"; a key name holds no "=" and does not start with "[", ";" or "#".
    static bool IsValidSectionName(std::string_view name);
    static bool IsValidKeyName(std::string_view name);

private:
    enum class TKind { Other, Section, Entry };
    struct TLine {
        std::string Text; // decoded, without the line end
        std::string Raw;  // the original bytes with their line end; empty once changed
        bool HasLineEnd = true;
        TKind Kind = TKind::Other;
        std::string Name;  // section or key name
        std::string Value; // entry value as read
    };
    struct TRange {
        size_t Header, End; // header line index; one past the section's last line
    };

    void Load();
    void SplitLines(std::string_view bytes);
    static TLine ParseLine(std::string text);
    std::string EncodeLine(const TLine& line) const;
    std::string Serialize() const;
    bool FindSection(std::string_view section, TRange& range) const;
    const TLine* FindEntry(std::string_view section, std::string_view key) const;
    void Changed(const std::vector<TLine>& backup);

    std::string FFileName;
    std::string FCharset;
    TIniEncoding FEncoding = TIniEncoding::Utf8;
    std::string FLineEnd = "\r\n";
    bool FAutoSave = true;
    std::vector<TLine> FLines;
};

// Replaces the file at path with bytes: writes a temporary file in the same folder, flushes it to
// disk and renames it over path (a symbolic link is followed and its target replaced). An existing
// file keeps its permission bits; a read-only one (no write permission bit, or not writable by
// this process) is refused. Throws TIniFileError; on failure path is untouched.
void WriteFileAtomically(const std::string& path, std::string_view bytes);

} // namespace lumavid
