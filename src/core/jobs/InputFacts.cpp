/*
 * Copies what the option builder needs from a probe into a plain record; the probe must already
 * have its file loaded. Negative sizes and bit rates become 0, and picture facts are read only
 * when there is a video stream.
 */
#include "core/jobs/InputFacts.h"

#include <algorithm>

namespace lumavid {

TInputFacts InputFactsOf(TCustomAVProbe& probe) {
    TInputFacts facts;
    facts.FileName = probe.FileName();
    facts.ForceFormat = probe.ForceFormat();
    facts.FormatName = probe.FormatName();
    const TFileStreamInfo file = probe.FileStreamInfo();
    facts.Duration = file.Duration;
    facts.FileSize = probe.FileSize();
    facts.BitRate = std::max(file.BitRate, 0);
    facts.HasVideo = probe.VideoStreamCount() > 0;
    facts.HasAudio = probe.AudioStreamCount() > 0;
    if (facts.HasVideo) {
        const TVideoStreamInfo video = probe.FirstVideoStreamInfo();
        facts.Width = std::max(video.Width, 0);
        facts.Height = std::max(video.Height, 0);
        // Rules out a zero divisor; 30000/1001 gives about 29.97, while an unusable rate leaves
        // FrameRate at its start value.
        if (video.FrameRate.num > 0 && video.FrameRate.den > 0)
            facts.FrameRate = double(video.FrameRate.num) / video.FrameRate.den;
    }
    facts.VideoStream = FirstVideoStreamFacts(probe);
    facts.AudioStream = FirstAudioStreamFacts(probe);
    return facts;
}

} // namespace lumavid
