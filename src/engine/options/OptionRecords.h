#pragma once

#include "engine/picture/Bitmap.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace lumavid {

inline constexpr int MAX_FILES = 20; // inputs and outputs per task

// The records a caller uses to describe each input and output of an engine task. A task takes a
// copy of the record it is given; the caller keeps its own. Text fields are UTF-8.

// "Not set" for the records' time fields: the libraries' no-timestamp value.
inline constexpr std::int64_t kNoTimestamp = std::numeric_limits<std::int64_t>::min();

enum TOptionTargetType { ttIgnore, ttVCD, ttSVCD, ttDVD };
enum TOptionNormType { ntAuto, ntPAL, ntNTSC };
using TOptionNormDefault = TOptionNormType;

// Font style set: any combination of these bits.
enum TFontStyle : std::uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = std::uint8_t;

struct TInputOptions {
    std::string FileName;                  // filled with the file name argument when empty
    std::string FileFormat;                // forces the input format ("f") when not empty
    std::int64_t TimeStart = kNoTimestamp; // µs; start position ("ss") when set
    int ProgramID = -1;                    // program to read ("programid") when >= 0
    std::string ExtOptions;                // further options, see SplitExtOptions
    int Tag = 0;                           // kept for the caller
    void* Data = nullptr;                  // kept for the caller, never dereferenced
};

// Output metadata and time stamp.
struct TStreamInfo {
    // Days since 1899-12-30, local time: 0 = now, > 0 that moment, < 0 no time stamp.
    double TimeStamp = -1.0;
    int Year = -1;                                               // metadata "year" when > 0
    int Track = -1;                                              // metadata "track" when > 0
    std::string Title, Author, Copyright, Comment, Album, Genre; // each when not empty
};

// The caller's part of an output record: carried with the task for the caller's frame hook and
// naming, never read by the engine and left alone by ResetOutputOptions.
struct TOutputCallerFields {
    bool EnableClipped = false;
    std::string FinalFileName;
    bool WaterMarkEnabled = false;
    std::string WaterMarkImageFileName;
    // The loaded pictures are shared and never changed once loaded: every copy of the record (the
    // caller's and the task's) keeps them alive, so a picture lives until the last record holding
    // it, normally the task's copy, is gone.
    std::shared_ptr<const TBitmap> FBitmapWM;
    bool AddImgEnabled = false;
    std::string AddImageFileName;
    int AddImageLeft = 0;
    int AddImageTop = 0;
    int AlphaBlendValue = 0; // 0 .. 255
    TColor TransparentColor = 0;
    std::shared_ptr<const TBitmap> FBitmapImg;
    bool AddTextEnabled = false;
    std::string AddTextString;
    int AddTextLeft = 0;
    int AddTextTop = 0;
    std::string AddTextFontName;
    int AddTextFontSize = 0; // points
    TColor AddTextFontColor = 0;
    TFontStyles AddTextFontStyle = 0;
};

