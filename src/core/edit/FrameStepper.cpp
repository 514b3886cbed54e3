/*
 * Links the position slider's numbers to times in µs and to the pictures a media probe decodes.
 * PreviewFactsOf reads the probe when the stepper is built, so the input must be open by then, and
 * later moves rely on those stored facts. MoveTo and Step choose which decode or seek to ask for,
 * and Took records the time of the picture that came back. MoveTo judges a move by the position
 * handled before it, so that position has to follow the slider.
 */
#include "core/edit/FrameStepper.h"

#include "engine/probe/AVProbe.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace lumavid {

namespace {

std::int64_t Round(double value) {
    return static_cast<std::int64_t>(std::llround(value));
}

} // namespace

std::int64_t SliderSteps(bool hasVideo, int rateNum, int rateDen, std::int64_t videoDuration,
                         std::int64_t fileDuration) {
    if (!hasVideo || rateDen <= 0 || rateNum <= 0)
        return fileDuration > 0 ? Round(fileDuration / 1e6 * 10) : 0;
    const double rate = double(rateNum) / rateDen;
    // At 30000/1001 pictures a second, 10,000,000 µs give 299.7, rounded to 300 steps.
    if (videoDuration > 0) return Round(videoDuration / 1e6 * rate);
    return fileDuration > 0 ? Round(fileDuration / 1e6 * rate) : 0;
}

TPreviewFacts PreviewFactsOf(TAVProbe& probe) {
    TPreviewFacts facts;
    const std::int64_t fileDuration = probe.FileStreamInfo().Duration;
    facts.Duration = std::max<std::int64_t>(fileDuration, 0);
    facts.StillImage = probe.IsStillImage();
    // Tests the probe's own value, because facts.Duration has already turned a negative, unknown
    // duration into 0.
    facts.Seekable = fileDuration >= 0 && !facts.StillImage;
    facts.HasVideo = probe.VideoStreamCount() > 0;
    facts.HasAudio = probe.AudioStreamCount() > 0;
    int rateNum = 0, rateDen = 0;
    std::int64_t videoDuration = -1;
    if (facts.HasVideo) {
        const TVideoStreamInfo video = probe.FirstVideoStreamInfo();
        facts.Width = std::max(video.Width, 0);
        facts.Height = std::max(video.Height, 0);
        rateNum = video.FrameRate.num;
        rateDen = video.FrameRate.den;
        videoDuration = video.DurationScaled;
        if (rateNum > 0 && rateDen > 0) facts.FrameDuration = 1000000LL * rateDen / rateNum;
    }
    // The slider functions take their maximum as an int, so a larger count is cut to INT_MAX.
    facts.Steps = std::min<std::int64_t>(
        SliderSteps(facts.HasVideo, rateNum, rateDen, videoDuration, fileDuration), INT_MAX);
    return facts;
}

int SliderPageStep(int maximum) {
    if (maximum <= 9) return 2;
    if (maximum >= 100) return maximum / 20;
    return 5;
}

std::int64_t TimeOfPosition(std::int64_t position, std::int64_t maximum, std::int64_t duration) {
    if (maximum <= 0) return 0;
    return Round(double(position) / double(maximum) * double(duration));
}

int PositionOfTime(std::int64_t time, int maximum, std::int64_t duration) {
    if (duration <= 0 || maximum <= 0) return 0;
    const std::int64_t position = Round(double(maximum) * double(time) / double(duration));
    // Limited while still 64 bits wide, so the narrowing to int cannot change the value.
    return int(std::clamp<std::int64_t>(position, 0, maximum));
}

int PositionASecondAway(int position, int direction, int maximum, std::int64_t duration) {
    constexpr std::int64_t second = 1'000'000;
    const std::int64_t time = TimeOfPosition(position, maximum, duration) + direction * second;
    int moved = PositionOfTime(time, maximum, duration);
    // With 3 steps over 9 s, position 1 is 3 s; a second later is 4 s, which rounds back to 1, so
    // the move is forced to 2.
    if (moved == position) moved = position + direction;
    return std::clamp(moved, 0, std::max(maximum, 0));
}

bool ClipRangeValid(std::int64_t start, std::int64_t end) {
    return end > 0 && start < end;
}

TFrameStepper::TFrameStepper(TAVProbe& probe) : FProbe(probe), FFacts(PreviewFactsOf(probe)) {}

bool TFrameStepper::Took(bool decoded) {
    if (!decoded || !FProbe.FrameInfo().Ready) return false;
    const std::int64_t pts = FProbe.FrameInfo().PTS;
    FCurrentPTS = pts == INT64_MIN ? 0 : pts; // a picture without a time shows at 0
    return true;
}

bool TFrameStepper::First() {
    return FFacts.HasVideo && Took(FProbe.Decode());
}

bool TFrameStepper::MoveTo(int position, int maximum) {
    const std::int64_t target = TimeOfPosition(position, maximum, FFacts.Duration);
    const int last = FLastPosition;
    // Stored before the outcome is known: a move that fails to decode still counts as handled, and
    // the next one is compared with it.
    FLastPosition = position;
    if (!FFacts.HasVideo) {
        FCurrentPTS = target;
        return false;
    }
    if (position == last) return false;
    if (position == last + 1) return Took(FProbe.Decode());
    if (position == last - 1) return Took(FProbe.DecodePreviousFrame());
    // From position 10, a move to 11 or 9 was handled above; a move to 40 seeks by time.
    return !FFacts.StillImage && Took(FProbe.DecodeAt(target));
}

// Leaves FLastPosition alone. A caller that moves the slider to match must call SetLastPosition,
// or MoveTo would see a new position and decode again.
bool TFrameStepper::Step(TFrameStep step) {
    if (!FFacts.HasVideo) return false;
    switch (step) {
    case TFrameStep::Next:
        return Took(FProbe.Decode());
    case TFrameStep::Previous:
        return !FFacts.StillImage && Took(FProbe.DecodePreviousFrame());
    case TFrameStep::NextKey:
        return !FFacts.StillImage && Took(FProbe.DecodeNextKeyFrame());
    case TFrameStep::PreviousKey:
        return !FFacts.StillImage && Took(FProbe.DecodePreviousKeyFrame());
    }
    return false;
}

bool TFrameStepper::CopyPicture(TBitmap& bitmap) {
    return FProbe.FrameInfo().Ready && FProbe.CopyToBitmap(bitmap);
}

} // namespace lumavid
