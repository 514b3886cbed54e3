#pragma once

struct AVFormatContext;

namespace lumavid {

// Whether the header the container gave at opening already describes the input well enough to
// play it: its duration, and for every stream the codec and, for pictures, the size, for sound
// the rate and channels. A container that may add streams after its header never does. The
// stream information read (which decodes the first pictures and sounds of every stream, a good
// part of the wait for the first picture of a large video) is then left out.
bool HeaderDescribesStreams(const AVFormatContext& input);

} // namespace lumavid
