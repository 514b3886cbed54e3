// The filter graph of a video stream: source, crop, scale, the task's filter chain between the
// labels "in" and "out", and a sink that delivers the encoder's pixel format.

#include "engine/transcode/VideoFilters.h"

#include "engine/runtime/FFUtils.h"
#include "engine/converter/FFmpeg.h"
#include "engine/transcode/Transcode.h"

#include <cctype>

namespace lumavid {

namespace {

// True only for an optional sign followed by at least one digit and nothing else: "90" and "-90"
// pass, while "", "+", "1.5" and "90*PI/180" do not.
bool IsInteger(const std::string& text) {
    size_t i = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (i >= text.size()) return false;
    for (; i < text.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

// Creates a filter in the graph and links the previous last filter to it.
int AddFilter(AVFilterGraph* graph, AVFilterContext*& last, const char* kind, const char* name,
              const std::string& args) {
    AVFilterContext* filter = nullptr;
    int ret = FF.avfilter_graph_create_filter(&filter, FF.avfilter_get_by_name(kind), name,
                                              args.c_str(), nullptr, graph);
    // Links first output pad to first input pad. The caller's last moves on only after both steps
    // succeed, so successive calls build a chain in call order. The graph owns the new filter even
    // when linking fails.
    if (ret >= 0) ret = FF.avfilter_link(last, 0, filter, 0);
    if (ret >= 0) last = filter;
    return ret;
}

} // namespace

// Splits the chain at commas and rejoins it, changing only items that are exactly rotate= plus an
// integer: "hflip,rotate=90" becomes "hflip,rotate=90*PI/180". An angle given as an expression, or
// followed by further options, passes through unchanged.
std::string TranslateFilterChain(const std::string& chain) {
    std::string result;
    size_t start = 0;
    // With <= a trailing comma still yields its empty last item, so "hflip," comes back as
    // "hflip,". After the last item start is size + 1, which ends the loop.
    while (start <= chain.size()) {
        size_t end = chain.find(',', start);
        if (end == std::string::npos) end = chain.size();
        std::string item = chain.substr(start, end - start);
        const std::string rotate = "rotate=";
        if (item.compare(0, rotate.size(), rotate) == 0 && IsInteger(item.substr(rotate.size())))
            item += "*PI/180"; // degrees as this generation's rotate filter takes them: radians
        if (!result.empty() || start > 0) result += ',';
        result += item;
        start = end + 1;
    }
    return result;
}

// Returns 0 or a negative error code. The encoder's size and pixel format must already be set, as
// they decide the scaling and the sink's format.
int TTranscode::ConfigureFilters(TAVInputStream& ist, TAVOutputStream& ost) {
    ist.filter_graph.reset(FF.avfilter_graph_alloc());
    AVFilterGraph* graph = ist.filter_graph.get();
    if (graph == nullptr) return -1;
    const AVCodecContext* dec = ist.dec;
    AVCodecContext* enc = ost.enc;
    // A numerator of 0 means the aspect ratio is unknown; square pixels stand in for it.
    const AVRational sar =
        dec->sample_aspect_ratio.num > 0 ? dec->sample_aspect_ratio : AVRational{1, 1};
    // The time base is 1/AV_TIME_BASE, so frames pushed into the source need timestamps in
    // microseconds.
    const std::string sourceArgs =
        FormatStr("video_size=%dx%d:pix_fmt=%d:time_base=1/%d:pixel_aspect=%d/%d", dec->width,
                  dec->height, dec->pix_fmt, AV_TIME_BASE, sar.num, sar.den);
    AVFilterContext* source = nullptr;
    AVFilterContext* sink = nullptr;
    int ret = FF.avfilter_graph_create_filter(&source, FF.avfilter_get_by_name("buffer"), "src",
                                              sourceArgs.c_str(), nullptr, graph);
    if (ret >= 0)
        ret = FF.avfilter_graph_create_filter(&sink, FF.avfilter_get_by_name("buffersink"), "out",
                                              nullptr, nullptr, graph);
    // The option is a binary list, here with a single entry. It has to be set before the graph is
    // configured, when formats are negotiated.
    if (ret >= 0)
        ret = FF.av_opt_set_bin(sink, "pix_fmts", reinterpret_cast<const uint8_t*>(&enc->pix_fmt),
                                sizeof enc->pix_fmt, AV_OPT_SEARCH_CHILDREN);
    if (ret < 0) return ret;

    S.Fsws_flags = C.FOptions.ScalerFlags(S.Fsws_flags);
    const std::string swsFlags = FormatStr("flags=%u", S.Fsws_flags);
    // Padding is not part of the graph, so the picture is scaled to the encoder's size less the
    // pads: 1280x720 with 60 lines above and below gives 1280x600.
    const int innerWidth = enc->width - ost.padleft - ost.padright;
    const int innerHeight = enc->height - ost.padtop - ost.padbottom;
    AVFilterContext* last = source;
    if (ost.video_crop)
        ret = AddFilter(graph, last, "crop", "crop",
                        FormatStr("w=%d:h=%d:x=%d:y=%d", dec->width - ost.leftBand - ost.rightBand,
                                  dec->height - ost.topBand - ost.bottomBand, ost.leftBand,
                                  ost.topBand));
    // Scaling is skipped when the cropped picture plus pads already fills the encoder's size: 1080
    // lines less two bands of 140 plus two pads of 140 is 1080 again.
    if (ret >= 0 &&
        (dec->width + ost.padleft + ost.padright - ost.leftBand - ost.rightBand != enc->width ||
         dec->height + ost.padtop + ost.padbottom - ost.topBand - ost.bottomBand != enc->height))
        ret = AddFilter(graph, last, "scale", "scale",
                        FormatStr("w=%d:h=%d:%s", innerWidth, innerHeight, swsFlags.c_str()));
    if (ret < 0) return ret;

    if (!S.Fvfilters.empty()) {
        // The names are seen from the existing graph: its open output feeds the chain's "in", and
        // the chain's "out" feeds the sink's open input.
        TFilterInOutPtr outputs(FF.avfilter_inout_alloc());
        TFilterInOutPtr inputs(FF.avfilter_inout_alloc());
        if (!outputs || !inputs) return AVERROR(ENOMEM);
        outputs->name = FF.av_strdup("in");
        outputs->filter_ctx = last;
        inputs->name = FF.av_strdup("out");
        inputs->filter_ctx = sink;
        if (outputs->name == nullptr || inputs->name == nullptr) return AVERROR(ENOMEM);
        // The parse call takes the lists and leaves in them what it did not link.
        AVFilterInOut* in = inputs.release();
        AVFilterInOut* out = outputs.release();
        ret = FF.avfilter_graph_parse_ptr(graph, TranslateFilterChain(S.Fvfilters).c_str(), &in,
                                          &out, nullptr);
        // Taking the lists back frees whatever remains in them, whether parsing succeeded or
        // failed.
        inputs.reset(in);
        outputs.reset(out);
    } else {
        ret = FF.avfilter_link(last, 0, sink, 0);
    }
    if (ret >= 0) {
        // Must precede configuration, which may insert scalers of its own for format conversion
        // and gives them these flags. The graph frees the string, hence the duplicate.
        graph->scale_sws_opts = FF.av_strdup(swsFlags.c_str());
        ret = FF.avfilter_graph_config(graph, nullptr);
    }
    if (ret < 0) {
        C.FLastErrMsg = AVErrorText(ret);
        return ret;
    }
    // The task's chain may change the picture size, which is known only after configuration. A
    // transpose turns 1280x720 into 720x1280, and the pads are then added back.
    enc->width = FF.av_buffersink_get_w(sink) + ost.padleft + ost.padright;
    enc->height = FF.av_buffersink_get_h(sink) + ost.padtop + ost.padbottom;
    ist.input_video_filter = source;
    ist.out_video_filter = sink;
    return 0;
}

} // namespace lumavid
