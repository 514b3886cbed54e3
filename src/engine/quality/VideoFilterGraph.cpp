/*
 * Builds an FFmpeg filter graph from a chain text, with one buffer source per picture shape and a
 * single buffersink, then passes frames through it. The constructor creates the filters, joins
 * them to the chain by label and configures the graph, throwing when a call reports a negative
 * code. Afterwards Send feeds a source by its index and Receive pulls the results. The graph owns
 * the filter contexts, so they are kept as plain pointers.
 */
#include "engine/quality/VideoFilterGraph.h"

#include "engine/runtime/FFUtils.h"
#include "engine/runtime/FFmpegException.h"

namespace lumavid {

TPictureShape ShapeOf(const AVFrame& picture) {
    return {picture.width, picture.height, static_cast<AVPixelFormat>(picture.format),
            picture.sample_aspect_ratio};
}

namespace {

void Check(int code, const std::string& step) {
    if (code < 0) throw FFmpegException(step + ": " + AVErrorText(code));
}

} // namespace

TVideoFilterGraph::TVideoFilterGraph(const std::string& chain,
                                     const std::vector<TPictureShape>& sources) {
    FGraph.reset(FF.avfilter_graph_alloc());
    if (!FGraph) throw FFmpegException("Cannot allocate a video filter graph");
    // Each source is an open output of the parsed chain, listed in its own link.
    TFilterInOutPtr outputs;
    // Runs backwards because each link and source is put in front: for two shapes in1 goes first,
    // then in0 before it, so FSources[0] is in0.
    for (int i = int(sources.size()) - 1; i >= 0; --i) {
        const TPictureShape& shape = sources[std::size_t(i)];
        // An unset aspect, such as the default 0/1, is passed as square pixels, 1/1.
        const AVRational aspect =
            shape.SampleAspect.num > 0 ? shape.SampleAspect : AVRational{1, 1};
        const std::string args =
            FormatStr("video_size=%dx%d:pix_fmt=%d:time_base=1/1000000:pixel_aspect=%d/%d",
                      shape.Width, shape.Height, int(shape.Format), aspect.num, aspect.den);
        const std::string name = "in" + std::to_string(i);
        AVFilterContext* source = nullptr;
        Check(FF.avfilter_graph_create_filter(&source, FF.avfilter_get_by_name("buffer"),
                                              name.c_str(), args.c_str(), nullptr, FGraph.get()),
              "Cannot create a video filter source");
        FSources.insert(FSources.begin(), source);
        TFilterInOutPtr link(FF.avfilter_inout_alloc());
        if (!link) throw FFmpegException("Cannot allocate the video filter links");
        link->name = FF.av_strdup(name.c_str());
        link->filter_ctx = source;
        link->next = outputs.release();
        outputs = std::move(link);
    }
    Check(FF.avfilter_graph_create_filter(&FSink, FF.avfilter_get_by_name("buffersink"), "out",
                                          nullptr, nullptr, FGraph.get()),
          "Cannot create the video filter sink");
    TFilterInOutPtr inputs(FF.avfilter_inout_alloc());
    if (!inputs) throw FFmpegException("Cannot allocate the video filter links");
    inputs->name = FF.av_strdup("out");
    inputs->filter_ctx = FSink;
    // The parse call takes the lists and leaves in them what it did not link.
    AVFilterInOut* in = inputs.release();
    // Both lists are released since the call may free or replace their heads; what remains is
    // adopted again before the check, so a throw still frees it.
    AVFilterInOut* out = outputs.release();
    const std::string full = chain + "[out]";
    const int parsed = FF.avfilter_graph_parse_ptr(FGraph.get(), full.c_str(), &in, &out, nullptr);
    inputs.reset(in);
    outputs.reset(out);
    Check(parsed, "Cannot parse the video filters \"" + chain + "\"");
    Check(FF.avfilter_graph_config(FGraph.get(), nullptr),
          "Cannot configure the video filters \"" + chain + "\"");
}

void TVideoFilterGraph::Send(int input, AVFrame* frame) {
    // KEEP_REF leaves the caller's reference in place, so the frame stays usable after sending.
    Check(FF.av_buffersrc_add_frame_flags(FSources.at(std::size_t(input)), frame,
                                          AV_BUFFERSRC_FLAG_KEEP_REF),
          "Cannot filter the pictures");
}

bool TVideoFilterGraph::Receive(AVFrame* out) {
    FF.av_frame_unref(out);
    // A negative code gives false, both when more input is needed and at the end.
    return FF.av_buffersink_get_frame(FSink, out) >= 0;
}

} // namespace lumavid
