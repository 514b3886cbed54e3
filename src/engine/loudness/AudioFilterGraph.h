#pragma once

// An audio filter chain between a source and a sink, built from the parameters of the first frame
// it is sent. The engine's media types stay inside the engine.

#include "engine/runtime/AVResources.h"

#include <string>

namespace lumavid {

class TAudioFilterGraph {
public:
    // chain: filters as the graph parser takes them, e.g. "volume=2dB"; timeBase: that of the
    // frames' timestamps.
    TAudioFilterGraph(std::string chain, AVRational timeBase);

    // Sends frame into the chain (null: the end of the stream); the first frame builds the graph.
    // Raises FFmpegException when the chain cannot be built or takes no frame.
    void Send(AVFrame* frame);
    // The next filtered frame into out (unreferenced first); false when none is ready.
    bool Receive(AVFrame* out);

private:
    void Build(const AVFrame& first);

    std::string FChain;
    AVRational FTimeBase;
    TFilterGraphPtr FGraph;
    AVFilterContext* FSource = nullptr;
    AVFilterContext* FSink = nullptr;
    bool FEnded = false;
};

} // namespace lumavid
