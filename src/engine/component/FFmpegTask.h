#pragma once

// One conversion task of the engine component: a converter (owned, behind Converter()) with the
// option records it was filled from, a probe per opened input, and the task's run control (start
// once, pause, stop, one terminate notification). This header carries no media-library type: the
// converter's own header (converter/FFmpeg.h) is for the engine's inside.
//
// Threads: the task is filled and started from the main thread (or the thread that runs the
// component). A run goes on the task's own conversion thread, or on the starting thread when no
// thread is used. Stop, Pause and Resume may come from any thread. The state flags are kept under
// FStateLock so that a start and a stop racing for the same task end in exactly one terminate
// notification.

#include "engine/component/FFEvents.h"
#include "engine/component/TaskThread.h"
#include "engine/options/OptionRecords.h"
#include "engine/probe/AVProbe.h"
#include "engine/runtime/CodecThreads.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace lumavid {

class TCustomFFmpeg;

class TFFmpeg {
public:
    TFFmpeg();
    // Stops a running conversion and waits for its thread, then frees the probes, the stored
    // records and the converter.
    ~TFFmpeg();
    TFFmpeg(const TFFmpeg&) = delete;
    TFFmpeg& operator=(const TFFmpeg&) = delete;

    // The converter of the task (engine inside: its header carries the media types).
    TCustomFFmpeg& Converter() { return *FConverter; }
    const TCustomFFmpeg& Converter() const { return *FConverter; }
    // The converter's events, for hosts above the engine (previews, progress).
    TConvertEvents& Events();

    // ---- Filling (main thread) ----------------------------------------------------------------
    // Makes the converter a fresh task: conversion state freed, option state reset, run flags
    // cleared. The converter's libraries must be bound.
    void InitTask();
    // The converter's verbosity (Fverbose).
    void SetVerbose(int value);
    // The probe of input slot index, created on first use. It describes the input opened there
    // until the task's run ends (the probe never owns the input).
    TAVProbe* GetProbe(int index);
    // Owned copies of the records the task was filled from, one per input and output slot
    // (0 .. MAX_FILES-1); a slot never filled holds a default record. Callers fill the overlay
    // fields of an output record (TOutputCallerFields) after SetOutputFile and read them in their
    // custom hook.
    void StoreInputOptions(int index, const TInputOptions& options);
    void StoreOutputOptions(int index, const TOutputOptions& options);
    void ResetInputOptions(int index);
    void ResetOutputOptions(int index);
    const TInputOptions& InputOptions(int index) const;
    TOutputOptions& OutputOptions(int index);

    // A task whose output is set holds no file until its run: its inputs are closed (the probes
    // then describe nothing) and the run opens them again, as OpenInputs does for a filling step
    // that reads them. OpenInputs gives false with the converter's LastErrMsg. Meanwhile its
    // encoders' private data is parked (TCustomFFmpeg::ParkEncoders) until the run.
    void CloseInputsUntilRun();
    bool OpenInputs();

    // Switches one post hook on or off. Waits for the post-hook lock serving the main thread, so a
    // conversion thread handing a preview to the main thread under that lock cannot dead-lock.
    void SetPostHook(TPostHook kind, bool on);

    // Carried for the realtime preview (never read by the engine): the host's page control, the
    // tab caption (output name without folder) and the handler of a shown preview tab.
    void* FPagectrl = nullptr;
    std::string FfileName;
    std::function<void()> FTabSheetShowEvent;

    // ---- Run control --------------------------------------------------------------------------
    // Starts the task's one run. Does nothing (false) when it is converting or has terminated.
    // A task whose stop was requested, or that lacks an output or an input, terminates at once
    // without converting (false). Otherwise with useThread the run goes to a new thread of the
    // given priority (true); without, the run happens here and false is returned when it is over.
    bool StartConvert(bool useThread, TThreadPriority priority);
    // Asks for a stop (a task not started yet will never convert) and releases a paused thread.
    // With waitFor, returns once the conversion thread has ended; on the main thread the wait
    // serves the main-thread hand-overs. No wait on the task's own thread.
    void Stop(bool waitFor);
    // Hold / release the conversion thread at its next checkpoint; no effect without a thread.
    void Pause();
    void Resume();
    // The component's stop: a converting task is stopped as by Stop, a task that never started
    // gets its terminate notification now (in this thread), a terminated task is left alone.
    void StopOrFinish(bool waitFor);

    // Runs only the quality search of the task's video encoder on this thread, set up as the
    // task's run would be, then frees what it opened; no output file is written and the task can
    // still run. What the search came to: Setting -1 without a quality target or once Stop came
    // first. Raises FFmpegException as a run fails.
    TQualityOutcome SearchQuality();

    bool Converting() const;
    bool Terminated() const;
    bool FatalException() const;
    std::string FatalMessage() const;
    // The conversion reached its end without a stop request (the converter's Finished).
    bool Finished() const;

    // Called once per task when it terminates, in the thread that ended it (its conversion thread,
    // the starting thread, or the thread that stopped it before its start). Set while filling.
    std::function<void(TFFmpeg& sender)> FOnTerminate;

private:
    void RunConversion();
    // The run of a task whose output has a target size (SizedRun.cpp): the video bit rate worked
    // out from the target, a first pass where the encoder has one, and encodes again at a lower
    // rate while the file is over its target. Raises FFmpegException when the target cannot be met.
    void ConvertToSize();
    // Fills the converter again from the stored records, the output from output in their place.
    void Refill(const TOutputOptions& output);
    void FailStart(const std::string& message);
    // The end of a task that never converts (it created no output file): what it holds is
    // released and it notifies.
    void FinishUnconverted();
    void SetFatal(const std::string& message);
    // Detaches the probes and frees what the run opened.
    void ReleaseConversionState();
    void NotifyTerminate();

    std::unique_ptr<TCustomFFmpeg> FConverter; // first: freed last
    std::array<TInputOptions, MAX_FILES> FInputOptions;
    std::array<TOutputOptions, MAX_FILES> FOutputOptions;
    std::array<std::unique_ptr<TAVProbe>, MAX_FILES> FAVProbes; // after the records: freed first

    mutable std::mutex FStateLock; // guards the flags and the fatal message below
    bool FConverting = false;
    bool FTerminated = false;
    bool FHasThread = false; // a conversion thread runs the task and has not notified yet
    bool FFatalException = false;
    std::string FFatalMessage;

    // Set from the start of the conversion until just before its notification; only the thread
    // that runs the conversion resets it.
    std::optional<TRunningTaskScope> FRunning;
    TPauseGate FGate;
    TEvent FStopEvent{true};                // reset while a conversion thread runs
    std::atomic<std::thread::id> FThreadId; // of the conversion thread, set by that thread
    std::jthread FThread;                   // joined by the destructor
};

} // namespace lumavid
