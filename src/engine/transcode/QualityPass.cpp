// A video stream coded to a quality target: before its encoder opens, trials of samples of the
// input find the constant-quality setting that meets the target; once the output is written, the
// whole of it is scored against the input.

#include "engine/converter/FFmpeg.h"
#include "engine/io/UnicodeProtocol.h"
#include "engine/quality/QualityTrials.h"
#include "engine/runtime/FFUtils.h"
#include "engine/runtime/FFmpegException.h"
#include "engine/runtime/FFmpegLogger.h"
#include "engine/transcode/Transcode.h"

#include <chrono>
#include <cmath>

namespace lumavid {

namespace {

// Where the conversion starts, in µs from the start of the input: where the input was opened at
// (a trim the input itself was asked for) and then the output's own start.
std::int64_t ConversionOrigin(const TInputRecipe& recipe, const AVFormatContext& input,
                              std::int64_t outputStart) {
    std::int64_t inputStart = 0;
    // seekTo counts on the container's own clock, so the container's start time is taken off
    // first. With seekTo 12 s, start_time 2 s and an output start of 5 s, the origin is 10 + 5 =
    // 15 s.
    if (recipe.seekTo != AV_NOPTS_VALUE)
        inputStart = recipe.seekTo - (input.start_time == AV_NOPTS_VALUE ? 0 : input.start_time);
    return inputStart + outputStart;
}

} // namespace

void TCustomFFmpeg::CheckQualityEncoder(const TOutputStreamSetup& stream) const {
    // SetupQualitySetting and MeasureOutputQuality dereference the result of this lookup without a
    // test, so they count on a known metric name.
    if (FindQualityMetric(Fquality_metric) == nullptr)
        throw FFmpegException("Unknown quality metric '" + Fquality_metric + "'");
    // Tested before the scale lookup below, which reads the encoder's name through the pointer.
    if (stream.stream_copy || stream.encoder == nullptr)
        throw FFmpegException("A quality target needs the video encoded, not copied");
    if (QualityScaleOf(stream.encoder->name) == nullptr)
        throw FFmpegException(FormatStr(
            "The encoder %s has no constant-quality mode for a quality target; %s have one",
            stream.encoder->name, QualityEncoderNames().c_str()));
}

void TTranscode::SetupQualitySetting(TAVOutputStream& ost) {
    // Without a named encoder, the library's default one for the codec id decides the scale and
    // codes the trials.
    const AVCodec* codec = ost.encoder ? ost.encoder : FF.avcodec_find_encoder(ost.enc->codec_id);
    const TQualityScale* scale = codec ? QualityScaleOf(codec->name) : nullptr;
    if (scale == nullptr) return; // refused when the stream was added
    TQualityOutcome& outcome = C.FQuality;
    outcome.Option = scale->Option;
    // A setting already given skips the search: only the option and the setting are recorded, with
    // no predicted figures.
    if (S.Fquality_setting) {
        ApplyQualitySetting(ost.enc, *scale, *S.Fquality_setting);
        outcome.Setting = *S.Fquality_setting;
        GlobalLogger().Log(&C, llInfo, "Output stream #%d:%d: %s %g, as an earlier search chose",
                           ost.file_index, ost.index, scale->Option, outcome.Setting);
        return;
    }
    const auto began = std::chrono::steady_clock::now();
    const TAVInputStream& ist = Fist_table[static_cast<size_t>(ost.source_index)];
    const TInputFile& own = C.Finput_files[static_cast<size_t>(ist.file_index)];
    // The trials read through a second opening of the input, so the context that PacketLoop reads
    // later keeps its position.
    const TInputFile input = C.OpenInputAgain(own.recipe);
    TPictureReader reader(input.ctx.get(), ist.st->index, own.recipe.forced[0]);
    const std::int64_t origin = ConversionOrigin(own.recipe, *input.ctx, S.Fstart_time);

    std::int64_t duration = S.Frecording_time;
    // Without a recording limit, the length is what remains after the origin, a measured duration
    // being preferred to the container's: 60 s with an origin of 15 s leaves 45 s. An unknown
    // length becomes 0, which also makes the predicted bytes and encoding time 0.
    if (duration == NoRecordingLimit) {
        const std::int64_t whole = own.recipe.measuredDuration != AV_NOPTS_VALUE
                                       ? own.recipe.measuredDuration
                                       : input.ctx->duration;
        duration = whole == AV_NOPTS_VALUE ? 0 : whole - origin;
    }
    const std::vector<TSampleWindow> windows = PlanSampleWindows(duration);
    const TQualityMetric& metric = *FindQualityMetric(S.Fquality_metric);
    TQualityTrials trials(reader, origin, {codec, ost.enc, *scale}, metric);
    const double target = *S.Fquality_target;
    std::vector<TTrialPoint> points;
    const auto stopped = [this] { return Broken(); };
    // Each round passes all the points scored so far, and an empty result ends the search. The
    // condition tests whether there is a value, not the value itself, so a setting of 0 is still
    // tried.
    while (const std::optional<double> setting = NextTrialSetting(points, target, *scale)) {
        // A stop leaves before any setting is applied to the encoder; TCustomFFmpeg::SearchQuality
        // then clears the outcome.
        if (Broken()) return;
        const TTrialPoint trial = trials.Run(*setting, windows, stopped);
        // NaN compares false with every number, so such a point could not be ranked against the
        // target and must not join the others.
        if (std::isnan(trial.Score))
            throw FFmpegException("The quality search found no picture to score");
        points.push_back(trial);
        GlobalLogger().Log(&C, llInfo, "Quality trial %s %g: %s %.4f, %.0f kbit/s", scale->Option,
                           trial.Setting, metric.Name, trial.Score, trial.BytesPerSecond * 8e-3);
    }
    const TTrialPoint chosen = ChooseQualitySetting(points, target, *scale);
    // The context has to get the setting before avcodec_open2, when the encoder takes up its
    // options.
    ApplyQualitySetting(ost.enc, *scale, chosen.Setting);
    const double seconds = double(duration) / 1e6;
    outcome.Setting = chosen.Setting;
    outcome.Searched = true;
    outcome.Trials = int(points.size());
    outcome.PredictedScore = chosen.Score;
    // The trial gives rates per second of video, scaled here to the whole length: 250000 bytes/s
    // over 45 s predicts 11250000 bytes.
    outcome.PredictedBytes = std::llround(chosen.BytesPerSecond * seconds);
    outcome.PredictedSeconds = chosen.EncodeSecondsPerSecond * seconds;
    outcome.SearchSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    GlobalLogger().Log(&C, llInfo,
                       "Output stream #%d:%d: %s %g for %s %.4f after %d trials in %.1f s "
                       "(predicted %.4f, %lld bytes, %.1f s to encode)",
                       ost.file_index, ost.index, scale->Option, chosen.Setting, metric.Name,
                       target, outcome.Trials, outcome.SearchSeconds, chosen.Score,
                       outcome.PredictedBytes, outcome.PredictedSeconds);
}

void TTranscode::MeasureOutputQuality() {
    // A negative setting means that none was chosen, so there is nothing to score; 0 is a valid
    // setting. Run calls this after CloseRun, when the trailers are written and the output can be
    // read as a complete file.
    if (C.FQuality.Setting < 0) return;
    const auto began = std::chrono::steady_clock::now();
    for (const TAVOutputStream& ost : Fost_table) {
        if (!ost.encoding_needed || ost.enc->codec_type != AVMEDIA_TYPE_VIDEO) continue;
        const TAVInputStream& ist = Fist_table[static_cast<size_t>(ost.source_index)];
        const TInputFile& own = C.Finput_files[static_cast<size_t>(ist.file_index)];
        const TInputFile source = C.OpenInputAgain(own.recipe);
        // The output is read back under a recipe of its own that sets just the name: the input's
        // seek and forced decoder do not apply to it.
        TInputRecipe written;
        written.fileName = FromLibraryFileName(ost.oc->url);
        const TInputFile output = C.OpenInputAgain(written);
        TPictureReader sourcePictures(source.ctx.get(), ist.st->index, own.recipe.forced[0]);
        TPictureReader codedPictures(output.ctx.get(), ost.st->index, nullptr);
        const TQualityMetric& metric = *FindQualityMetric(S.Fquality_metric);
        // Time 0 of the output lies at this point of the input. With an origin of 15 s, 2 s into
        // the output is 17 s into the input.
        const std::int64_t origin = ConversionOrigin(own.recipe, *source.ctx, S.Fstart_time);
        const TQualityTally tally = CompareWholeStream(codedPictures, sourcePictures, origin,
                                                       metric, [this] { return Broken(); });
        // Leaves Score and ScoreSeconds untouched, so a comparison that was stopped part-way is
        // not reported as the score of the whole output.
        if (tally.Pictures() == 0 || Broken()) return;
        C.FQuality.Score = tally.Score();
        C.FQuality.ScoreSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        GlobalLogger().Log(&C, llInfo, "Output stream #%d:%d scores %s %.4f over %d pictures",
                           ost.file_index, ost.index, metric.Name, C.FQuality.Score,
                           tally.Pictures());
        // FQuality has room for one score, so the first encoded video stream ends the loop.
        return;
    }
}

} // namespace lumavid
