#pragma once

// The converter: the option state of one task, its opened inputs and created outputs, and (in the
// files of the transcode) one conversion run. Everything here runs in the main thread while a task
// is filled, unless a comment says otherwise; the run itself uses the state from its own thread
// after filling has ended.
//
// The class is split by concern over several files: FFmpegOptionState.cpp (state and its reset),
// OptionParser.cpp (ParseOption), CodecOptions.cpp (library options), Presets.cpp, Targets.cpp,
// ApplyRecords.cpp (option records), OpenInput.cpp, OpenOutput.cpp and NewStreams.cpp.

#include "engine/component/FFEvents.h" // conversion run
#include "engine/converter/FFmpegOptionState.h"
#include "engine/io/UnicodeProtocol.h"
#include "engine/options/CodecNames.h"
#include "engine/options/OptionRecords.h"
#include "engine/runtime/AVResources.h"
#include "engine/runtime/EntryPoints.h"
#include "engine/transcode/FrameHook.h"      // conversion run
#include "engine/transcode/TranscodeTypes.h" // conversion run

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumavid {

// What opening an input needs, kept with the input so that it can be opened again as it was.
struct TInputRecipe {
    std::string fileName;                   // as the caller gave it
    const AVInputFormat* format = nullptr;  // asked for; once opened, the demuxer found
    TDictionaryPtr params;                  // format parameters; each open gets a copy
    std::array<const AVCodec*, 3> forced{}; // video, audio, subtitle decoders chosen by name
    bool pgmyuv = false;                    // the pgmyuv decoder forced for video
    int programId = 0;                      // other programs discarded; 0: none
    int64_t seekTo = AV_NOPTS_VALUE;        // start position sought after the open, µs
    std::vector<AVDiscard> discard;         // per stream, as the option state chose
    // The duration (µs) measured when the container only guessed it (MeasureGuessedDuration);
    // AV_NOPTS_VALUE when the container's own stands.
    int64_t measuredDuration = AV_NOPTS_VALUE;
};

// One input file. Opened while the task is filled; a task whose output is set closes it (ctx and
// io null) until its run opens it again from the recipe.
struct TInputFile {
    TInputRecipe recipe;
    TAVIOContextPtr io;         // custom I/O of a "unicode" name, or null; outlives ctx
    TInputFormatContextPtr ctx; // opened, stream information read; null while closed
    int64_t ts_offset = 0;      // µs added to this input's time stamps
    // One per stream, in stream order: the stream's parameters with the remembered decoding
    // options applied and the decoder chosen by name (or the stream's own); not opened.
    std::vector<TCodecContextPtr> decoders;
};

// One stream created in an output file.
struct TOutputStreamSetup {
    AVStream* st = nullptr; // owned by the output's format context
    bool stream_copy = false;
    const AVCodec* encoder = nullptr; // null for stream copy
    // The encoder's parameters (allocated for the encoder, so its private options are set too);
    // not opened. For stream copy only the media type and copy-related fields are meaningful.
    TCodecContextPtr codec;
    std::vector<std::string> bitstream_filters; // "name" or "name=arguments", applied in order
    // While the task waits for its run: the encoder's private options that differ from its
    // defaults ("name=value" pairs joined by ':'), its private data being freed (ParkEncoders).
    std::optional<std::string> parked_private_options;
};

// One created output: format chosen, streams added; its file is created when the run starts
// (CreateOutputFiles), so a task that never runs leaves none.
struct TOutputFile {
    std::string fileName; // as the caller gave it
    TAVIOContextPtr io;   // custom I/O of a local file (holding its lock), or null; outlives ctx
    TOutputFormatContextPtr ctx;
    std::vector<TOutputStreamSetup> streams;
};

// The message for a failed open of fileName (as the caller gave it) with a library error code.
std::string OpenErrorText(const std::string& fileName, int code);

// Adds a frame hook from its arguments (the module's file name first); false when it cannot.
using TFrameHookAdder = std::function<bool(const std::vector<std::string>& args)>;

class TCustomFFmpeg : protected TOptionState {
public:
    TCustomFFmpeg();
    virtual ~TCustomFFmpeg();
    TCustomFFmpeg(const TCustomFFmpeg&) = delete;
    TCustomFFmpeg& operator=(const TCustomFFmpeg&) = delete;

    // ---- Option state ------------------------------------------------------------------------
    // Sets every field to its default and allocates fresh option contexts; the converter's
    // libraries must be bound. Opened inputs and created outputs are not touched.
    void ResetOptionState();
    const TOptionState& OptionState() const { return *this; }
    const TFFOptions& Options() const { return FOptions; }

    // Dispatches one option (name without the leading dash). Raises FFmpegException on an invalid
    // value; unknown names go to SetCodecOption and are dropped when no library option knows them.
    void ParseOption(const std::string& name, const std::string& value);
    // Sets a library option on the option contexts and remembers it; true when one accepted it.
    bool SetCodecOption(const std::string& name, const std::string& value);
    // Applies a target preset ("vcd", "svcd", "dvd", "dv", "dv50"); norm "pal", "ntsc", "film" or
    // anything else for automatic, defaultNorm when automatic finds none.
    void ApplyTarget(const std::string& target, const std::string& norm,
                     const std::string& defaultNorm);
    // Applies a preset for kind "apre", "vpre", "spre" or "fpre": a built-in preset (completed
    // with the kind's codec name when needed) or a preset file.
    void LoadPreset(const std::string& kind, const std::string& value);

    // ---- Remembered library options -----------------------------------------------------------
    // The remembered options that carry every bit of flags (AV_OPT_FLAG_*), as a dictionary of
    // name -> value: generic ones read from the option context of type (AVMEDIA_TYPE_UNKNOWN:
    // the format context), private ones as remembered for that type or for the formats.
    TDictionaryPtr RememberedOptions(AVMediaType type, int flags) const;
    // Sets the remembered options of type carrying flags on a codec context (generic and, when
    // allocated for a codec, private options). Options the context lacks are skipped.
    void ApplyRememberedOptions(AVCodecContext* target, AVMediaType type, int flags) const;
    // The same for a format context (an output's muxer options included).
    void ApplyRememberedOptions(AVFormatContext* target, int flags) const;

    // ---- Option records ------------------------------------------------------------------------
    // Applies an input record in the fixed order before its input is opened; insert skips the
    // codec pass (a task inserted in front of others).
    void ApplyInputRecord(const TInputOptions& options, bool insert);
    // Applies an output record in the fixed order before its output is created.
    void ApplyOutputRecord(const TOutputOptions& options);
    // After a successful OpenOutputFile: the ExtOptions lines that add streams.
    void ApplyNewStreamOptions(const TOutputOptions& options);
    // Passes the ExtOptions lines of one group to ParseOption, in text order.
    void ApplyExtOptions(const std::string& text, TExtOptionGroup group);
    // The record's "use the maximum recording time" flag, for the transcode loop.
    bool MaxRecordingTime() const { return FMaxRecordingTime; }

    // ---- Inputs and outputs --------------------------------------------------------------------
    // Opens an input file (UTF-8 name) with the option state; false with LastErrMsg set, leaving
    // the inputs as they were.
    bool OpenInputFile(const std::string& fileName);
    // Creates an output with its streams (its file comes with the run, CreateOutputFiles); returns
    // the number of output entries, or -1 with LastErrMsg set, leaving the outputs as they were.
    // A file the run could not create ("Could not open '%s'": no such folder, not writable) is
    // refused here already.
    int OpenOutputFile(const std::string& fileName, bool join);
    // A task waiting for its turn holds no file: its inputs are closed, keeping their details and
    // decoders, and opened again as they were first opened (the demuxer found then, the same
    // start position). Reopening gives false with LastErrMsg: the open error (OpenErrorText),
    // or "%s: the file changed after it was added" when its streams are no longer the same.
    void CloseInputFiles();
    bool ReopenInputFiles();
    bool InputFilesClosed() const;
    // An encoder's private data (its own options and working memory, several hundred kilobytes
    // for some encoders) serves only the run: a task waiting for its turn keeps the private
    // options that differ from the defaults as text and frees the data; the run gives each encoder
    // fresh private data with those options set again. Both leave streams already in that state
    // alone.
    void ParkEncoders();
    void UnparkEncoders();
    // Creates the files of the outputs, each locked while it is written (base/WriterLock.h).
    // Raises FFmpegException "Could not open '%s'" (with ": another program is writing it" when
    // another writer holds the file).
    void CreateOutputFiles();
    // Add one stream of the kind to an output; raise FFmpegException on failure.
    void NewVideoStream(TOutputFile& output);
    void NewAudioStream(TOutputFile& output);
    void NewSubtitleStream(TOutputFile& output);
    // Looks a codec name up (older names through their successors). An empty name gives a
    // choice with no codec and true; false with LastErrMsg "Unknown %s '%s'" or
    // "Invalid %s type '%s'".
    bool FindCodec(const std::string& name, AVMediaType type, bool encoder, TCodecChoice& choice);

    const std::string& LastErrMsg() const { return FLastErrMsg; }
    int nb_input_files() const { return static_cast<int>(Finput_files.size()); }
    int nb_output_files() const { return static_cast<int>(Foutput_files.size()); }
    const std::vector<TInputFile>& InputFiles() const { return Finput_files; }
    const std::vector<std::shared_ptr<TOutputFile>>& OutputFiles() const { return Foutput_files; }
    int64_t TotalOutputDuration() const { return FTotalOutputDuration; }
    bool JoinMode() const { return FJoinMode; }

    // Installs what "vhook" uses to add a frame hook; without one "vhook" fails.
    void SetFrameHookAdder(TFrameHookAdder adder) { FFrameHookAdder = std::move(adder); }

protected:
    // ---- Option parsing helpers (OptionParser.cpp) ----
    void SetCodecChoice(std::optional<std::string>& name, int& streamCopy,
                        const std::string& value);
    void SetBitRateOption(const std::string& name, const std::string& value);
    void SetCrop(const std::string& name, const std::string& value);
    void AddBitStreamFilter(const std::string& name, const std::string& value);
    void AddFrameHook(const std::string& value);
    void AddNewStream(const std::string& kind);
    void ApplyTargetOption(const std::string& value); // "[pal-|ntsc-|film-]type"

    // ---- Record helpers (ApplyRecords.cpp) ----
    void ApplyOutputFields(const TOutputOptions& options);
    void ApplyStreamInfo(const TStreamInfo& info);

    // ---- Library option helpers (CodecOptions.cpp) ----
    bool SetCurrentOption(const std::string& name, const std::string& value);
    bool SetGenericOption(const std::string& name, const std::string& value, bool& matched);
    bool SetPrivateCodecOption(const std::string& name, const std::string& value, bool& matched);
    bool SetPrivateFormatOption(const std::string& name, const std::string& value, bool& matched);
    std::vector<const AVCodec*> CodecsInPlay(AVMediaType type) const;

    // ---- Helpers of opening and creating (OpenInput.cpp, OpenOutput.cpp, NewStreams.cpp) ----
    TDictionaryPtr InputFormatParameters() const;
    // Opens input from its recipe (io and ctx) and reads its stream information; the library's
    // error code of the open (the input untouched), else 0 with infoFound telling whether the
    // stream information could be read.
    int OpenInputContext(TInputFile& input, bool& infoFound);
    // A second opening of an input from its recipe (name, format, parameters, decoders, program),
    // for a pass of its own; the input's own opening stays where it is. Raises FFmpegException
    // with OpenErrorText when it cannot be opened.
    TInputFile OpenInputAgain(const TInputRecipe& source);
    std::vector<const AVCodec*> ReadInputStreams(TInputFile& input,
                                                 const std::array<TCodecChoice, 3>& forced);
    void ReadVideoStream(unsigned index, const AVStream* st, AVCodecContext* dec);
    bool DecideOutputStreams(const AVOutputFormat* format, bool joining, bool& video, bool& audio,
                             bool& subtitle);
    bool AddOutputStreams(TOutputFile& output, bool video, bool audio, bool subtitle);
    bool CheckOutputTarget(const TOutputFile& output);
    void FinishOutput(const std::shared_ptr<TOutputFile>& output, bool joining);
    TOutputStreamSetup& AddOutputStream(TOutputFile& output, AVMediaType type,
                                        std::optional<std::string>& codecName, int streamCopy,
                                        std::vector<std::string>& bitstreamFilters,
                                        uint32_t codecTag);
    void SetupVideoEncoder(TOutputStreamSetup& stream, const std::vector<RcOverride>& overrides);
    // Raises FFmpegException when the stream cannot meet the quality target (QualityPass.cpp).
    void CheckQualityEncoder(const TOutputStreamSetup& stream) const;
    void SetupAudioEncoder(TOutputStreamSetup& stream);
    AVRational CopyAspect() const;
    void FitPictureToChroma(AVPixelFormat format);

    TFFOptions FOptions;

    // ---- Inputs and outputs of the task ----
    std::vector<TInputFile> Finput_files;
    std::vector<const AVCodec*> Finput_codecs; // forced decoder per input stream, flat order
    // One entry per output; in join mode the same output once per input.
    std::vector<std::shared_ptr<TOutputFile>> Foutput_files;
    std::vector<const AVCodec*> Foutput_codecs; // chosen encoder per output stream, flat order
    int64_t FTotalOutputDuration = -1;          // µs; -1 when no duration is available
    bool FJoinMode = false;
    bool FEnableFilter = false;
    bool FMaxRecordingTime = false;
    std::string FLastErrMsg;

    TFrameHookAdder FFrameHookAdder;

    // ==== The conversion run (Transcode*.cpp, VideoOut.cpp, AudioOut.cpp, FrameHook.cpp) ====
    // The run uses the state above from the converting thread once filling has ended.
public:
    // Runs one conversion over the inputs and outputs on the calling thread: inputs opened again
    // when closed, output files created, set-up, packet loop, closing sequence. Raises
    // FFmpegException on failure (the codecs it opened then stay registered until CloseCodecs).
    // Finished() tells whether it reached its end without a stop request; a stop that comes once
    // all input is read lets the output complete.
    void Transcode();
    // Sets the run up as Transcode does up to the video encoder with a quality target and runs
    // only that encoder's search; no output file is created and nothing is encoded beyond the
    // trials. QualityOutcome() then holds the setting chosen and its forecast (Setting -1 when
    // there is no quality target, or when stopped before the search ended). Raises
    // FFmpegException as Transcode does.
    void SearchQuality();
    // Closes every codec a run left open; safe at any time on the converting thread.
    void CloseCodecs();
    // After a run, whatever its outcome: closes outputs and inputs (deleting an output file the
    // run created that is still empty), releases the hook modules and bitmap contexts. The option
    // state stays.
    void FreeConversionState();

    // Asks a running conversion to end at its next packet; the output is still closed properly.
    // Any thread.
    void RequestStop() { FBroken = true; }
    bool Broken() const { return FBroken; }
    bool Finished() const { return FFinished; }
    // Packets and frames the decoders refused during the last run (the run went on without them).
    int64_t DecodeErrors() const { return FDecodeErrors; }
    // What the last run's quality target came to.
    const TQualityOutcome& QualityOutcome() const { return FQuality; }

    // The host's callbacks; set while filling, read by the run.
    TConvertEvents& Events() { return FEvents; }
    // The post hooks; changed under PostHookLock (switching phPreview off calls OnPreviewClosed).
    TPostHooks PostHooks() const { return FPostHooks; }
    void SetPostHooks(TPostHooks hooks);

    int64_t ReportInterval = 500000;  // µs between two progress reports
    int64_t PreviewInterval = 100000; // µs between two previews

protected:
    // The local files the run created for the outputs (not those of other protocols, nor formats
    // without a file), each once.
    std::vector<std::filesystem::path> OutputFilePaths() const;
    // The first of those files that no longer exists; empty when all do.
    std::string RemovedOutputFile() const;
    friend class TTranscode;
    friend class TFFmpeg; // the task resets the run state and switches the post hooks
    void SetPostHooksLocked(TPostHooks hooks);

    std::atomic<bool> FBroken{false};
    bool FFinished = false;
    // The run failed with outputs that must not be kept (header only): FreeConversionState
    // deletes their files.
    bool FDiscardOutputs = false;
    int64_t FDecodeErrors = 0;
    TQualityOutcome FQuality;
    TConvertEvents FEvents;
    // Written under PostHookLock; the run also reads it without the lock, once per frame.
    std::atomic<TPostHooks> FPostHooks{0};
    TCodecRegistry FEncoderList;
    TCodecRegistry FDecoderList;
    TFrameHookState FHooks;
    // Installs the hook chain as this converter's "vhook" handler (declared last: it needs the
    // members above).
    bool FHookAdderInstalled = InstallFrameHookAdder();
    bool InstallFrameHookAdder();
};

} // namespace lumavid
