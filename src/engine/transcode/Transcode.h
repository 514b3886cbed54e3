#pragma once

// One conversion run of a converter: the set-up (TranscodeSetup.cpp), the packet loop and the
// closing sequence (TranscodeLoop.cpp), the progress report (TranscodeReport.cpp), packet writing
// (WritePacket.cpp), the video path (VideoOut.cpp, VideoFilters.cpp, FrameHook.cpp) and the audio
// and subtitle paths (AudioOut.cpp, SubtitleOut.cpp).
//
// A TTranscode lives for one run on the converting thread. It owns the run tables; the converter
// keeps the inputs, outputs, option state, codec registries and counters. Every failure raises
// FFmpegException; destroying the object frees the tables (the codecs it opened stay registered
// on the converter until CloseCodecs).
//
// How the pieces meet: the engine component's task (component/FFmpegTask.h) calls
// TCustomFFmpeg::Transcode on its conversion thread, which builds a TTranscode and calls Run. The
// run reads what the task's filling left on the converter (inputs and outputs from io/, option
// state from options/), and calls back only through the converter's TConvertEvents (progress,
// preview, custom hook, pause gate), which the component binds; it never calls the component.

#include "engine/converter/FFmpegOptionState.h"
#include "engine/transcode/TranscodeTypes.h"

#include <array>
#include <string>
#include <vector>

namespace lumavid {

class TCustomFFmpeg;

// The name of a stream kind in messages: "Video", "Audio", "Data", "Subtitle", "Attachment",
// "Unknown".
const char* KindName(AVMediaType type);

class TLibraryErrorCapture;

// The message of a failed muxer call: what failed, the library's text for the code and, when the
// muxer logged why (its own checks do), that reason.
std::string MuxerErrorText(const std::string& what, int code, const TLibraryErrorCapture& reason);

class TTranscode {
public:
    explicit TTranscode(TCustomFFmpeg& converter);
    ~TTranscode();
    TTranscode(const TTranscode&) = delete;
    TTranscode& operator=(const TTranscode&) = delete;

    // Set-up, packet loop and closing sequence.
    void Run();
    // The set-up up to the quality search of the video encoder with a quality target, and that
    // search alone.
    void SearchQuality();

private:
    // ---- Set-up ----
    void BuildInputTables();
    void MapOutputStreams();
    TAVInputStream* DefaultSource(int fileIndex, int streamIndex, AVMediaType type);
    void SetupStreamCodecs();
    void SetupStreamCopy(TAVOutputStream& ost, TAVInputStream& ist);
    void SetupVideoEncoding(TAVOutputStream& ost, TAVInputStream& ist);
    void SetupAudioEncoding(TAVOutputStream& ost, TAVInputStream& ist);
    void SetupSubtitleEncoding(TAVOutputStream& ost, TAVInputStream& ist);
    void BuildScaler(TAVOutputStream& ost, int width, int height, AVPixelFormat format);
    void OpenPassLogFile(int n, TAVOutputStream& ost);
    void OpenEncoders();
    void OpenDecoders();
    void OpenDecoder(size_t index);
    void ShareSubtitleHeader(TAVOutputStream& ost);
    void InitInputTimestamps();
    void ApplyMetadataMaps();
    void InitBitstreamFilters(TAVOutputStream& ost);
    void WriteHeaders();
    void LogStreamMapping();
    [[noreturn]] void FailWithMapping(const std::string& message);
    int ConfigureFilters(TAVInputStream& ist, TAVOutputStream& ost);
    void SetupLoudnessGain(TAVInputStream& ist);
    // Sets the constant-quality setting of a video encoder not yet opened: the one given, or the
    // one a search of trials finds for the quality target (QualityPass.cpp).
    void SetupQualitySetting(TAVOutputStream& ost);
    // The first video output with a quality target scored whole against its input, once written.
    void MeasureOutputQuality();

