// Subtitles: the subtitle thread decodes them into the four-slot queue; the display thread keeps
// the current and the next one, retires them as the pictures pass, blends bitmap subtitles into
// the picture and hands text subtitles over as lines.

#include "preview/pipeline/Playback.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace lumavid {

namespace {

// The text of an ASS event line ("ReadOrder,Layer,Style,Name,MarginL,MarginR,MarginV,Effect,
// Text"): override blocks removed, "\N" and "\n" as line breaks.
std::vector<std::string> AssLines(const char* ass) {
    // The text is the ninth field, so exactly eight commas are skipped and later ones stay in the
    // dialogue.
    std::string s(ass);
    std::size_t pos = 0;
    for (int commas = 0; commas < 8 && pos != std::string::npos; ++commas) {
        pos = s.find(',', pos);
        if (pos != std::string::npos) ++pos;
    }
    // With fewer than eight commas the whole string is taken as text.
    if (pos == std::string::npos) pos = 0;
    // One line exists from the start, so lines.back() is valid and even an empty text yields one
    // empty line.
    std::vector<std::string> lines(1);
    bool inBlock = false;
    for (std::size_t i = pos; i < s.size(); ++i) {
        const char c = s[i];
        // Inside a block everything up to the closing brace is dropped, a "\N" included.
        if (inBlock) {
            inBlock = c != '}';
        } else if (c == '{') {
            inBlock = true;
        } else if (c == '\\' && i + 1 < s.size() && (s[i + 1] == 'N' || s[i + 1] == 'n')) {
            lines.emplace_back();
            ++i;
        } else if (c != '\r' && c != '\n') {
            lines.back() += c;
        }
    }
    return lines;
}

// Expands palette indices into four bytes a pixel. The caller must have checked that the size is
// positive and both planes are present.
TSubtitleImage BitmapImage(const AVSubtitleRect& r) {
    TSubtitleImage img{r.x, r.y, r.w, r.h, {}};
    img.BGRA.resize(std::size_t(r.w) * r.h * 4);
    const auto* palette = reinterpret_cast<const std::uint32_t*>(r.data[1]);
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x) {
            // Rows are linesize[0] bytes apart, which may exceed the width, while the output is
            // packed. A palette entry 0x80FF0000 is stored as 00 00 FF 80: blue, green, red,
            // alpha.
            const std::uint32_t argb = palette[r.data[0][y * r.linesize[0] + x]];
            std::uint8_t* p = &img.BGRA[(std::size_t(y) * r.w + x) * 4];
            p[0] = argb & 0xFF;
            p[1] = (argb >> 8) & 0xFF;
            p[2] = (argb >> 16) & 0xFF;
            p[3] = argb >> 24;
        }
    return img;
}

// Image coordinates are in video pixels; sx and sy convert them to bitmap pixels, and the target
// is clipped to the bitmap. With sx 0.5, X 100 and Width 200 cover columns 50 to 149.
void Blend(TBitmap& bitmap, const TSubtitleImage& img, double sx, double sy) {
    const int x0 = std::max(int(std::lround(img.X * sx)), 0);
    const int y0 = std::max(int(std::lround(img.Y * sy)), 0);
    const int x1 = std::min(int(std::lround((img.X + img.Width) * sx)), bitmap.Width());
    const int y1 = std::min(int(std::lround((img.Y + img.Height) * sy)), bitmap.Height());
    for (int y = y0; y < y1; ++y) {
        // Nearest source row, sampled at the pixel centre; the clamp catches rounding that would
        // step just outside the image.
        const int srcY = std::clamp(int((y + 0.5) / sy) - img.Y, 0, img.Height - 1);
        std::uint8_t* row = bitmap.Row(y);
        for (int x = x0; x < x1; ++x) {
            const int srcX = std::clamp(int((x + 0.5) / sx) - img.X, 0, img.Width - 1);
            const std::uint8_t* p = &img.BGRA[(std::size_t(srcY) * img.Width + srcX) * 4];
            const int a = p[3];
            // Plain alpha mix per channel: 200 at alpha 128 over 100 gives 150. Alpha 0 leaves the
            // picture untouched.
            for (int k = 0; k < 3 && a > 0; ++k)
                row[x * 3 + k] = std::uint8_t((p[k] * a + row[x * 3 + k] * (255 - a)) / 255);
        }
    }
}

} // namespace

