// The video output path: frame-rate sync by dropping and duplicating, crop, scale and pad, the
// encoder, the post hooks and the per-frame statistics.

#include "engine/converter/FFmpeg.h"
#include "engine/runtime/FFUtils.h"
#include "engine/runtime/FFmpegException.h"
#include "engine/runtime/FFmpegLogger.h"
#include "engine/transcode/Transcode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace lumavid {

namespace {

// Seconds an output may run past the end of its input before the input's timestamps count as
// wrong.
constexpr double kInputEndTolerance = 1.0;

double Q2D(AVRational q) {
    return q.den != 0 ? double(q.num) / double(q.den) : 0.0;
}

// Moves the plane pointers of a picture to the pixel (x, y); false for formats whose pixels
// cannot be addressed that way.
bool OffsetPicture(AVFrame* picture, int x, int y) {
    const AVPixFmtDescriptor* desc =
        FF.av_pix_fmt_desc_get(static_cast<AVPixelFormat>(picture->format));
    if (desc == nullptr || (desc->flags & (AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_HWACCEL)))
        return false;
    int step[4] = {};
    for (int c = 0; c < desc->nb_components; ++c)
        step[desc->comp[c].plane] = std::max(step[desc->comp[c].plane], desc->comp[c].step);
    for (int p = 0; p < 4 && picture->data[p] != nullptr; ++p) {
        if (p == 1 && (desc->flags & AV_PIX_FMT_FLAG_PAL))
            break; // the palette is not a plane of pixels
        const bool chroma = (p == 1 || p == 2) && !(desc->flags & AV_PIX_FMT_FLAG_RGB);
        const int px = chroma ? x >> desc->log2_chroma_w : x;
        const int py = chroma ? y >> desc->log2_chroma_h : y;
        picture->data[p] +=
            std::ptrdiff_t(py) * picture->linesize[p] + std::ptrdiff_t(px) * step[p];
    }
    return true;
}

// Fills a picture with the pad colour (Y, U, V for 8-bit planar YUV; black otherwise).
void FillPicture(AVFrame* picture, const std::array<uint8_t, 3>& color) {
    const AVPixFmtDescriptor* desc =
        FF.av_pix_fmt_desc_get(static_cast<AVPixelFormat>(picture->format));
    const bool planarYuv = desc != nullptr && (desc->flags & AV_PIX_FMT_FLAG_PLANAR) &&
                           !(desc->flags & AV_PIX_FMT_FLAG_RGB) && desc->comp[0].depth == 8;
    for (int p = 0; p < 4 && picture->data[p] != nullptr; ++p) {
        const bool chroma = p == 1 || p == 2;
        const int rows =
            chroma && desc ? -((-picture->height) >> desc->log2_chroma_h) : picture->height;
        const uint8_t value = planarYuv && p < 3 ? color[static_cast<size_t>(p)] : 0;
        for (int y = 0; y < rows; ++y)
            std::memset(picture->data[p] + std::ptrdiff_t(y) * picture->linesize[p], value,
                        static_cast<size_t>(picture->linesize[p]));
    }
}

} // namespace

// Where the input file of a stream ends on the output's clock (seconds), as its container tells
// from its timestamps or headers; infinity when it does not tell, or only guesses from the bit
// rate. The corrections of timestamp discontinuities do not move it: a single damaged timestamp
// taken for one would otherwise carry the end along with the whole timeline.
double TTranscode::InputEnd(const TAVInputStream& ist) const {
    const size_t file = static_cast<size_t>(ist.file_index);
    const AVFormatContext* ic = C.Finput_files[file].ctx.get();
    if (ic->duration == AV_NOPTS_VALUE || ic->duration <= 0 ||
        ic->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE)
        return std::numeric_limits<double>::infinity();
    const int64_t start = ic->start_time != AV_NOPTS_VALUE ? ic->start_time : 0;
    const int64_t offset = C.Finput_files[file].ts_offset - Finput_files[file].discontinuity_shift;
    return double(start + ic->duration + offset - S.Fstart_time) / AV_TIME_BASE;
}

