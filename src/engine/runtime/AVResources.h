#pragma once

// Owning pointers for the media libraries' objects. Each deleter calls the matching free function
// through the loader's table FF, so the owning library must still be bound when the pointer is
// reset (unique_ptr never calls a deleter for null).

#include "engine/runtime/EntryPoints.h"

#include <memory>
#include <string>

namespace lumavid {

struct TInputFormatContextDeleter {
    void operator()(AVFormatContext* p) const { FF.avformat_close_input(&p); }
};
// An opened input (avformat_open_input). A custom pb (AVFMT_FLAG_CUSTOM_IO) stays with its owner
// and must outlive this context.
using TInputFormatContextPtr = std::unique_ptr<AVFormatContext, TInputFormatContextDeleter>;

struct TOutputFormatContextDeleter {
    void operator()(AVFormatContext* p) const {
        const bool ownsPb = p->oformat != nullptr && !(p->oformat->flags & AVFMT_NOFILE) &&
                            !(p->flags & AVFMT_FLAG_CUSTOM_IO);
        if (ownsPb) FF.avio_closep(&p->pb);
        FF.avformat_free_context(p);
    }
};
// An output (avformat_alloc_output_context2). Its pb is closed here when avio_open made it; a
// custom pb (AVFMT_FLAG_CUSTOM_IO set) stays with its owner and must outlive this context.
using TOutputFormatContextPtr = std::unique_ptr<AVFormatContext, TOutputFormatContextDeleter>;

struct TCodecContextDeleter {
    void operator()(AVCodecContext* p) const { FF.avcodec_free_context(&p); }
};
// Freeing an opened codec context closes the codec: hold the codec lock around the reset.
using TCodecContextPtr = std::unique_ptr<AVCodecContext, TCodecContextDeleter>;

struct TFrameDeleter {
    void operator()(AVFrame* p) const { FF.av_frame_free(&p); }
};
using TFramePtr = std::unique_ptr<AVFrame, TFrameDeleter>;

struct TPacketDeleter {
    void operator()(AVPacket* p) const { FF.av_packet_free(&p); }
};
using TPacketPtr = std::unique_ptr<AVPacket, TPacketDeleter>;

struct TSwsContextDeleter {
    void operator()(SwsContext* p) const { FF.sws_freeContext(p); }
};
using TSwsContextPtr = std::unique_ptr<SwsContext, TSwsContextDeleter>;

struct TSwrContextDeleter {
    void operator()(SwrContext* p) const { FF.swr_free(&p); }
};
using TSwrContextPtr = std::unique_ptr<SwrContext, TSwrContextDeleter>;

struct TFilterGraphDeleter {
    void operator()(AVFilterGraph* p) const { FF.avfilter_graph_free(&p); }
};
using TFilterGraphPtr = std::unique_ptr<AVFilterGraph, TFilterGraphDeleter>;

struct TAudioFifoDeleter {
    void operator()(AVAudioFifo* p) const { FF.av_audio_fifo_free(p); }
};
using TAudioFifoPtr = std::unique_ptr<AVAudioFifo, TAudioFifoDeleter>;

struct TBSFContextDeleter {
    void operator()(AVBSFContext* p) const { FF.av_bsf_free(&p); }
};
using TBSFContextPtr = std::unique_ptr<AVBSFContext, TBSFContextDeleter>;

struct TFilterInOutDeleter {
    void operator()(AVFilterInOut* p) const { FF.avfilter_inout_free(&p); }
};
// A filter in/out list; handed to a parse call by address like a dictionary (below).
using TFilterInOutPtr = std::unique_ptr<AVFilterInOut, TFilterInOutDeleter>;

struct TAVFreeDeleter {
    void operator()(void* p) const { FF.av_free(p); }
};
// A buffer from av_malloc (aligned as the libraries like it).
template <class T> using TAVMemoryPtr = std::unique_ptr<T, TAVFreeDeleter>;
using TAVBufferPtr = TAVMemoryPtr<std::uint8_t>;

struct TDictionaryDeleter {
    void operator()(AVDictionary* p) const { FF.av_dict_free(&p); }
};
// A dictionary handed to an open call by address: pass a raw AVDictionary* taken with release()
// and adopt the (changed) result again with reset().
using TDictionaryPtr = std::unique_ptr<AVDictionary, TDictionaryDeleter>;

// Sets one entry of an owned dictionary, creating the dictionary when there is none.
inline void SetDictionaryEntry(TDictionaryPtr& dict, const char* key, const std::string& value) {
    AVDictionary* raw = dict.release();
    FF.av_dict_set(&raw, key, value.c_str(), 0);
    dict.reset(raw);
}

} // namespace lumavid
