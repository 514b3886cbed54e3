// The run of a task whose output has to fit a size: the video bit rate worked out from the target,
// a first pass that writes the encoder's statistics into a private folder, the pass that writes
// the output, and encodes again while the file comes out over its target (or, the first time,
// well under it), each at the rate the sizes measured so far call for; the fullest encode that
// fitted is kept while a fuller one is tried.

#include "engine/component/FFmpegTask.h"

#include "base/PrivateFolder.h"
#include "engine/converter/FFmpeg.h"
#include "engine/options/SizeTarget.h"
#include "engine/runtime/FFUtils.h"
#include "engine/runtime/FFmpegException.h"
#include "engine/runtime/FFmpegLogger.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace lumavid {

namespace {

// A private folder for the statistics of the first pass and a copy of an encode that fitted.
class TPassLogFolder {
public:
    TPassLogFolder() : FFolder("lumavid-pass-") {
        if (FFolder.Path().empty())
            throw FFmpegException("Cannot create a folder for the first pass's statistics");
    }
    std::string File(const char* name) const { return FFolder.File(name); }

private:
    TPrivateFolder FFolder;
};

// What the filled output asks for: its video encoder ("" when no video is encoded) and the bit
// rate of its audio.
struct TOutputDemand {
    std::string VideoEncoder;
    std::int64_t AudioBitRate = 0;
};

TOutputDemand DemandOf(const TOutputFile& output) {
    TOutputDemand demand;
    for (const TOutputStreamSetup& stream : output.streams) {
        const AVCodecContext* codec = stream.codec.get();
        if (codec->codec_type == AVMEDIA_TYPE_AUDIO) demand.AudioBitRate += codec->bit_rate;
        if (codec->codec_type == AVMEDIA_TYPE_VIDEO && !stream.stream_copy && stream.encoder)
            demand.VideoEncoder = stream.encoder->name;
    }
    return demand;
}

// The whole quantiser range of an encoder, in its own scale: a preset's narrower one would stop
// the rate short of a target (a still scene that cannot spend it, grain that cannot be squeezed).
const char* FullQuantiserRange(const std::string& encoder) {
    if (encoder == "libx264") return "qmin=1\nqmax=69\n";
    if (encoder == "mpeg4") return "qmin=1\nqmax=31\n";
    if (encoder == "libvpx" || encoder == "libvpx-vp9") return "qmin=0\nqmax=63\n";
    return "";
}

// The output record of one encode: the video at rate; pass 1 or 2 with the statistics in logs,
// or 0 for a single pass.
TOutputOptions EncodeRecord(const TOutputOptions& base, const std::string& encoder,
                            std::int64_t rate, int pass, const TPassLogFolder* logs) {
    TOutputOptions record = base;
    record.VideoBitrate = static_cast<int>(rate);
    std::string& ext = record.ExtOptions;
    if (!ext.empty() && ext.back() != '\n') ext += '\n';
    ext += FullQuantiserRange(encoder);
    if (pass == 0) return record;
    ext += "pass=" + std::to_string(pass) + "\npasslogfile=" + logs->File("pass") + "\n";
    // These encoders keep their statistics in a file of their own.
    if (encoder == "libx264") ext += "stats=" + logs->File("x264.log") + "\n";
    if (encoder == "libx265")
        ext +=
            "x265-params=pass=" + std::to_string(pass) + ":stats=" + logs->File("x265.log") + "\n";
    return record;
}

// Why the output stays well under its target: the last raise found the encoder spent.
std::string SpentEncoderText(const TSizeBudget& budget, const std::vector<TSizedEncode>& encodes) {
    const TSizedEncode& before = encodes[encodes.size() - 2];
    const TSizedEncode& last = encodes.back();
    const TSizedEncode& output = encodes[size_t(FullestFitting(budget, encodes))];
    return FormatStr("Target size %s: the encoder spends no more on this picture (raised from %lld "
                     "to %lld kbit/s, the video went from %s to %s): no fuller encode exists, the "
                     "output stays at %.1f %% of its target",
                     SizeText(budget.TargetBytes).c_str(),
                     static_cast<long long>(before.Rate / 1000),
                     static_cast<long long>(last.Rate / 1000), SizeText(before.VideoBytes).c_str(),
                     SizeText(last.VideoBytes).c_str(),
                     100.0 * double(output.FileBytes) / double(budget.TargetBytes));
}

std::int64_t FileBytes(const std::filesystem::path& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? -1 : static_cast<std::int64_t>(size);
}

} // namespace

void TFFmpeg::Refill(const TOutputOptions& output) {
    TCustomFFmpeg& c = *FConverter;
    const int inputs = c.nb_input_files();
    const int verbose = c.Fverbose;
    c.CloseCodecs();
    c.FreeConversionState();
    c.ResetOptionState();
    c.Fverbose = verbose;
    c.FMaxRecordingTime = false;
    c.FTotalOutputDuration = -1;
    for (int i = 0; i < inputs; ++i) {
        const TInputOptions& input = FInputOptions[static_cast<size_t>(i)];
        c.ApplyInputRecord(input, false);
        if (!c.OpenInputFile(input.FileName)) throw FFmpegException(c.LastErrMsg());
    }
    c.ApplyOutputRecord(output);
    if (c.OpenOutputFile(output.FileName, output.Join) < 0) throw FFmpegException(c.LastErrMsg());
    c.ApplyNewStreamOptions(output);
}