// Frames to emit for the picture now due: 0 drops it, more than 1 duplicates it. A distance
// between the input clock and the output of more than kMaxSyncGap seconds is no drift but a jump
// of the input's timestamps (a splice, a damaged time): the output resyncs to it, carrying on
// with the next frame, instead of filling or dropping the distance.
int TTranscode::VideoFramesToEmit(TAVOutputStream& ost) {
    const double syncIpts = double(ost.sync_ist->pts - S.Fstart_time) / AV_TIME_BASE;
    const double tb = Q2D(ost.enc->time_base);
    int nb = 1;
    if (S.Fvideo_sync_method == 0) {
        ost.sync_opts = std::llrint(syncIpts / tb);
        return nb;
    }
    const bool variable =
        S.Fvideo_sync_method == 2 ||
        (S.Fvideo_sync_method < 0 && (ost.oc->oformat->flags & AVFMT_VARIABLE_FPS));
    double target = syncIpts / tb - ost.sync_shift; // the output position the input asks for
    const double gap = (target - double(ost.sync_opts)) * tb;
    // An output of variable rate follows a jump forward at no cost: it keeps it.
    if (std::fabs(gap) > kMaxSyncGap && (!variable || gap < 0)) {
        if (S.Fverbose >= 0)
            GlobalLogger().Log(&C, llVerbose, "video timestamp discontinuity %.3f s, resynced",
                               gap);
        ost.sync_shift += target - double(ost.sync_opts);
        target = double(ost.sync_opts);
    }
    // Past the input's end the timestamps are wrong (they run ahead of the pictures): the
    // picture carries on from the output's position, the stream re-timed from its rate.
    const double inputEnd = InputEnd(*ost.sync_ist);
    if (target * tb > inputEnd + kInputEndTolerance && target > double(ost.sync_opts)) {
        ost.sync_shift += target - double(ost.sync_opts);
        target = double(ost.sync_opts);
    }
    const double vdelta = target - double(ost.sync_opts);
    if (vdelta < -1.1)
        nb = 0;
    else if (variable) {
        if (vdelta <= -0.6)
            nb = 0;
        else if (vdelta > 0.6)
            ost.sync_opts = std::llrint(target);
    } else if (vdelta > 1.1) {
        nb = static_cast<int>(std::lrint(vdelta));
    }
    if (nb == 0) {
        ++S.Fnb_frames_drop;
        FShowDupOrDrop = true;
        if (S.Fverbose > 2) GlobalLogger().Log(&C, llVerbose, "*** drop!");
    } else if (nb > 1) {
        S.Fnb_frames_dup += nb - 1;
        FShowDupOrDrop = true;
        if (S.Fverbose > 2) GlobalLogger().Log(&C, llVerbose, "*** %d dup!", nb - 1);
    }
    return nb;
}

// A new input size keeps the crop bands proportional and rebuilds the scaler; an unscaled
// stream cannot follow and ends the run.
void TTranscode::CheckSizeChange(TAVOutputStream& ost, TAVInputStream& ist, const AVFrame* in) {
    const auto format = static_cast<AVPixelFormat>(in->format);
    if (in->height - ost.topBand - ost.bottomBand == ost.resample_height &&
        in->width - ost.leftBand - ost.rightBand == ost.resample_width &&
        format == ost.resample_pix_fmt)
        return;
    const char* name = FF.av_get_pix_fmt_name(format);
    GlobalLogger().Log(&C, llQuiet, "Input Stream #%d.%d frame size changed to %dx%d, %s",
                       ist.file_index, ist.index, in->width, in->height, name ? name : "none");
    if (!ost.video_resample)
        throw FFmpegException(FormatStr("Input Stream #%d.%d frame size changed to %dx%d, %s",
                                        ist.file_index, ist.index, in->width, in->height,
                                        name ? name : "none"));
    const auto proportional = [](int size, int band, int original) {
        return original > 0 ? (size * band / original) & ~1 : band;
    };
    ost.topBand = proportional(in->height, ost.original_topBand, ost.original_height);
    ost.bottomBand = proportional(in->height, ost.original_bottomBand, ost.original_height);
    ost.leftBand = proportional(in->width, ost.original_leftBand, ost.original_width);
    ost.rightBand = proportional(in->width, ost.original_rightBand, ost.original_width);
    ost.resample_height = in->height - ost.topBand - ost.bottomBand;
    ost.resample_width = in->width - ost.leftBand - ost.rightBand;
    ost.resample_pix_fmt = format;
    BuildScaler(ost, ost.resample_width, ost.resample_height, format);
}

