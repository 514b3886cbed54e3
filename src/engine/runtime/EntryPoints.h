#pragma once

// The process-wide table of library entry points. The program is not linked against the media
// libraries or SDL: their headers give the declarations, the loader (FFmpegLoader) fills this table
// with dlsym when it binds a library, and engine code calls through it, e.g.
//     FF.avcodec_send_packet(ctx, pkt);
// Header inline helpers that call exported functions (av_err2str and the like) must not be used:
// they would link the library. A missing link is a build error by design.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/avstring.h>
#include <libavutil/avutil.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libavutil/parseutils.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
#include <libavutil/time.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
#define SDL_MAIN_HANDLED
#include <SDL.h>
}

#include <cstdarg>
#include <cstdio>

namespace lumavid {

struct TEntryPoints {
#define LUMAVID_ENTRY(library, name) decltype(&::name) name = nullptr;
#include "engine/runtime/EntryPoints.inc"
#undef LUMAVID_ENTRY
};

// Filled by the loader; a slot is null while its library is not bound.
extern TEntryPoints FF;

} // namespace lumavid
