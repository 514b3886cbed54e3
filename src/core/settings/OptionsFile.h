#pragma once

// core/settings: where the program keeps things (paths), the INI and options files, the program
// settings, the language table and its choice, and the update information.

#include <string>
#include <string_view>

namespace lumavid {

class TIniFile;

// The options file OptionsFile(), section "Options". Every call opens the file, does its work and
// closes it: a write is on disk when the call returns and nothing is cached. Reads never fail (a
// missing, unreadable or garbled file reads as the defaults); writes keep every other line of the
// file and throw TIniFileError (core/IniFile.h) when the file cannot be written. UI thread only.

// Creates the options file when it does not exist: UTF-16LE with byte-order mark, holding the
// single line "[Options]". Returns false when the file is missing and cannot be created (every key
// then reads as its default); never throws.
bool EnsureOptionsFile();

std::string ReadOptionString(std::string_view key, std::string_view defaultValue);
int ReadOptionInteger(std::string_view key, int defaultValue);
bool ReadOptionBool(std::string_view key, bool defaultValue);
void WriteOptionString(std::string_view key, std::string_view value);
void WriteOptionInteger(std::string_view key, int value);
void WriteOptionBool(std::string_view key, bool value); // "1" / "0"

// The settings read at start-up and written by the program settings dialog, with the defaults of a
// missing key. Values found outside their range: ThreadCount is clamped to 1..20; the others are
// choices and fall back to their default (a stray number must never pick another after-done
// action).
struct TProgramSettings {
    int ThreadCount = 1;         // 1..20 conversions at once
    int ThreadPriority = 2;      // 0 idle, 1 lowest, 2 lower, 3 normal
    bool ShowRTPreview = true;   // realtime preview while converting
    int AfterDone = 1;           // 0 no action, 1 open output folder, 2 exit, 3 shut down,
                                 // 4 hibernate, 5 stand by
    int ImageFormats = 0;        // snapshot format 0 BMP, 1 JPEG, 2 GIF, 3 PNG, 4 TIFF, 5 HDP
    bool AutoCheckNewVer = true; // check for a new version after start
};

TProgramSettings ReadProgramSettings();
// Writes the six keys in one opening of the file.
void WriteProgramSettings(const TProgramSettings& settings);
// Puts the six keys into ini (section "Options") without saving it.
void WriteProgramSettings(TIniFile& ini, const TProgramSettings& settings);
// The settings with every value brought into its range as ReadProgramSettings does.
TProgramSettings NormalizeProgramSettings(const TProgramSettings& settings);

// The run mode (1 standard, 2 wizard) and whether the run-mode chooser is shown at start.
struct TRunModeChoice {
    int RunMode = 1;
    bool ShowRunMode = true;
};

// Reads "RunMode" (default 1; anything but 1 or 2 reads as 1) and "ShowRunMode" (default true).
TRunModeChoice ReadRunMode();
void WriteRunMode(const TRunModeChoice& choice);

// Category and item index of the profile shown at start (keys "profile1", "profile2", default 0).
struct TStartProfiles {
    int StartProfile1 = 0;
    int StartProfile2 = 0;
};
TStartProfiles ReadStartProfiles();
void WriteStartProfiles(int profile1, int profile2);

// Where the desktop keeps the user's videos, resp. pictures, + "/Lumavid" (VideosFolder(),
// PicturesFolder()).
std::string DefaultOutputFolder();
std::string DefaultSnapshotFolder();
// Creates both default folders with their missing parents; failures are ignored (the folders are
// checked again where they are used).
void CreateDefaultFolders();

// The stored output folder (VideoOPP) and snapshot folder (ImgOPP), taken as stored; the default
// folder when the key is missing.
std::string ReadVideoOPP();
std::string ReadImgOPP();

// Deletes every file directly in folder whose name matches "~temp*.*" (the working files of
// conversions); subfolders are not searched, and a file that a writer holds (a conversion of
// another program, or of another run of this one, still writing it) is left alone. Always returns
// true.
bool DeleteTempFile(const std::string& folder);

} // namespace lumavid
