#pragma once

// The working tables of one conversion run: input files, input streams and output streams, and
// the registry of opened codecs. All of it lives on the converting thread; the tables are built
// by the set-up and freed when the run ends, normally or by an exception.

#include "engine/loudness/AudioFilterGraph.h"
#include "engine/runtime/AVResources.h"
#include "engine/runtime/EntryPoints.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace lumavid {

struct TFileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using TFilePtr = std::unique_ptr<std::FILE, TFileCloser>;

// Seconds of distance between an input's clock and its output beyond which the distance is a
// jump of the input's timestamps, resynced, rather than drift to fill or drop.
constexpr double kMaxSyncGap = 5.0;

struct TAVInputFile {
    bool eof_reached = false; // reading returned end of file or an error
    int ist_index = 0;        // index of the file's first stream in the input stream table
    int nb_streams = 0;       // stream count when the run started
    // µs the timestamp discontinuities corrected so far have added to the file's offset.
    int64_t discontinuity_shift = 0;
};

struct TAVInputStream {
    int file_index = 0;
    int index = 0;
    AVStream* st = nullptr;
    AVCodecContext* dec = nullptr; // owned by the input file; opened when decoding_needed
    bool discard = true;           // no output stream takes this stream
    bool decoding_needed = false;
    int64_t start = 0;                 // µs of wall clock at the start (rate emulation)
    int64_t next_pts = AV_NOPTS_VALUE; // µs predicted for the next data
    int64_t pts = 0;                   // µs of the data being processed
    bool is_start = true;              // until the first audio sync correction
    bool showed_multi_packet_warning = false;
    bool decoder_flushed = false; // drained at the end of its file in join mode
    float quality = 0;            // quality of the last decoded picture (lambda units)

    // The video filter graph (with filters on): source and sink ends.
    TFilterGraphPtr filter_graph;
    AVFilterContext* input_video_filter = nullptr;
    AVFilterContext* out_video_filter = nullptr;

    // Audio: the loudness gain its decoded frames pass through; null when none applies.
    std::unique_ptr<TAudioFilterGraph> audio_gain;

    TFramePtr frame;    // decoded data being processed
    TFramePtr filtered; // a picture taken from the filter graph
};

struct TAVOutputStream {
    int file_index = 0;
    int index = 0;
    int source_index = 0;
    AVFormatContext* oc = nullptr;
    AVStream* st = nullptr;
    AVCodecContext* enc = nullptr; // owned by the output file's stream set-up
    const AVCodec* encoder = nullptr;
    bool encoding_needed = false;
    int frame_number = 0;        // frames (packets for stream copy) written
    int64_t packets_written = 0; // packets handed to the muxer
    TAVInputStream* sync_ist = nullptr;
    int64_t sync_opts = 0; // output position in encoder time-base units
    // Video: input timestamp jumps taken out of the sync, in encoder time-base units.
    double sync_shift = 0;
    bool show_fps = true;
    // Position of the stream copy output in seconds (end of the last written packet).
    double copy_time = 0;
    float quality = -1;         // quality of the last coded picture (lambda units)
    char pict_type = '?';       // picture type letter of the last coded picture
    int64_t last_error[3] = {}; // squared error of the last coded picture's planes (PSNR)

    // Video: crop, scale, pad.
    bool video_resample = false;
    TFramePtr pict_tmp; // picture of the encoder's size and format, for scaling and padding
    TSwsContextPtr img_resample_ctx;
    int resample_height = 0, resample_width = 0;
    AVPixelFormat resample_pix_fmt = AV_PIX_FMT_NONE;
    int original_height = 0, original_width = 0;
    bool video_crop = false;
    int topBand = 0, bottomBand = 0, leftBand = 0, rightBand = 0;
    int original_topBand = 0, original_bottomBand = 0, original_leftBand = 0,
        original_rightBand = 0;
    bool video_pad = false;
    int padtop = 0, padbottom = 0, padleft = 0, padright = 0;

    // Audio: conversion to the encoder's format, rate and channels, and framing.
    bool audio_resample = false;
    TSwrContextPtr resample;
    // The input layout the resampler was made for.
    AVSampleFormat resample_in_fmt = AV_SAMPLE_FMT_NONE;
    int resample_in_rate = 0;
    AVChannelLayout resample_in_layout{};
    TAudioFifoPtr fifo;
    TFramePtr audio_frame;      // converted samples, then one encoder frame
    int64_t audio_next_pts = 0; // samples sent to the encoder: the next frame's pts
    // Without sync correction: how far (samples) the output may run ahead of the input clock,
    // taken from the first audio.
    bool audio_clock_set = false;
    double audio_clock_base = 0;

    TFilePtr logfile;                 // pass-1 statistics
    std::string last_stats;           // the statistics written to it last
    std::vector<TBSFContextPtr> bsfs; // bitstream filters in chain order

    TAVOutputStream() = default;
    TAVOutputStream(const TAVOutputStream&) = delete;
    TAVOutputStream& operator=(const TAVOutputStream&) = delete;
    ~TAVOutputStream() {
        if (FF.av_channel_layout_uninit) FF.av_channel_layout_uninit(&resample_in_layout);
    }
};

// The codecs a run opened and has not closed yet. Opening and closing hold the codec lock; a run
// that ends by an exception leaves its codecs here for CloseAll.
class TCodecRegistry {
public:
    // Opens ctx with codec under the codec lock and registers it; the library's result.
    int Open(AVCodecContext* ctx, const AVCodec* codec);
    // Closes a registered codec under the codec lock; nothing for an unregistered one.
    void Close(AVCodecContext* ctx);
    void CloseAll();
    bool Contains(const AVCodecContext* ctx) const;
    bool Empty() const { return FOpen.empty(); }

private:
    std::vector<AVCodecContext*> FOpen; // in opening order
};

} // namespace lumavid