// The engine's part of an output record with its defaults. Each numeric field applies only under
// its condition (mostly > 0 or >= 0); see the option order in the task's output set-up.
struct TOutputEngineFields {
    std::string FileName; // filled with the file name argument when empty
    std::string FileExt;  // caller's output ending; not read by the engine
    std::string FileFormat;
    int PacketSize = -1;
    int MuxRate = -1;
    float MuxDelay = -1.0f;   // seconds
    float MuxPreload = -1.0f; // seconds
    std::string AudioCodec;
    std::string AudioPreset;
    bool DisableAudio = false;
    int AudioVolume = -1; // 256 = unchanged
    // Two passes: the audio measured, then brought to LoudnessTarget (LUFS) by one gain, its true
    // peak kept at or under -1.5 dBTP.
    bool NormaliseLoudness = false;
    int LoudnessTarget = -16;
    // The video coded to QualityTarget of QualityMetric ("ssim") by the encoder's constant-quality
    // setting: QualitySetting when known (>= 0), else searched for when the run starts.
    double QualityTarget = -1; // -1: none
    std::string QualityMetric = "ssim";
    double QualitySetting = -1;
    int AudioChannels = -1;
    int AudioSampleRate = -1;
    int AudioBitrate = -1; // bit/s
    int AudioBitRateTolerance = -1;
    std::string AudioLanguage; // always applied
    int AudioSyncMethod = 0;   // always applied
    std::string AudioTag;      // four characters when not empty
    std::string VideoCodec;
    std::string VideoPreset;
    bool DisableVideo = false;
    std::string FrameRate;
    std::string FrameSize;
    std::string FrameAspectRatio;
    int CropTop = -1, CropBottom = -1, CropLeft = -1, CropRight = -1;
    int PadTop = -1, PadBottom = -1, PadLeft = -1, PadRight = -1;
    TColor PadColor = 0; // always applied
    int GroupPictureSize = -1;
    int VideoBitrate = -1; // bit/s
    // Bytes the output file may take; 0: no target. The video bit rate is then worked out from it
    // (two passes for the encoders that have them) and the output encoded again, at most
    // kSizeTargetRetries times, while it is over; a task that cannot meet it fails.
    std::int64_t TargetSizeBytes = 0;
    int VideoMaxRate = -1;
    int VideoMinRate = -1;
    int VideoBitRateTolerance = -1;
    int VideoBufSize = -1;
    int VideoSyncMethod = -1; // always applied; -1 = automatic
    std::string VideoTag;     // four characters when not empty
    std::string VideoFilters;
    std::string VideoLanguage; // always applied
    std::string SubtitleCodec;
    std::string SubtitlePreset;
    bool DisableSubtitle = false;
    std::string SubtitleLanguage; // always applied
    bool CopyTimestamp = false;
    std::int64_t TimeStart = kNoTimestamp;  // µs
    std::int64_t TimeLength = kNoTimestamp; // µs; also the task's expected duration
    TStreamInfo Info;
    TOptionTargetType TargetType = ttIgnore;
    TOptionNormType NormType = ntAuto;
    TOptionNormDefault NormDefault = ntPAL;
    bool CustomHook = false;
    bool Join = false;
    bool UseMaxRecordingTime = false; // always applied
    std::string ExtOptions;
    int Tag = 0;
    void* Data = nullptr;
};

struct TOutputOptions : TOutputCallerFields, TOutputEngineFields {};

void ResetInputOptions(TInputOptions& options);
// Resets the engine's part only; the caller's fields keep their values.
void ResetOutputOptions(TOutputOptions& options);

// Texts of the target preset, its norm and the default norm ("auto" for anything unknown).
const char* TargetPresetName(TOptionTargetType target); // "" for ttIgnore
const char* NormText(TOptionNormType norm);
const char* NormDefaultText(TOptionNormDefault norm); // "pal" for ntPAL, else "ntsc"

// Whole seconds since 1970-01-01 UTC of a local date-time in days since 1899-12-30, rounded to the
// nearest second. The local offset in force at that moment is used, daylight saving included.
std::int64_t DateTimeToUnixSeconds(double localDateTime);

// ---- The ExtOptions text ------------------------------------------------------------------------
// One option per line, name "=" value. The text is trimmed, every line break becomes a line feed
// and each literal "<CRLF>" a line feed too, so one line can carry several options. A line is cut
// at its first "=": the name is lower-cased, the value kept as written; a line without "=" is a
// name with an empty value. Empty lines are dropped.

struct TExtOption {
    std::string Name; // lower case
    std::string Value;
    bool operator==(const TExtOption&) const = default;
};

// The groups into which a task sorts ExtOptions lines, applied in separate passes.
enum TExtOptionGroup { ogNewStream, ogPreset, ogCodec, ogFrameSize, ogFilters, ogOther };

std::string NormalizeExtOptions(const std::string& text);
std::vector<TExtOption> SplitExtOptions(const std::string& text);
TExtOptionGroup ExtOptionGroupOf(const std::string& lowerName);
// The lines of one group, in text order: what one ApplyExtOptions pass hands to the parser.
std::vector<TExtOption> ExtOptionsOfGroup(const std::string& text, TExtOptionGroup group);

// Records built from the text forms of the task operations. Input: a "TimeStart" line (any case)
// sets TimeStart when its value is a whole number; every other line goes to ExtOptions. Output:
// "Hook"/"CustomHook", "Join" and "MaxRecordingTime" set their flags, "TimeStart" and
// "TimeLength" their times (when whole numbers); ExtOptions receives the whole text.
TInputOptions InputOptionsFromText(const std::string& text);
TOutputOptions OutputOptionsFromText(const std::string& text);

} // namespace lumavid
