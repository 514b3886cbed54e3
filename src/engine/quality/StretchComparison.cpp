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

TFramePtr NewFrame() {
    TFramePtr frame(FF.av_frame_alloc());
    if (!frame) throw FFmpegException("Out of memory reading pictures");
    return frame;
}

TPictureShape ShapeOf(const AVFrame& picture) {
    return {picture.width, picture.height, static_cast<AVPixelFormat>(picture.format),
            picture.sample_aspect_ratio};
}

// A reference to picture's data; empty for null.
TFramePtr Held(const AVFrame* picture) {
    return TFramePtr(picture ? FF.av_frame_clone(picture) : nullptr);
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
    TPictureReader codedPictures = codedInput.Reader(), sourcePictures = sourceInput.Reader();
    const TFramePtr codedPicture = NewFrame(), sourcePicture = NewFrame();
    // Both streams are timed from their first picture: the coded stream's first shows the first
    // source picture of the stretch.
    codedPictures.Seek(0);
    if (!codedPictures.Next(codedPicture.get())) throw FFmpegException("No coded picture to score");
    sourcePictures.Seek(sourceFrom);
    bool sourceLeft = false;
    while (!sourceLeft && sourcePictures.Next(sourcePicture.get()))
        sourceLeft = sourcePicture->pts >= sourceFrom;
    if (!sourceLeft) throw FFmpegException("The input has no picture in the compared stretch");
    const std::int64_t codedOrigin = codedPicture->pts, sourceOrigin = sourcePicture->pts;
    const std::int64_t shownAt = at - sourceOrigin;

    // Each coded picture is scored against the source picture shown at its time; no source
    // picture after the last coded one is read, so none is scored against a repeated picture.
    TPictureComparison scores(*FindQualityMetric("ssim"), ShapeOf(*codedPicture),
                              ShapeOf(*sourcePicture));
    TFramePtr lastSource, shownCoded, shownSource;
    do {
        if (stopped && stopped()) return comparison;
        const std::int64_t time = codedPicture->pts - codedOrigin;
        while (sourceLeft && sourcePicture->pts - sourceOrigin <= time + kPictureLead) {
            sourcePicture->pts -= sourceOrigin;
            scores.Source(sourcePicture.get());
            lastSource = Held(sourcePicture.get());
            sourceLeft = sourcePictures.Next(sourcePicture.get());
        }
        // The picture shown: the last that starts at or before its time, else the first.
        if (!shownCoded || time <= shownAt + kPictureLead) {
            shownCoded = Held(codedPicture.get());
            shownSource = Held(lastSource.get());
            comparison.ShownAt = sourceOrigin + time;
        }
        codedPicture->pts = time;
        scores.Coded(codedPicture.get());
    } while (codedPictures.Next(codedPicture.get()));
    scores.Source(nullptr);
    scores.Coded(nullptr);
    if (scores.Tally().Pictures() == 0 || !shownCoded || !shownSource)
        throw FFmpegException("No coded picture to score");
    comparison.Score = scores.Tally().Score();
    comparison.Pictures = scores.Tally().Pictures();
    comparison.Coded = BitmapOf(*shownCoded, shownCoded->width, shownCoded->height);
    comparison.Source = BitmapOf(*shownSource, shownCoded->width, shownCoded->height);
    return comparison;
}

} // namespace lumavid
