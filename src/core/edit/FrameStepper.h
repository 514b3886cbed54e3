#pragma once

// The edit dialog's frame preview without its widgets: how many steps the position slider has,
// which time a slider position stands for, and the moves through the input's pictures with the
// media probe (the probe's own seeking and decoding; nothing is decoded twice).

#include "engine/picture/Bitmap.h"

#include <cstdint>

namespace lumavid {

class TAVProbe;

// What the preview needs to know of an input.
struct TPreviewFacts {
    std::int64_t Duration = 0; // µs of the whole file; 0 when the file gives none
    std::int64_t Steps = 0;    // slider steps: pictures, or tenths of a second without video
    bool Seekable = false;     // the duration is known and the input is not a still image
    bool HasVideo = false;
    bool HasAudio = false;
    bool StillImage = false;
    int Width = 0, Height = 0;      // the first video stream's picture; 0 without video
    std::int64_t FrameDuration = 0; // µs of one picture at the stream's rate; 0 when unknown
};

// Slider steps. Without video, or with a frame rate whose denominator is 0 or less: ten a second
// of the file duration. Otherwise the pictures of the video stream's duration, else of the file's.
// Durations are µs, -1 (or 0) when unknown; the answer is 0 when nothing is known.
std::int64_t SliderSteps(bool hasVideo, int rateNum, int rateDen, std::int64_t videoDuration,
                         std::int64_t fileDuration);
TPreviewFacts PreviewFactsOf(TAVProbe& probe);

// The slider's page step for its maximum: 2 up to 9, maximum / 20 from 100 on, 5 between.
int SliderPageStep(int maximum);
// The time a slider position stands for (0 when the maximum is 0 or less), and the position of a
// time (limited to 0 .. maximum; 0 when the duration is 0 or less).
std::int64_t TimeOfPosition(std::int64_t position, std::int64_t maximum, std::int64_t duration);
int PositionOfTime(std::int64_t time, int maximum, std::int64_t duration);
// The position a second after (direction 1) or before (-1) position; at least one step away
// when a step is longer than a second, and within 0 .. maximum.
int PositionASecondAway(int position, int direction, int maximum, std::int64_t duration);

// A clip range the converter can use: it ends after 0 and starts before its end.
bool ClipRangeValid(std::int64_t start, std::int64_t end);

enum class TFrameStep { Next, Previous, NextKey, PreviousKey };

// Moves through the pictures of the input a probe has open. The probe is not owned; it must stay
// open while the stepper lives. Used on one thread (the probe's). A failed decode or seek leaves
// the previous picture's time in place.
class TFrameStepper {
public:
    explicit TFrameStepper(TAVProbe& probe);

    const TPreviewFacts& Facts() const { return FFacts; }
    // Time of the picture held (or, without video, of the slider position); µs.
    std::int64_t CurrentPTS() const { return FCurrentPTS; }
    // The slider position handled last.
    int LastPosition() const { return FLastPosition; }
    void SetLastPosition(int position) { FLastPosition = position; }

    // Decodes the first picture after loading; false without video or when nothing decodes.
    bool First();
    // The slider moved to position (of maximum). Without video only the time follows. With video
    // one step forward or back decodes the next or the previous picture; any other move shows
    // the picture at the position's time (TAVProbe::DecodeAt). True when a new picture is held.
    bool MoveTo(int position, int maximum);
    // A step of the frame buttons; true when a new picture is held.
    bool Step(TFrameStep step);
    // The held picture as a bitmap (see TAVProbe::CopyToBitmap).
    bool CopyPicture(TBitmap& bitmap);

private:
    bool Took(bool decoded);

    TAVProbe& FProbe;
    TPreviewFacts FFacts;
    std::int64_t FCurrentPTS = 0;
    int FLastPosition = 0;
};

} // namespace lumavid
