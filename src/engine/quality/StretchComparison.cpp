#include "engine/quality/StretchComparison.h"

#include "engine/picture/RGBConvert.h"
#include "engine/probe/AVProbe.h"
#include "engine/quality/QualityTrials.h"
#include "engine/runtime/FFmpegException.h"

namespace lumavid {

namespace {

// A coded picture counts as shown at a time when it starts at most this much after it, so that
// rounding of the timestamps cannot pass over the picture meant.
constexpr std::int64_t kPictureLead = 5000;

// An input opened for reading its first video stream's pictures.
class TVideoInput {
public:
    explicit TVideoInput(const std::string& fileName) {
        if (!FProbe.LoadFile(fileName)) throw FFmpegException(FProbe.LastErrMsg());
        if (FProbe.FirstVideoStreamIndex() < 0)
            throw FFmpegException(fileName + " has no video to compare");
    }
    // A reader of its own, from the stream's start.
    TPictureReader Reader() {
        return TPictureReader(FProbe.FileHandle(), FProbe.FirstVideoStreamIndex(), nullptr);
    }

private:
    TAVProbe FProbe;
};

TFramePtr NewFrame() {
    TFramePtr frame(FF.av_frame_alloc());
    if (!frame) throw FFmpegException("Out of memory reading pictures");
    return frame;
}

// The time of the first picture at or after from (µs from the stream's start), as the scoring
// pairs them.
std::int64_t FirstPictureFrom(TPictureReader& reader, std::int64_t from) {
    const TFramePtr picture = NewFrame();
    reader.Seek(from);
    while (reader.Next(picture.get()))
        if (picture->pts >= from) return picture->pts;
    throw FFmpegException("The input has no picture in the compared stretch");
}

// The picture shown at at (µs from the stream's start): the last one that starts at or before it,
// else the first after it.
TFramePtr PictureShownAt(TPictureReader& reader, std::int64_t at) {
    TFramePtr shown = NewFrame(), next = NewFrame();
    reader.Seek(at);
    bool held = false;
    while (reader.Next(next.get())) {
        if (held && next->pts > at + kPictureLead) break;
        std::swap(shown, next);
        held = true;
        if (shown->pts + kPictureLead >= at) break;
    }
    if (!held) throw FFmpegException("No picture to show at the compared time");
    return shown;
}

TBitmap BitmapOf(const AVFrame& picture, int width, int height) {
    TPicturePlanes planes;
    for (int i = 0; i < 4; ++i) {
        planes.data[i] = picture.data[i];
        planes.linesize[i] = picture.linesize[i];
    }
    TBitmap bitmap(width, height);
    TRGBConvertContext convert;
    if (!convert.ConvertInto(planes, static_cast<AVPixelFormat>(picture.format), picture.height,
                             picture.width, bitmap, width, height))
        throw FFmpegException("Cannot convert the compared pictures");
    return bitmap;
}

} // namespace

TStretchComparison CompareStretch(const std::string& coded, const std::string& source,
                                  std::int64_t sourceFrom, std::int64_t at,
                                  const std::function<bool()>& stopped) {
    TStretchComparison comparison;
    TVideoInput codedInput(coded), sourceInput(source);
    {
        TPictureReader codedPictures = codedInput.Reader(), sourcePictures = sourceInput.Reader();
        const TQualityTally tally = CompareWholeStream(codedPictures, sourcePictures, sourceFrom,
                                                       *FindQualityMetric("ssim"), stopped);
        if (stopped && stopped()) return comparison;
        if (tally.Pictures() == 0) throw FFmpegException("No coded picture to score");
        comparison.Score = tally.Score();
        comparison.Pictures = tally.Pictures();
    }
    // The coded stream is timed from its first picture, which shows the first source picture of
    // the stretch.
    TPictureReader codedPictures = codedInput.Reader(), sourcePictures = sourceInput.Reader();
    const TFramePtr first = NewFrame();
    if (!codedPictures.Next(first.get())) throw FFmpegException("No coded picture to show");
    const std::int64_t codedOrigin = first->pts;
    const std::int64_t sourceOrigin = FirstPictureFrom(sourcePictures, sourceFrom);
    const TFramePtr codedPicture =
        PictureShownAt(codedPictures, codedOrigin + std::max<std::int64_t>(at - sourceOrigin, 0));
    comparison.ShownAt = sourceOrigin + (codedPicture->pts - codedOrigin);
    const TFramePtr sourcePicture = PictureShownAt(sourcePictures, comparison.ShownAt);
    comparison.Coded = BitmapOf(*codedPicture, codedPicture->width, codedPicture->height);
    comparison.Source = BitmapOf(*sourcePicture, codedPicture->width, codedPicture->height);
    return comparison;
}

} // namespace lumavid
