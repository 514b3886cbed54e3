#include "engine/quality/StretchComparison.h"

#include "engine/picture/RGBConvert.h"
#include "engine/probe/AVProbe.h"
#include "engine/quality/QualityTrials.h"
#include "engine/runtime/FFmpegException.h"

namespace lumavid {

namespace {

// A picture counts as shown at a time when it starts at most this much after it, so that rounding
// of the timestamps cannot pass over the picture meant.
constexpr std::int64_t kPictureLead = 5000;

// An input opened for reading its first video stream's pictures.
class TVideoInput {
public:
    explicit TVideoInput(const std::string& fileName) {
        if (!FProbe.LoadFile(fileName)) throw FFmpegException(FProbe.LastErrMsg());
        if (FProbe.FirstVideoStreamIndex() < 0)
            throw FFmpegException(fileName + " has no video to compare");
    }
    TPictureReader Reader() {
        return TPictureReader(FProbe.FileHandle(), FProbe.FirstVideoStreamIndex(), nullptr);
    }

private:
    TAVProbe FProbe;
};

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
    TPictureReader codedPictures = codedInput.Reader(), sourcePictures = sourceInput.Reader();
    // The pictures shown: the last coded one that starts at or before the time, else the first.
    const std::int64_t shownAt = at - sourceFrom;
    TFramePtr shownCoded, shownSource;
    const auto observe = [&](const AVFrame& codedPicture, const AVFrame& sourcePicture) {
        if (shownCoded && codedPicture.pts > shownAt + kPictureLead) return;
        shownCoded.reset(FF.av_frame_clone(&codedPicture));
        shownSource.reset(FF.av_frame_clone(&sourcePicture));
        comparison.ShownAt = sourceFrom + codedPicture.pts;
    };
    const TQualityTally tally = CompareWholeStream(
        codedPictures, sourcePictures, sourceFrom, *FindQualityMetric("ssim"), stopped, observe);
    if (stopped && stopped()) return comparison;
    if (tally.Pictures() == 0 || !shownCoded || !shownSource)
        throw FFmpegException("No coded picture to score");
    comparison.Score = tally.Score();
    comparison.Pictures = tally.Pictures();
    comparison.Coded = BitmapOf(*shownCoded, shownCoded->width, shownCoded->height);
    comparison.Source = BitmapOf(*shownSource, shownCoded->width, shownCoded->height);
    return comparison;
}

} // namespace lumavid