void TFFmpeg::ConvertToSize() {
    TCustomFFmpeg& c = *FConverter;
    const TOutputOptions& base = FOutputOptions[0];
    const TOutputDemand demand = DemandOf(*c.OutputFiles().front());
    TSizeBudget budget;
    budget.TargetBytes = base.TargetSizeBytes;
    budget.Seconds = c.TotalOutputDuration() > 0 ? double(c.TotalOutputDuration()) / 1e6 : 0;
    budget.AudioBitRate = demand.AudioBitRate;
    const auto log = [&c](const std::string& text) { GlobalLogger().Log(&c, llInfo, text); };
    const auto written = [&c] {
        const std::vector<std::filesystem::path> files = c.OutputFilePaths();
        return files.empty() ? std::int64_t(-1) : FileBytes(files.front());
    };
    // A stopped run keeps its output, only shorter; never one over the target.
    const auto stopped = [&] {
        if (c.Finished()) return false;
        if (written() > budget.TargetBytes) c.FDiscardOutputs = true;
        return true;
    };

    std::int64_t rate = 0;
    if (!demand.VideoEncoder.empty()) {
        if (const std::string problem = SizeTargetProblem(budget); !problem.empty())
            throw FFmpegException("Cannot meet the target size: " + problem);
        rate = *VideoBitRateFor(budget);
    }
    const bool twoPass = RunsTwoPasses(demand.VideoEncoder);
    // The pass statistics, and a copy of an encode that fitted while a fuller one is tried.
    std::optional<TPassLogFolder> logs;
    if (rate > 0) logs.emplace();
    std::optional<std::filesystem::path> fitted;
    if (twoPass) {
        log(FormatStr("Target size %s: first pass at %lld kbit/s",
                      SizeText(budget.TargetBytes).c_str(), static_cast<long long>(rate / 1000)));
        Refill(EncodeRecord(base, demand.VideoEncoder, rate, 1, &*logs));
        c.Transcode();
        if (stopped()) return;
    }
    std::vector<TSizedEncode> encodes;
    for (;;) {
        if (rate > 0)
            Refill(EncodeRecord(base, demand.VideoEncoder, rate, twoPass ? 2 : 0, &*logs));
        c.Transcode();
        if (stopped()) return;
        const TSizedEncode& last =
            encodes.emplace_back(TSizedEncode{rate, written(), c.Fvideo_size});
        log(FormatStr("Target size %s: encode %d at %lld kbit/s wrote %s (%.1f %%), the video %s",
                      SizeText(budget.TargetBytes).c_str(), int(encodes.size()),
                      static_cast<long long>(rate / 1000), SizeText(last.FileBytes).c_str(),
                      100.0 * double(last.FileBytes) / double(budget.TargetBytes),
                      SizeText(last.VideoBytes).c_str()));
        const TSizeStep step = NextSizeStep(budget, encodes);
        if (step.Saturated) GlobalLogger().Log(&c, llWarning, SpentEncoderText(budget, encodes));
        switch (step.Action) {
        case TSizeAction::Keep:
            return;
        case TSizeAction::Restore: {
            if (!fitted) {
                if (last.FileBytes <= budget.TargetBytes) return; // the last fits: it stays
                break;
            }
            std::error_code error;
            std::filesystem::copy_file(*fitted, c.OutputFilePaths().front(),
                                       std::filesystem::copy_options::overwrite_existing, error);
            if (error) {
                // The output may be cut off part way through the copy: it is not kept.
                c.FFinished = false;
                c.FDiscardOutputs = true;
                throw FFmpegException("Cannot put back the encode that fitted its target size: " +
                                      error.message());
            }
            log("Target size: the fullest encode that fitted is kept");
            return;
        }
        case TSizeAction::EncodeAgain:
            if (FullestFitting(budget, encodes) == int(encodes.size()) - 1) {
                // Kept while a fuller encode is tried.
                std::error_code error;
                fitted = logs->File("fitted");
                if (!std::filesystem::copy_file(c.OutputFilePaths().front(), *fitted,
                                                std::filesystem::copy_options::overwrite_existing,
                                                error))
                    fitted.reset();
            }
            rate = step.Rate;
            continue;
        case TSizeAction::Fail:
            break;
        }
        c.FFinished = false;
        c.FDiscardOutputs = true;
        throw FFmpegException("The output came out at " + SizeText(last.FileBytes) +
                              ", over its target size of " + SizeText(budget.TargetBytes) +
                              (rate == 0
                                   ? std::string(" (no encoded video to lower)")
                                   : " after " + std::to_string(encodes.size()) + " encodes"));
    }
}

} // namespace lumavid
