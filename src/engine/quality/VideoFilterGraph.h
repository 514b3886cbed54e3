#pragma once

// A video filter graph between sources and one sink, for the quality search: the pictures the
// trials encode are scaled by one, and compared with their source by another.

#include "engine/runtime/AVResources.h"

#include <string>
#include <vector>

namespace lumavid {

// The pictures a source of the graph takes.
struct TPictureShape {
    int Width = 0, Height = 0;
    AVPixelFormat Format = AV_PIX_FMT_NONE;
    AVRational SampleAspect{0, 1};
};

TPictureShape ShapeOf(const AVFrame& picture);

class TVideoFilterGraph {
public:
    // chain: the filters as the graph parser takes them, reading the sources labelled [in0],
    // [in1] ... (one per shape) and ending unlabelled, in the sink. The frames' timestamps count
    // microseconds. Raises FFmpegException when the chain cannot be built.
    TVideoFilterGraph(const std::string& chain, const std::vector<TPictureShape>& sources);

    // Sends frame into source input (null: that source's end).
    void Send(int input, AVFrame* frame);
    // The next filtered frame into out (unreferenced first); false when none is ready.
    bool Receive(AVFrame* out);

private:
    TFilterGraphPtr FGraph;
    std::vector<AVFilterContext*> FSources;
    AVFilterContext* FSink = nullptr;
};

} // namespace lumavid