    // ---- Packet loop and closing ----
    // True when the loop ended by itself (all input read, a limit reached), false on a stop.
    bool PacketLoop();
    int ChooseInputFile(double& smallestOut, double& largestOut, int& currentFile);
    void CorrectTimestamps(AVPacket* pkt, TAVInputStream& ist);
    bool EndOfJoinedFile(int k, int& currentFile);
    int ProcessInputPacket(TAVInputStream& ist, const AVPacket* pkt, bool drainEncoders = true);
    int DecodePacket(TAVInputStream& ist, const AVPacket* pkt);
    void ProcessDecodedFrame(TAVInputStream& ist, const AVPacket* pkt);
    bool BeforeSoughtStart(const TAVInputStream& ist) const;
    void ServeFilteredPictures(TAVInputStream& ist);
    void ServeGainedAudio(TAVInputStream& ist);
    void ServeOutputs(TAVInputStream& ist, AVFrame* frame, const AVPacket* pkt);
    void ProcessSubtitle(TAVInputStream& ist, const AVPacket* pkt);
    void CopyPacket(TAVOutputStream& ost, TAVInputStream& ist, const AVPacket* pkt);
    void DrainEncoders(TAVInputStream& ist);
    void ApplyVolume(AVFrame* frame) const;
    void EmulateRate(const TAVInputStream& ist) const;
    void CloseRun(bool complete);
    double OutputTime(const TAVOutputStream& ost) const;
    bool PastLimits(const TAVOutputStream& ost) const;
    bool Broken() const;
    bool DrainTimeOver() const;

    // ---- Output ----
    // Sends frame (null: drain) to the encoder and writes every packet it gives; the bytes written.
    int EncodeAndWrite(TAVOutputStream& ost, AVFrame* frame);
    void WritePacket(TAVOutputStream& ost, AVPacket* pkt, size_t firstFilter = 0);
    void WriteToFile(TAVOutputStream& ost, AVPacket* pkt);
    void TakeQualityStats(TAVOutputStream& ost, const AVPacket* pkt);
    // Appends the encoder's first-pass statistics to the pass log, unless they are the ones
    // written last.
    void WritePassStats(TAVOutputStream& ost);
    void ReportProgress(bool last, int fileIndex);
    std::string ProgressVideoText(TAVOutputStream& ost, bool last, int& frameNumber, int& fps,
                                  float& quality);

    // ---- Video ----
    void PreprocessVideoFrame(TAVInputStream& ist, AVFrame* frame);
    void RunCustomHook(AVFrame* frame, int64_t pts);
    int EncodeVideoFrame(TAVOutputStream& ost, TAVInputStream& ist, AVFrame* in);
    int VideoFramesToEmit(TAVOutputStream& ost);
    double InputEnd(const TAVInputStream& ist) const;
    AVFrame* FormatPicture(TAVOutputStream& ost, TAVInputStream& ist, AVFrame* in, TFramePtr& view);
    void CheckSizeChange(TAVOutputStream& ost, TAVInputStream& ist, const AVFrame* in);
    void RunPostHooks(const AVFrame* picture, int64_t pts);
    void WriteVideoStats(TAVOutputStream& ost, int frameSize);

    // ---- Audio and subtitles ----
    void EncodeAudio(TAVOutputStream& ost, TAVInputStream& ist, const AVFrame* frame);
    void MakeResampler(TAVOutputStream& ost, const AVFrame* frame);
    bool SyncAudio(TAVOutputStream& ost, TAVInputStream& ist, const AVFrame* frame, int& skip);
    bool DropSamplesAhead(TAVOutputStream& ost, const AVFrame* frame, double syncIpts,
                          int64_t queued, int& skip);
    void EncodeAudioFrames(TAVOutputStream& ost, bool flush);
    void EncodeSubtitle(TAVOutputStream& ost, TAVInputStream& ist, int64_t pts, AVSubtitle* sub);

    TCustomFFmpeg& C;
    TOptionState& S;

    std::vector<TAVInputFile> Finput_files;
    std::vector<TAVInputStream> Fist_table;
    std::vector<TAVOutputStream> Fost_table;
    int FGroupSize = 0; // output streams per input file in join mode
    std::array<bool, MAX_FILES> FNoPacket{};
    int FNoPacketCount = 0;
    // With the shortest input ending the run: that input, and the output position at which the
    // streams fed by the other inputs stop.
    int FShortestFile = -1;
    double FShortestEnd = 0;
    int64_t FTimerStart = 0;     // µs of wall clock when the loop started
    int64_t FLastReportTime = 0; // µs of wall clock of the last report
    TPacketPtr FOutPacket;       // reused for every packet an output writes
    int64_t FPacketsWritten = 0; // packets handed to the muxers, all outputs
    bool FFlushing = false;      // the closing sequence of a complete run is under way
    int64_t FDrainDeadline = 0;  // µs of wall clock at which draining ends (0: none)
    std::array<int, 52> FQpHistogram{};
    bool FShowDupOrDrop = false; // a frame was duplicated or dropped since the last logged line
    std::vector<uint8_t> FSubtitleBuffer;
    TFilePtr FVstatsFile;
};

} // namespace lumavid
