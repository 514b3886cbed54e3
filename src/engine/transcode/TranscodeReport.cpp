// The progress figures of a run and its report line.

#include "engine/runtime/FFUtils.h"
#include "engine/converter/FFmpeg.h"
#include "engine/runtime/FFmpegLogger.h"
#include "engine/transcode/Transcode.h"

#include <algorithm>
#include <cmath>

namespace lumavid {

namespace {

// Bytes of an output so far: the size its I/O reports, or its write position.
int64_t OutputSize(const AVFormatContext* oc) {
    // An output without an I/O context counts as zero bytes.
    if (oc->pb == nullptr) return 0;
    const int64_t size = FF.avio_size(oc->pb);
    // avio_size returns a negative code where the output cannot tell its size, such as a pipe; a
    // seek of zero from the current position moves nothing and returns the position itself.
    return size >= 0 ? size : FF.avio_seek(oc->pb, 0, SEEK_CUR);
}

// Takes the squared error as a fraction of its peak and gives decibels: 0.001 becomes 30. An error
// of zero gives infinity.
double Psnr(double error) {
    return -10.0 * std::log10(error);
}

} // namespace

// The video part of the report line for the first shown video output.
std::string TTranscode::ProgressVideoText(TAVOutputStream& ost, bool last, int& frameNumber,
                                          int& fps, float& quality) {
    const double seconds = double(FF.av_gettime() - FTimerStart) / AV_TIME_BASE;
    frameNumber = ost.frame_number;
    // The rate stays 0 during the first second, where the quotient would swing wildly. After that
    // it is rounded: 250 frames in 10.2 s give 24.51, shown as 25.
    fps = seconds > 1 ? static_cast<int>(frameNumber / seconds + 0.5) : 0;
    // The encoder's quality is in lambda units, so it is divided back to the quantiser scale; -1
    // marks a copied stream.
    quality = ost.encoding_needed ? ost.quality / FF_QP2LAMBDA : -1.0f;
    std::string text = FormatStr("frame=%5d fps=%3d q=%3.1f ", frameNumber, fps, quality);
    if (last) text += "L";
    if (S.Fqp_hist) {
        // Counts one sample for each report, not for each frame. The -1 of a copied stream falls
        // outside the range and is not counted.
        const int qp = static_cast<int>(std::lrintf(quality));
        if (qp >= 0 && qp < static_cast<int>(FQpHistogram.size()))
            ++FQpHistogram[static_cast<size_t>(qp)];
        // Each bucket prints as one hex digit on a log scale, so 7 hits show as log2(8) = 3. The
        // histogram must have at least 32 buckets.
        for (size_t j = 0; j < 32; ++j)
            text += FormatStr("%X", static_cast<int>(std::lrint(std::log2(FQpHistogram[j] + 1))));
    }
    const AVCodecContext* enc = ost.enc;
    if (ost.encoding_needed && (enc->flags & AV_CODEC_FLAG_PSNR)) {
        double errorSum = 0, scaleSum = 0;
        text += "PSNR=";
        for (int j = 0; j < 3; ++j) {
            // The encoder's error totals cover the whole run, so the last report multiplies the
            // scale by the frame count; earlier reports use one frame's error against one frame's
            // scale.
            double error = last ? double(enc->error[j]) : double(ost.last_error[j]);
            double scale = double(enc->width) * enc->height * 255.0 * 255.0;
            if (last) scale *= frameNumber;
            // Chroma planes are weighed as a quarter of the luma samples, as in 4:2:0.
            if (j > 0) scale /= 4;
            errorSum += error;
            scaleSum += scale;
            text += FormatStr("%c:%2.2f ", "YUV"[j], Psnr(error / scale));
        }
        // The combined figure comes from the summed errors and scales, not from averaging the
        // three decibel values.
        text += FormatStr("*:%2.2f ", Psnr(errorSum / scaleSum));
    }
    return text;
}

// Builds the line while walking all outputs and takes the smallest positive stream position as the
// duration. The figures then go to the handler or, without one, the line goes to the log.
void TTranscode::ReportProgress(bool last, int fileIndex) {
    const int64_t totalSize = OutputSize(C.Foutput_files[0]->ctx.get());
    std::string line;
    double duration = 1e10;
    bool videoReported = false;
    int frameNumber = -1, fps = -1;
    float quality = -1;
    for (TAVOutputStream& ost : Fost_table) {
        const bool video = ost.enc->codec_type == AVMEDIA_TYPE_VIDEO;
        if (videoReported && video) {
            line += FormatStr("q=%2.1f ", ost.encoding_needed ? ost.quality / FF_QP2LAMBDA : -1.0f);
        } else if (!videoReported && video && ost.show_fps) {
            // Nothing at all is reported until the first shown video output has a frame.
            if (ost.frame_number < 1) return;
            line += ProgressVideoText(ost, last, frameNumber, fps, quality);
            videoReported = true;
        }
        // In join mode every group writes the same stream of the one output: the stream is
        // where its furthest group got.
        double position = OutputTime(ost);
        // Steps through the same stream of each later group: with a group size of 2, index 1
        // visits entries 1, 3, 5 and so on.
        if (C.FJoinMode && FGroupSize > 0)
            for (size_t m = static_cast<size_t>(ost.index); m < Fost_table.size();
                 m += static_cast<size_t>(FGroupSize))
                position = std::max(position, OutputTime(Fost_table[m]));
        // A stream still at zero is passed over, so that it does not hold the duration down.
        if (position > 0 && position < duration) duration = position;
    }
    // Keeps the bitrate division below away from zero.
    if (duration < 0.01) duration = 0.01;

    const bool handler = static_cast<bool>(C.FEvents.OnProgress);
    if (handler || S.Fverbose > 0 || last) {
        // Bytes to kilobits per second: 1,250,000 bytes over 10 s give 1000.
        const double bitrate = double(totalSize) * 8 / duration / 1000;
        line += FormatStr("size=%8.0fkB time=%0.2f bitrate=%6.1fkbits/s", totalSize / 1024.0,
                          duration, bitrate);
        if (S.Fnb_frames_dup != 0 || S.Fnb_frames_drop != 0) {
            line += FormatStr(" dup=%d drop=%d", S.Fnb_frames_dup, S.Fnb_frames_drop);
            // With a handler the line is normally not logged; the first report with duplicated or
            // dropped frames is logged once, and the flag then stays off.
            if (FShowDupOrDrop && S.Fverbose >= 0 && handler) {
                FShowDupOrDrop = false;
                GlobalLogger().Log(&C, llVerbose, line);
            }
        }
        if (handler) {
            TProgressInfo info;
            info.FileIndex = fileIndex;
            info.FrameNumber = frameNumber;
            info.FPS = fps;
            info.Quality = quality;
            info.BitRate = static_cast<float>(bitrate);
            info.CurrentSize = totalSize;
            info.CurrentDuration = static_cast<int64_t>(duration * AV_TIME_BASE);
            info.TotalDuration = C.FTotalOutputDuration;
            C.FEvents.OnProgress(info);
        } else if (S.Fverbose >= 0) {
            GlobalLogger().Log(&C, llVerbose, line);
        }
    }
    if (last && S.Fverbose >= 0) {
        const double sum = double(S.Fvideo_size + S.Faudio_size + S.Fextra_size);
        // Overhead is what the file holds beyond the stream data and headers: 1,050,000 bytes
        // against 1,000,000 give 5%. With no stream data it is reported as 0.
        const double overhead = sum > 0 ? 100.0 * (double(totalSize) - sum) / sum : 0.0;
        GlobalLogger().Log(&C, llVerbose,
                           "video:%1.0fkB audio:%1.0fkB global headers:%1.0fkB muxing overhead "
                           "%f%%\r\n",
                           S.Fvideo_size / 1024.0, S.Faudio_size / 1024.0, S.Fextra_size / 1024.0,
                           overhead);
    }
}

} // namespace lumavid
