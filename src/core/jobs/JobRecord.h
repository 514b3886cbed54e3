#pragma once

#include "engine/options/OptionRecords.h"
#include "engine/picture/Bitmap.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lumavid {

// The maker's web address: the start value of the overlay text.
inline constexpr const char* kMakerWebAddress = "www.lumavid.example";

// The loudness target of a new job, LUFS; the broadcast one is kBroadcastLoudnessTarget.
inline constexpr int kDefaultLoudnessTarget = -16;
inline constexpr int kBroadcastLoudnessTarget = -23;

// The quality a new job's target asks for, and the metric it is scored with.
inline constexpr double kDefaultQualityTarget = 0.985;
inline constexpr const char* kDefaultQualityMetric = "ssim";

// A font as the job keeps it, independent of any GUI toolkit.
struct TFontDesc {
    TColor Color = MakeColor(255, 255, 255);
    std::string Name = "Tahoma";
    int Size = 14; // points
    TFontStyles Style = fsBold;

    bool operator==(const TFontDesc&) const = default;
};

// The per-file settings the edit dialog can change and save as the defaults of new jobs. The
// member initialisers are the built-in start values.
struct TEditSettings {
    int Norm = 0;        // 0 original, 1 PAL, 2 NTSC
    int AspectRatio = 0; // 0 original, 1 4:3, 2 16:9, 3 37:20, 4 47:20
    bool VolumeOn = false;
    int Volume = 256; // 256 leaves the volume unchanged
    // The audio brought to an even loudness: LoudnessTarget in LUFS (-16, or -23 for broadcast).
    bool NormaliseLoudness = false;
    int LoudnessTarget = kDefaultLoudnessTarget;
    // Bytes the output may take (the video's bit rate is worked out from it); 0: no target.
    std::int64_t TargetSizeBytes = 0;
    bool CropOn = false;
    int CropTop = 0, CropBottom = 0, CropLeft = 0, CropRight = 0; // pixels
    bool PadOn = false;
    int PadTop = 0, PadBottom = 0, PadLeft = 0, PadRight = 0; // pixels
    bool FlipVertical = false;
    bool FlipHorizontal = false;
    bool Negate = false;
    bool ScaleOn = false;
    bool RotateOn = false;
    bool TimestampsOn = false;
    std::string ScaleSize = "320:240";
    std::string RotateAngle = "45";
    std::string TimestampExpression = "0.5*PTS";
    bool ImageOverlayOn = false;
    std::string ImageOverlayFile;
    int ImageOverlayLeft = 10;
    int ImageOverlayTop = 10;
    TColor ImageTransparentColor = MakeColor(255, 255, 255);
    int ImageOpacity = 100; // 0 .. 255
    bool TextOverlayOn = false;
    std::string TextOverlay = kMakerWebAddress;
    int TextOverlayLeft = 10;
    int TextOverlayTop = 10;
    TFontDesc TextOverlayFont;
    bool CopyTimestamps = false;
    // Input streams that already fit the output are copied into it, not encoded again.
    bool CopyFittingStreams = true;
    // The video coded to a quality (QualityTarget scored by QualityMetric) in place of the
    // profile's bit rate.
    bool QualityTargetOn = false;
    double QualityTarget = kDefaultQualityTarget;
    std::string QualityMetric = kDefaultQualityMetric;

    bool operator==(const TEditSettings&) const = default;
};

// One job's settings. The record is a plain value: copies are deep, the font included.
struct TOutFileSet : TEditSettings {
    // A new record starts from the built-in settings, or from the given defaults.
    TOutFileSet() = default;
    explicit TOutFileSet(const TEditSettings& defaults) : TEditSettings(defaults) {}

    std::string FileName;       // full path of the input file
    std::string OutputFileName; // final output name without folder; empty until first named
    int ProfileCategory = -1;
    int ProfileItem = -1;
    std::int64_t TrimStart = 0; // clip start, µs
    std::int64_t TrimEnd = 0;   // clip end, µs
    std::int64_t StartPositionFrames = 0;
    bool TrimOn = false;
    // What the quality target came to: the setting a search chose (-1: none yet) for the settings
    // QualitySearchKey names, kept so that a second start does not search again; its forecast;
    // and the score of the whole output of the last run (-1: not measured).
    double QualitySetting = -1;
    std::string QualitySearchKey;
    long long QualityPredictedBytes = -1;
    double QualityPredictedSeconds = -1;
    double QualityScore = -1;

    bool operator==(const TOutFileSet&) const = default;
};

// Copies every field of source into target; the font is copied by value.
void CopyOutFileSet(const TOutFileSet& source, TOutFileSet& target);

// The job records in list order; the list owns them. References stay valid until the record is
// deleted. Indices out of range throw std::out_of_range.
class TOutFileSetList {
public:
    int Add(std::unique_ptr<TOutFileSet> record);
    // Inserts before index (index == Count appends); returns the index.
    int Insert(int index, std::unique_ptr<TOutFileSet> record);
    // Frees the record; later records move one index down.
    void Delete(int index);
    void Clear();
    int Count() const { return static_cast<int>(FItems.size()); }
    TOutFileSet& operator[](int index);
    const TOutFileSet& operator[](int index) const;

private:
    void CheckIndex(int index) const;

    std::vector<std::unique_ptr<TOutFileSet>> FItems;
};

} // namespace lumavid
