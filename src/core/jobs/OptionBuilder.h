#pragma once

#include "core/jobs/JobRecord.h"
#include "core/jobs/OutputNaming.h"
#include "core/jobs/StreamCopy.h"
#include "core/profiles/ProfileOptions.h"
#include "engine/options/OptionRecords.h"
#include "engine/picture/Bitmap.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace lumavid {

// What the media probe knows of the job's input file. The builder itself reads FileName and
// ForceFormat; the rest travels with the input for the callers that size and label the job.
struct TInputFacts {
    std::string FileName;       // full path as the probe opened it
    std::string ForceFormat;    // forced input format, normally empty
    std::int64_t Duration = -1; // µs, -1 when unknown
    std::int64_t FileSize = -1; // bytes, -1 when unknown
    std::int64_t BitRate = 0;   // bit/s of the whole file, 0 when unknown
    bool HasVideo = false;
    bool HasAudio = false;
    int Width = 0, Height = 0; // first video stream
    double FrameRate = 0;      // first video stream, frames per second; 0 when unknown
    std::string FormatName;    // the input format ("image2" for a picture sequence)
    // The first video and audio streams, as a copy into the output would take them.
    std::optional<TVideoStreamFacts> VideoStream;
    std::optional<TAudioStreamFacts> AudioStream;
};

// Reads an overlay picture file; returns nothing when the file cannot be read or converted. The
// program passes ReadOverlayImage (engine/ImageReader.h); tests pass their own.
using TOverlayImageReader = std::function<std::shared_ptr<const TBitmap>(const std::string&)>;

// Everything the option builder reads. Predicates that are not set answer false; without a
// reader an enabled overlay image counts as unreadable.
struct OptionBuildInput {
    TOutFileSet Job;               // the job's settings as the edit dialog holds them
    TOutputProfileOptions Profile; // the job's profile cell, parsed
    TInputFacts Input;
    std::string OutputFolder;
    TNamePredicate NameTakenByRow;         // a row shows this name (without folder) as its output
    TNamePredicate FileExists;             // a file of this full path exists
    int WorkingNumberFrom = 0;             // where the search for a free working name starts
    std::size_t NameMax = kDefaultNameMax; // the output folder's longest file name, in bytes
    TOverlayImageReader ReadImage;
};

struct TOutputBuild {
    TOutputOptions Options;     // owned by the caller, which hands it to the engine
    std::string OutputFileName; // the job's new OutputFileName
    bool ImageFailed = false;   // the overlay image was enabled but could not be read
};

// The clip range is used when its box is ticked, the end is above 0 and the start before the end.
bool ClipActive(const TOutFileSet& job);

// The records of one job. Neither throws; unreadable texts take their defaults. GetOutputOptions
// reads the file system and the rows only through the input's predicates, and the overlay file
// through its reader.
TInputOptions GetInputOptions(const OptionBuildInput& input);
TOutputBuild GetOutputOptions(const OptionBuildInput& input);

} // namespace lumavid