// The picture to encode: the input, cropped (a view), scaled and padded into pict_tmp as the
// stream needs. Null when the picture is skipped.
AVFrame* TTranscode::FormatPicture(TAVOutputStream& ost, TAVInputStream& ist, AVFrame* in,
                                   TFramePtr& view) {
    const bool filters = ist.input_video_filter != nullptr;
    if (!filters) CheckSizeChange(ost, ist, in);
    AVFrame* formatted = in;
    if (!filters && ost.video_crop) {
        view.reset(FF.av_frame_alloc());
        if (!view || FF.av_frame_ref(view.get(), in) < 0 ||
            !OffsetPicture(view.get(), ost.leftBand, ost.topBand)) {
            if (S.Fexit_on_error) throw FFmpegException("error cropping picture");
            GlobalLogger().Log(&C, llError, "error cropping picture");
            return nullptr;
        }
        view->width = in->width - ost.leftBand - ost.rightBand;
        view->height = in->height - ost.topBand - ost.bottomBand;
        formatted = view.get();
    }
    const bool scale = !filters && ost.video_resample;
    if (!scale && !ost.video_pad) return formatted;

    AVFrame* out = ost.pict_tmp.get();
    if (FF.av_frame_make_writable(out) < 0)
        throw FFmpegException("Cannot allocate temp picture, check pix fmt");
    TFramePtr inner(FF.av_frame_alloc());
    if (!inner || FF.av_frame_ref(inner.get(), out) < 0)
        throw FFmpegException("Cannot allocate temp picture, check pix fmt");
    if (ost.video_pad) {
        FillPicture(out, S.Fpadcolor);
        if (!OffsetPicture(inner.get(), ost.padleft, ost.padtop)) {
            if (S.Fexit_on_error) throw FFmpegException("error padding picture");
            GlobalLogger().Log(&C, llError, "error padding picture");
            return nullptr;
        }
    }
    const int width = out->width - ost.padleft - ost.padright;
    const int height = out->height - ost.padtop - ost.padbottom;
    if (scale) {
        FF.sws_scale(ost.img_resample_ctx.get(), formatted->data, formatted->linesize, 0,
                     ost.resample_height, inner->data, inner->linesize);
    } else {
        FF.av_image_copy(inner->data, inner->linesize, const_cast<const uint8_t**>(formatted->data),
                         formatted->linesize, static_cast<AVPixelFormat>(out->format),
                         std::min(width, formatted->width), std::min(height, formatted->height));
    }
    FF.av_frame_copy_props(out, in);
    return out;
}

int TTranscode::EncodeVideoFrame(TAVOutputStream& ost, TAVInputStream& ist, AVFrame* in) {
    int nb = VideoFramesToEmit(ost);
    nb = std::min(nb, S.Fmax_frames[fkVideo] - ost.frame_number);
    if (nb <= 0) return 0;
    TFramePtr view;
    AVFrame* picture = FormatPicture(ost, ist, in, view);
    if (picture == nullptr) return 0;
    AVCodecContext* enc = ost.enc;
    int written = 0;
    for (int i = 0; i < nb; ++i) {
        if (i > 0) { // a duplicate: the loop's own checks wait until the picture is served
            if (C.FEvents.PauseGate) C.FEvents.PauseGate();
            if (Broken() || PastLimits(ost)) break;
        }
        TFramePtr frame(FF.av_frame_clone(picture));
        if (!frame) throw FFmpegException("Video encoding failed");
        frame->interlaced_frame = in->interlaced_frame;
        if (enc->flags & (AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME))
            frame->top_field_first =
                S.Ftop_field_first == -1 ? in->top_field_first : S.Ftop_field_first;
        frame->quality =
            S.Fsame_quality ? static_cast<int>(std::lrint(ist.quality)) : enc->global_quality;
        frame->pict_type = AV_PICTURE_TYPE_NONE;
        frame->pts = ost.sync_opts;
        written += EncodeAndWrite(ost, frame.get());
        if (C.FPostHooks != 0)
            RunPostHooks(frame.get(), FF.av_rescale_q(ost.sync_opts, enc->time_base,
                                                      AVRational{1, AV_TIME_BASE}));
        ++ost.sync_opts;
        ++ost.frame_number;
    }
    return written;
}

void TTranscode::WriteVideoStats(TAVOutputStream& ost, int frameSize) {
    if (!FVstatsFile) {
        FVstatsFile.reset(std::fopen(S.Fvstats_filename->c_str(), "w"));
        if (!FVstatsFile) throw FFmpegException("fopen fail: " + *S.Fvstats_filename);
    }
    std::FILE* f = FVstatsFile.get();
    const AVCodecContext* enc = ost.enc;
    std::fprintf(f, "frame= %5d q= %2.1f ", ost.frame_number, ost.quality / FF_QP2LAMBDA);
    if (enc->flags & AV_CODEC_FLAG_PSNR)
        std::fprintf(f, "PSNR= %6.2f ",
                     -10.0 * std::log10(double(ost.last_error[0]) /
                                        (double(enc->width) * enc->height * 255.0 * 255.0)));
    std::fprintf(f, "f_size= %6d ", frameSize);
    const double tb = Q2D(enc->time_base);
    const double t = std::max(double(ost.sync_opts) * tb, 0.01);
    std::fprintf(f, "s_size= %8.0fkB time= %0.3f br= %7.1fkbits/s avg_br= %7.1fkbits/s ",
                 S.Fvideo_size / 1024.0, t, frameSize * 8 / tb / 1000,
                 double(S.Fvideo_size) * 8 / t / 1000);
    std::fprintf(f, "type= %c\n", ost.pict_type);
}

} // namespace lumavid
