#pragma once

// The quality search's trials: samples of an input encoded at a setting of the encoder's
// constant-quality scale, decoded again and compared with their source scaled to the coded size;
// and the same comparison of a whole coded stream with its source.

#include "engine/quality/QualityMetric.h"
#include "engine/quality/QualitySearch.h"
#include "engine/quality/VideoFilterGraph.h"
#include "engine/runtime/StreamDecoder.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace lumavid {

// The decoded pictures of one video stream of an opened input, timed in µs from the stream's
// start; the packets of the other streams are skipped.
class TPictureReader {
public:
    TPictureReader(AVFormatContext* input, int streamIndex, const AVCodec* forced);

    // Moves to the key picture at or before µs from the stream's start.
    void Seek(std::int64_t at);
    // The next picture into out (unreferenced first), its pts in µs from the stream's start;
    // false at the end of the stream.
    bool Next(AVFrame* out);
    TPictureShape Shape() const;

private:
    bool Receive(AVFrame* out);

    AVFormatContext* FInput;
    AVStream* FStream;
    TStreamDecoder FDecoder;
    TPacketPtr FPacket;
    std::int64_t FStart; // the stream's start, in its time base
    bool FDrained = false;
};

// Compares the coded pictures with their source, each picture with the source picture shown at
// its time. Both are timed in µs from the same origin; the source is scaled to the coded size.
class TPictureComparison {
public:
    TPictureComparison(const TQualityMetric& metric, const TPictureShape& coded,
                       const TPictureShape& source);

    void Coded(AVFrame* picture); // null: the end
    void Source(AVFrame* picture);
    const TQualityTally& Tally() const { return FTally; }

private:
    void Drain();

    TVideoFilterGraph FGraph;
    TQualityTally FTally;
    TFramePtr FCompared;
    std::int64_t FLastCoded = INT64_MIN; // the latest coded picture's time as sent
};

// The settings of the real encoder: a trial encoder is made like it, with the setting applied.
struct TTrialEncoder {
    const AVCodec* Codec;
    const AVCodecContext* Template; // set up, not opened
    const TQualityScale& Scale;
};

// Applies setting (of scale) to an encoder not yet opened.
void ApplyQualitySetting(AVCodecContext* encoder, const TQualityScale& scale, double setting);

// The source pictures of the sample windows are read and scaled to the coded size by the first
// trial and kept for the next ones while all kept pictures take at most kKeptPictureBytes; a
// window that does not fit is read and scaled again by every trial.
inline constexpr std::size_t kKeptPictureBytes = std::size_t(256) << 20;

class TQualityTrials {
public:
    // source: reads the input; origin: µs from its stream's start where the conversion starts.
    TQualityTrials(TPictureReader& source, std::int64_t origin, const TTrialEncoder& encoder,
                   const TQualityMetric& metric);
    ~TQualityTrials();

    // Encodes the windows at setting and scores them. Stops early (and scores what it did) once
    // stopped says so.
    TTrialPoint Run(double setting, const std::vector<TSampleWindow>& windows,
                    const std::function<bool()>& stopped);
    // The bytes of the source pictures kept for the next trials.
    std::size_t KeptBytes() const { return FKeptBytes; }

private:
    struct TWindowTally;
    struct TWindowPictures;
    using TTake = std::function<void(AVFrame*)>;
    void RunWindow(double setting, TWindowPictures& pictures, TWindowTally& tally,
                   const std::function<bool()>& stopped);
    // Hands take the window's source pictures, scaled to the coded size and timed from the
    // window's start: the kept ones, else read again (and kept on the first read when they fit).
    // The time spent reading, take's own time not counted.
    std::chrono::steady_clock::duration ReadWindow(TWindowPictures& pictures, const TPictureShape& coded, const TTake& take,
                    const std::function<bool()>& stopped);
    void Forget(TWindowPictures& pictures);

    TPictureReader& FSource;
    std::int64_t FOrigin;
    TTrialEncoder FEncoder;
    const TQualityMetric& FMetric;
    std::vector<TWindowPictures> FWindows;
    std::size_t FKeptBytes = 0;
};

// The score of a whole coded stream against its source, from sourceFrom µs (from the source
// stream's start) on; the coded stream is timed from its first picture.
// observe, when given, sees each coded picture with the source picture shown at its time.
using TPairObserver = std::function<void(const AVFrame& coded, const AVFrame& source)>;
TQualityTally CompareWholeStream(TPictureReader& coded, TPictureReader& source,
                                 std::int64_t sourceFrom, const TQualityMetric& metric,
                                 const std::function<bool()>& stopped,
                                 const TPairObserver& observe = {});

} // namespace lumavid
