/*
 * Reads and writes the "Options" section of the options file and handles the folders named there.
 * Single-key functions open the file for one value, while the grouped writers switch auto-saving
 * off, set their keys and save once with UpdateFile. Numbers are checked on reading rather than on
 * writing, so a file edited by hand is covered as well. The remaining functions work out and
 * create the default folders and clear working files from a folder.
 */
#include "core/settings/OptionsFile.h"

#include "base/TextEncoding.h"
#include "base/WriterLock.h"
#include "core/settings/AppPaths.h"
#include "core/settings/IniFile.h"
#include "core/settings/Platform.h"

#include <algorithm>
#include <filesystem>
#include <fnmatch.h>
#include <system_error>

namespace lumavid {

namespace {

constexpr std::string_view kSection = "Options";

TIniFile Open() {
    return TIniFile(OptionsFile());
}

// A choice value outside first..last reads as the default.
int Choice(int value, int first, int last, int defaultValue) {
    // Choice(7, 0, 5, 1) gives 1, not the nearest bound 5, because neighbouring choices have
    // unrelated meanings.
    return value >= first && value <= last ? value : defaultValue;
}

} // namespace

bool EnsureOptionsFile() {
    const std::string path = OptionsFile();
    std::error_code error;
    // An existing file is left untouched and gives true. When the query itself fails the result is
    // false and nothing is written, since a file might be there after all.
    if (std::filesystem::exists(path, error) || error) return !error;
    try {
        // The byte-order mark is put in front as raw bytes; only the text after it goes through
        // the conversion.
        WriteFileAtomically(path, "\xFF\xFE" + Utf8ToUtf16LE("[Options]\r\n"));
        return true;
    } catch (const TIniFileError&) {
        return false;
    }
}

std::string ReadOptionString(std::string_view key, std::string_view defaultValue) {
    return Open().ReadString(kSection, key, defaultValue);
}

int ReadOptionInteger(std::string_view key, int defaultValue) {
    return Open().ReadInteger(kSection, key, defaultValue);
}

bool ReadOptionBool(std::string_view key, bool defaultValue) {
    return Open().ReadBool(kSection, key, defaultValue);
}

void WriteOptionString(std::string_view key, std::string_view value) {
    // Auto-saving stays on here, unlike in the grouped writers, because no UpdateFile follows.
    Open().WriteString(kSection, key, value);
}

void WriteOptionInteger(std::string_view key, int value) {
    Open().WriteInteger(kSection, key, value);
}

void WriteOptionBool(std::string_view key, bool value) {
    Open().WriteBool(kSection, key, value);
}

TProgramSettings NormalizeProgramSettings(const TProgramSettings& s) {
    const TProgramSettings d;
    TProgramSettings n = s;
    // A count has a sensible nearest value, so 0 becomes 1 and 50 becomes 20, whereas a
    // ThreadPriority of 9 goes back to the default 2. The two bool settings have no range and are
    // copied as they are.
    n.ThreadCount = std::clamp(s.ThreadCount, 1, 20);
    n.ThreadPriority = Choice(s.ThreadPriority, 0, 3, d.ThreadPriority);
    n.AfterDone = Choice(s.AfterDone, 0, 5, d.AfterDone);
    n.ImageFormats = Choice(s.ImageFormats, 0, 5, d.ImageFormats);
    return n;
}

TProgramSettings ReadProgramSettings() {
    const TIniFile ini = Open();
    // A default-constructed value supplies the defaults, so they are stated only in the struct.
    const TProgramSettings d;
    TProgramSettings s;
    s.ThreadCount = ini.ReadInteger(kSection, "ThreadCount", d.ThreadCount);
    s.ThreadPriority = ini.ReadInteger(kSection, "ThreadPriority", d.ThreadPriority);
    s.ShowRTPreview = ini.ReadBool(kSection, "ShowRTPreview", d.ShowRTPreview);
    s.AfterDone = ini.ReadInteger(kSection, "AfterDone", d.AfterDone);
    s.ImageFormats = ini.ReadInteger(kSection, "ImageFormats", d.ImageFormats);
    s.AutoCheckNewVer = ini.ReadBool(kSection, "AutoCheckNewVer", d.AutoCheckNewVer);
    return NormalizeProgramSettings(s);
}

// Writes the values as given, without normalizing them; an out-of-range number is corrected when
// it is next read. Working on the caller's ini lets StoreMainSetValues add more keys before the
// one save.
void WriteProgramSettings(TIniFile& ini, const TProgramSettings& s) {
    ini.WriteInteger(kSection, "ThreadCount", s.ThreadCount);
    ini.WriteInteger(kSection, "ThreadPriority", s.ThreadPriority);
    ini.WriteBool(kSection, "ShowRTPreview", s.ShowRTPreview);
    ini.WriteInteger(kSection, "AfterDone", s.AfterDone);
    ini.WriteInteger(kSection, "ImageFormats", s.ImageFormats);
    ini.WriteBool(kSection, "AutoCheckNewVer", s.AutoCheckNewVer);
}

void WriteProgramSettings(const TProgramSettings& s) {
    TIniFile ini = Open();
    // Without this the six writes would not be gathered into the single save below.
    ini.SetAutoSave(false);
    WriteProgramSettings(ini, s);
    ini.UpdateFile();
}

TRunModeChoice ReadRunMode() {
    const TIniFile ini = Open();
    // WriteRunMode stores the number unchecked, so the range is enforced here: a stored 5 reads as
    // 1.
    return {Choice(ini.ReadInteger(kSection, "RunMode", 1), 1, 2, 1),
            ini.ReadBool(kSection, "ShowRunMode", true)};
}

void WriteRunMode(const TRunModeChoice& choice) {
    TIniFile ini = Open();
    ini.SetAutoSave(false);
    ini.WriteInteger(kSection, "RunMode", choice.RunMode);
    ini.WriteBool(kSection, "ShowRunMode", choice.ShowRunMode);
    ini.UpdateFile();
}

TStartProfiles ReadStartProfiles() {
    const TIniFile ini = Open();
    // No range is applied: negative or too large numbers are returned as stored, and the caller
    // has to check them against its lists.
    return {ini.ReadInteger(kSection, "profile1", 0), ini.ReadInteger(kSection, "profile2", 0)};
}

void WriteStartProfiles(int profile1, int profile2) {
    TIniFile ini = Open();
    ini.SetAutoSave(false);
    ini.WriteInteger(kSection, "profile1", profile1);
    ini.WriteInteger(kSection, "profile2", profile2);
    ini.UpdateFile();
}

std::string DefaultOutputFolder() {
    return VideosFolder() + "/Lumavid";
}

std::string DefaultSnapshotFolder() {
    return PicturesFolder() + "/Lumavid";
}

void CreateDefaultFolders() {
    std::error_code error;
    std::filesystem::create_directories(DefaultOutputFolder(), error);
    // Reusing error is fine because the call sets it anew; a failure for the first folder does not
    // keep the second from being created.
    std::filesystem::create_directories(DefaultSnapshotFolder(), error);
}

std::string ReadVideoOPP() {
    // The default is worked out on each call, even when the key is present, which includes reading
    // the desktop's user folder settings.
    return ReadOptionString("VideoOPP", DefaultOutputFolder());
}

std::string ReadImgOPP() {
    return ReadOptionString("ImgOPP", DefaultSnapshotFolder());
}

bool DeleteTempFile(const std::string& folder) {
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code ignored;
        // The pattern needs a dot after the prefix and is case-sensitive: "~temp12.avi" matches,
        // "~temp12" and "~Temp12.avi" do not. The lock is tested last, so only matching entries
        // that are not folders are examined for it. Failures go to ignored, not to error, because
        // error ends the loop and one file that cannot be removed must not stop the others from
        // being tried.
        if (fnmatch("~temp*.*", name.c_str(), 0) == 0 && !it->is_directory(ignored) &&
            !LockedByWriter(it->path().string()))
            std::filesystem::remove(it->path(), ignored);
    }
    return true;
}

} // namespace lumavid
