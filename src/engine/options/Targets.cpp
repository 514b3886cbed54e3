// Target presets: the settings of video CD, super video CD, DVD and DV for a television norm.

#include "engine/converter/FFmpeg.h"
#include "engine/runtime/FFmpegException.h"
#include "engine/runtime/FFmpegLogger.h"
#include "base/TextParse.h"

#include <cmath>

namespace lumavid {

namespace {

// The values index NormFrameRates, so the two must keep the same order.
enum TNorm { PAL, NTSC, FILM };

const char* const NormFrameRates[] = {"25", "30000/1001", "24000/1001"};

// Only these three rates settle a norm. For others the returned NTSC means nothing and decided is
// false, so the caller must go on looking. A rate of 23976 gives NTSC, not FILM.
TNorm NormOfRate(int64_t fr, bool& decided) {
    decided = fr == 25000 || fr == 23976 || fr == 29970;
    return fr == 25000 ? PAL : NTSC;
}

// Rounds to thousandths so that fractions compare as integers: 30000/1001 gives 29970 and
// 24000/1001 gives 23976. The callers rule out a zero den.
int64_t MilliRate(int num, int den) {
    return std::llround(double(num) * 1000.0 / double(den));
}

} // namespace

void TCustomFFmpeg::ApplyTargetOption(const std::string& value) {
    const std::string v = TrimText(value);
    // A prefix fixes the norm: pal-dvd applies dvd with norm pal, while plain dvd leaves the norm
    // to be found from the frame rates.
    for (const char* norm : {"pal", "ntsc", "film"}) {
        const std::string prefix = std::string(norm) + "-";
        if (v.compare(0, prefix.size(), prefix) == 0) {
            ApplyTarget(v.substr(prefix.size()), norm, "ntsc");
            return;
        }
    }
    ApplyTarget(v, "auto", "ntsc");
}

void TCustomFFmpeg::ApplyTarget(const std::string& target, const std::string& norm,
                                const std::string& defaultNorm) {
    TNorm n = PAL;
    if (norm == "pal" || norm == "ntsc" || norm == "film") {
        n = norm == "pal" ? PAL : norm == "ntsc" ? NTSC : FILM;
    } else {
        // Without video (an audio-only input) no rate decides; the default norm then does.
        bool decided = false;
        // A frame rate already set is asked first. If it is not a norm rate, such as 50, decided
        // stays false and the input streams are tried.
        if (Fframe_rate.num > 0 && Fframe_rate.den > 0)
            n = NormOfRate(MilliRate(Fframe_rate.num, Fframe_rate.den), decided);
        // The video streams of the opened inputs, in order; the first with a norm rate decides.
        for (size_t i = 0; i < Finput_files.size() && !decided; ++i) {
            const AVFormatContext* ctx = Finput_files[i].ctx.get();
            for (unsigned j = 0; j < ctx->nb_streams && !decided; ++j) {
                const AVStream* st = ctx->streams[j];
                if (st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO || st->r_frame_rate.den == 0)
                    continue;
                n = NormOfRate(MilliRate(st->r_frame_rate.num, st->r_frame_rate.den), decided);
            }
        }
        // Replaces the provisional norm left by a rate that settled nothing.
        if (!decided) n = defaultNorm == "film" ? FILM : defaultNorm == "ntsc" ? NTSC : PAL;
        if (Fverbose > 0)
            GlobalLogger().Log(this, llVerbose, "Assuming %s for target.",
                               n == PAL ? "PAL" : "NTSC");
    }

    // FILM shares the picture sizes and key frame distance of NTSC; its frame rate is what
    // differs.
    const bool pal = n == PAL;
    auto codecs = [&](const char* video, const char* audio) {
        ParseOption("vcodec", video);
        ParseOption("acodec", audio);
    };
    auto picture = [&](const char* palSize, const char* otherSize) {
        ParseOption("s", pal ? palSize : otherSize);
        ParseOption("r", NormFrameRates[n]);
    };
    // An aspect ratio set earlier is kept; 0 means none was set.
    auto assumeAspect = [&](const char* aspect) {
        if (Fframe_aspect_ratio == 0) {
            GlobalLogger().Log(this, llInfo, "Assuming %s for aspect ratio", aspect);
            ParseOption("aspect", aspect);
        }
    };
    // Raises mono to stereo and leaves other channel counts as they are.
    auto twoChannelsFromOne = [&] {
        if (Faudio_channels == 1) Faudio_channels = 2;
    };

    if (target == "vcd") {
        codecs("mpeg1video", "mp2");
        ParseOption("f", "vcd");
        picture("352x288", "352x240");
        // Both distances last about 0.6 seconds: 15 frames at 25 per second, or 18 at 30000/1001.
        SetCodecOption("g", pal ? "15" : "18");
        // Equal average, highest and lowest rates ask for a constant bit rate, unlike the svcd and
        // dvd branches, whose lowest rate is 0.
        SetCodecOption("b", "1150000");
        SetCodecOption("maxrate", "1150000");
        SetCodecOption("minrate", "1150000");
        SetCodecOption("bufsize", "327680");
        SetCodecOption("ab", "224000");
        Faudio_sample_rate = 44100;
        Faudio_channels = 2;
        SetCodecOption("packetsize", "2324");
        SetCodecOption("muxrate", "1411200");
        Fmux_preload = 0.44f; // (36000 + 3 * 1200) / 90000: the initial delay of a VCD player
        assumeAspect("4:3");
    } else if (target == "svcd") {
        codecs("mpeg2video", "mp2");
        ParseOption("f", "svcd");
        picture("480x576", "480x480");
        SetCodecOption("g", pal ? "15" : "18");
        SetCodecOption("b", "2040000");
        SetCodecOption("maxrate", "2516000");
        SetCodecOption("minrate", "0");
        SetCodecOption("bufsize", "1835008");
        // The plus sign adds this flag to those already set instead of replacing them.
        SetCodecOption("flags", "+scan_offset");
        SetCodecOption("ab", "224000");
        Faudio_sample_rate = 44100;
        SetCodecOption("packetsize", "2324");
        twoChannelsFromOne();
        assumeAspect("4:3");
    } else if (target == "dvd") {
        codecs("mpeg2video", "ac3");
        ParseOption("f", "dvd");
        picture("720x576", "720x480");
        SetCodecOption("g", pal ? "15" : "18");
        SetCodecOption("b", "6000000");
        SetCodecOption("maxrate", "9000000");
        SetCodecOption("minrate", "0");
        SetCodecOption("bufsize", "1835008");
        SetCodecOption("packetsize", "2048");
        // The multiplex rate has to hold the peak video and the audio together: 9000000 + 448000 =
        // 9448000, which leaves 632000 for packet overhead.
        SetCodecOption("muxrate", "10080000");
        SetCodecOption("ab", "448000");
        Faudio_sample_rate = 48000;
        twoChannelsFromOne();
        assumeAspect("16:9");
    } else if (target == "dv" || target == "dv50") {
        ParseOption("f", "dv");
        picture("720x576", "720x480");
        // dv50 takes 4:2:2 in every norm, while plain dv takes 4:2:0 for PAL and 4:1:1 otherwise.
        ParseOption("pix_fmt", target == "dv50" ? "yuv422p" : pal ? "yuv420p" : "yuv411p");
        Faudio_sample_rate = 48000;
        Faudio_channels = 2;
    } else {
        // The settings are written only inside the branches above, so an unknown name throws
        // before this call has changed one.
        throw FFmpegException("Unknown target type");
    }
}

} // namespace lumavid