void TPlayback::SubtitleLoop() {
    AVCodecContext* codec = FSubtitle.Codec.get();
    const double timeBase = av_q2d(FSubtitle.Stream->time_base);
    while (!FAbort) {
        while (FPaused && !FAbort)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        TQueuedPacket item;
        // The thread ends here as soon as the blocking Get returns anything other than an item.
        if (FSubtitle.Queue.Get(item, true) != TQueueGet::Item) return;
        if (item.Flush) {
            FF.avcodec_flush_buffers(codec);
            continue;
        }
        AVSubtitle sub{};
        int got = 0;
        if (FF.avcodec_decode_subtitle2(codec, &sub, &got, item.Packet.get()) < 0 || !got) continue;
        const AVPacket& p = *item.Packet;
        // The packet time counts in stream units, the decoder's in AV_TIME_BASE units; both become
        // seconds, and 0 is used when neither is known.
        const double pts = p.pts != AV_NOPTS_VALUE     ? double(p.pts) * timeBase
                           : sub.pts != AV_NOPTS_VALUE ? double(sub.pts) / AV_TIME_BASE
                                                       : 0;
        QueueSubtitle(sub, pts, item.Serial);
        // QueueSubtitle has copied pixels and text by now, so the decoder's rectangles can go.
        FF.avsubtitle_free(&sub);
    }
}

void TPlayback::QueueSubtitle(const AVSubtitle& sub, double pts, int serial) {
    TQueuedSubtitle s;
    s.Serial = serial;
    // Display times are milliseconds relative to pts: pts 10 with 500 and 3000 shows from 10.5 to
    // 13 s. Without a usable end the subtitle lasts until the next one starts.
    s.Start = pts + sub.start_display_time / 1000.0;
    s.End = sub.end_display_time > 0 && sub.end_display_time != UINT32_MAX
                ? pts + sub.end_display_time / 1000.0
                : std::numeric_limits<double>::infinity();
    for (unsigned i = 0; i < sub.num_rects; ++i) {
        const AVSubtitleRect& r = *sub.rects[i];
        if (r.type == SUBTITLE_BITMAP && r.w > 0 && r.h > 0 && r.data[0] && r.data[1])
            s.Images.push_back(BitmapImage(r));
        else if (r.type == SUBTITLE_ASS && r.ass)
            for (std::string& line : AssLines(r.ass))
                s.Lines.push_back(std::move(line));
        else if (r.type == SUBTITLE_TEXT && r.text)
            s.Lines.emplace_back(r.text);
    }
    // Queued even with no images or lines: such an empty entry clears the subtitle before it once
    // its start is reached.
    FSubtitles.Put(std::move(s));
}

// Takes decoded subtitles as they are needed and retires the current one once the picture time
// passed its end or the next one has started.
void TPlayback::UpdateSubtitles(double pts) {
    for (;;) {
        // Fills the current place first, then the next one, without blocking. Entries from before
        // a seek carry an old serial and are dropped.
        while (!FSubNext) {
            TQueuedSubtitle s;
            if (FSubtitles.Get(s, false) != TQueueGet::Item) break;
            if (s.Serial != FSerial) continue;
            (FSubCurrent ? FSubNext : FSubCurrent) = std::move(s);
        }
        if (!FSubCurrent) return;
        if (pts <= FSubCurrent->End && !(FSubNext && pts >= FSubNext->Start)) return;
        // The reset is needed because a moved-from optional still counts as filled, which would
        // stop the loop from fetching another. Looping again skips several outdated subtitles in
        // one call.
        FSubCurrent = std::move(FSubNext);
        FSubNext.reset();
    }
}

// Checks only the start, so UpdateSubtitles must have retired ended subtitles for this pts first.
// When nothing is due, lines is left as it was.
void TPlayback::DrawSubtitles(TBitmap& bitmap, const AVFrame& frame, double pts,
                              std::vector<std::string>& lines) {
    if (!FSubCurrent || frame.width <= 0 || frame.height <= 0 || pts < FSubCurrent->Start) return;
    const double sx = double(bitmap.Width()) / frame.width;
    const double sy = double(bitmap.Height()) / frame.height;
    for (const TSubtitleImage& img : FSubCurrent->Images)
        Blend(bitmap, img, sx, sy);
    lines = FSubCurrent->Lines;
}

} // namespace lumavid
