// The first pass of loudness normalisation: the input opened once more, the audio stream measured,
// and the gain that the stream's frames then pass through on their way to the encoders.

#include "engine/converter/FFmpeg.h"
#include "engine/loudness/LoudnessGain.h"
#include "engine/loudness/LoudnessMeter.h"
#include "engine/runtime/FFUtils.h"
#include "engine/runtime/FFmpegException.h"
#include "engine/runtime/FFmpegLogger.h"
#include "engine/transcode/Transcode.h"

namespace lumavid {

void TTranscode::SetupLoudnessGain(TAVInputStream& ist) {
    const TInputRecipe& source = C.Finput_files[static_cast<size_t>(ist.file_index)].recipe;
    const TInputFile input = C.OpenInputAgain(source);
    const TLoudnessMeasure measured = MeasureLoudness(
        input.ctx.get(), ist.st->index, source.forced[1], [this] { return Broken(); });
    const double target = *S.Floudness_target;
    const std::optional<TLoudnessGain> gain = PlanLoudnessGain(measured, target);
    if (!gain) {
        GlobalLogger().Log(&C, llInfo,
                           FormatStr("Stream #%d:%d is silent: its loudness is left as it is",
                                     ist.file_index, ist.st->index));
        return;
    }
    GlobalLogger().Log(
        &C, llInfo,
        FormatStr("Stream #%d:%d measures %.1f LUFS, true peak %.1f dBTP: %+.2f dB to %.1f LUFS%s",
                  ist.file_index, ist.st->index, measured.Integrated, measured.TruePeak,
                  gain->GainDb, target, gain->Limit ? ", peaks limited" : ""));
    // The frames go in with the stream's clock (ist.pts, µs).
    ist.audio_gain = std::make_unique<TAudioFilterGraph>(LoudnessFilterChain(*gain),
                                                         AVRational{1, AV_TIME_BASE});
}

} // namespace lumavid
