/*
 * Runs audio frames through a filter chain given as text. The graph is built only when Send gets
 * its first frame, because the source has to be told that frame's sample format, rate and channel
 * layout. Frames enter at the source, pass the parsed chain and are pulled from the sink by
 * Receive. One Send may make no frame or several ready, so call Receive until it returns false,
 * also after the null frame that lets the filters release what they hold back.
 */
#include "engine/loudness/AudioFilterGraph.h"

#include "engine/runtime/FFUtils.h"
#include "engine/runtime/FFmpegException.h"

#include <array>

namespace lumavid {

namespace {

void Check(int code, const std::string& step) {
    if (code < 0) throw FFmpegException(step + ": " + AVErrorText(code));
}

// Decoders may leave the channel order unspecified; the source needs a named layout.
void NameLayout(AVFrame& frame) {
    if (frame.ch_layout.order != AV_CHANNEL_ORDER_UNSPEC) return;
    // The count is saved first because uninit clears the layout. Two unspecified channels, for
    // example, become stereo, and the change is made in the caller's frame.
    const int channels = frame.ch_layout.nb_channels;
    FF.av_channel_layout_uninit(&frame.ch_layout);
    FF.av_channel_layout_default(&frame.ch_layout, channels);
}

} // namespace

TAudioFilterGraph::TAudioFilterGraph(std::string chain, AVRational timeBase)
    : FChain(std::move(chain)), FTimeBase(timeBase) {}

void TAudioFilterGraph::Build(const AVFrame& first) {
    FGraph.reset(FF.avfilter_graph_alloc());
    if (!FGraph) throw FFmpegException("Cannot allocate an audio filter graph");
    std::array<char, 128> layout{};
    Check(FF.av_channel_layout_describe(&first.ch_layout, layout.data(), layout.size()),
          "Cannot describe the audio channel layout");
    const char* format = FF.av_get_sample_fmt_name(static_cast<AVSampleFormat>(first.format));
    const std::string sourceArgs =
        FormatStr("time_base=%d/%d:sample_rate=%d:sample_fmt=%s:channel_layout=%s", FTimeBase.num,
                  FTimeBase.den, first.sample_rate, format ? format : "none", layout.data());
    Check(FF.avfilter_graph_create_filter(&FSource, FF.avfilter_get_by_name("abuffer"), "in",
                                          sourceArgs.c_str(), nullptr, FGraph.get()),
          "Cannot create the audio filter source");
    Check(FF.avfilter_graph_create_filter(&FSink, FF.avfilter_get_by_name("abuffersink"), "out",
                                          nullptr, nullptr, FGraph.get()),
          "Cannot create the audio filter sink");

    TFilterInOutPtr outputs(FF.avfilter_inout_alloc());
    TFilterInOutPtr inputs(FF.avfilter_inout_alloc());
    if (!outputs || !inputs) throw FFmpegException("Cannot allocate the audio filter links");
    // The names are seen from outside the chain: the source's output feeds the chain's open input,
    // which the parser calls "in" when it has no label. They are duplicated because freeing a list
    // also frees its names.
    outputs->name = FF.av_strdup("in");
    outputs->filter_ctx = FSource;
    inputs->name = FF.av_strdup("out");
    inputs->filter_ctx = FSink;
    // The parse call takes the lists and leaves in them what it did not link.
    AVFilterInOut* in = inputs.release();
    AVFilterInOut* out = outputs.release();
    const int parsed =
        FF.avfilter_graph_parse_ptr(FGraph.get(), FChain.c_str(), &in, &out, nullptr);
    inputs.reset(in);
    outputs.reset(out);
    // Checked only after both lists are owned again, so that a parse error does not leak them.
    Check(parsed, "Cannot parse the audio filters \"" + FChain + "\"");
    Check(FF.avfilter_graph_config(FGraph.get(), nullptr),
          "Cannot configure the audio filters \"" + FChain + "\"");
}

void TAudioFilterGraph::Send(AVFrame* frame) {
    // Ending before any frame was sent has no source to notify and only sets the flag; a repeated
    // end is not passed on.
    if (frame == nullptr) {
        if (FSource != nullptr && !FEnded)
            Check(FF.av_buffersrc_add_frame_flags(FSource, nullptr, 0),
                  "Cannot end the audio filters");
        FEnded = true;
        return;
    }
    // Must come before Build, which describes this layout to the source.
    NameLayout(*frame);
    if (!FGraph) Build(*frame);
    // With KEEP_REF the source takes its own reference and the caller's frame stays valid.
    Check(FF.av_buffersrc_add_frame_flags(FSource, frame, AV_BUFFERSRC_FLAG_KEEP_REF),
          "Cannot filter the audio");
}

bool TAudioFilterGraph::Receive(AVFrame* out) {
    // There is no sink until the first frame has built the graph.
    if (FSink == nullptr) return false;
    FF.av_frame_unref(out);
    // Needing more input, the end of the stream and an error all come back as false.
    return FF.av_buffersink_get_frame(FSink, out) >= 0;
}

} // namespace lumavid
