#pragma once

// The audio waveform shown in place of a picture for files without video: the samples handed to
// the audio device are recorded in a ring, and each drawing shows the latest of them, one trace
// per channel. Record runs on the audio thread, Draw on the display thread.

#include "engine/picture/Bitmap.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace lumavid {

class TWaveform {
public:
    static constexpr int RingSize = 131072; // 16-bit samples, channels interleaved
    static constexpr int TriggerSearch = 1000;

    void SetChannels(int channels);
    // Appends count interleaved samples.
    void Record(const std::int16_t* samples, int count);
    // Clears bitmap to black and draws the traces in white, each channel in a band of
    // height / channels separated by a line; the amplitude uses 9/20 of the band. The trace starts
    // at the steepest rising zero crossing among the last 1000 samples, for a steady picture;
    // while paused it keeps the last start.
    void Draw(TBitmap& bitmap, bool paused);

private:
    int FindTraceStart(int latest) const;

    std::mutex FLock;
    std::vector<std::int16_t> FRing = std::vector<std::int16_t>(RingSize);
    int FIndex = 0;
    int FChannels = 1;
    int FLastStart = 0;
};

} // namespace lumavid
