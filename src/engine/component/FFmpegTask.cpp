/*
 * Drives one converter through a single run and makes every ending meet in NotifyTerminate.
 * StartConvert claims the task under FStateLock, then either ends it unconverted or calls
 * RunConversion, here or on FThread. RunConversion turns exceptions into the stored fatal message,
 * releases what the run held and notifies. Stop works through three shared pieces: the converter's
 * stop request, the pause gate that must let a held thread go, and FStopEvent, which tells a
 * waiter that the thread is done. FStateLock is not recursive, so it is let go before a call that
 * takes it again.
 */
#include "engine/component/FFmpegTask.h"

#include "engine/converter/FFmpeg.h"
#include "engine/runtime/FFmpegException.h"
#include "engine/runtime/FFmpegLoader.h"
#include "engine/runtime/FFmpegLogger.h"
#include "engine/runtime/MainThread.h"
#include "engine/transcode/FrameHook.h"

#include <stdexcept>

namespace lumavid {

namespace {

// The slots are fixed arrays indexed without a bounds check of their own, so the slot accessors
// call this first.
void CheckSlot(int index) {
    if (index < 0 || index >= MAX_FILES)
        throw std::out_of_range("slot index out of bounds (" + std::to_string(index) + ")");
}

// Takes the post-hook lock. A conversion thread may hold it while it waits for the main thread,
// so the main thread keeps serving its hand-overs while it waits.
std::unique_lock<std::mutex> LockPostHooks() {
    std::unique_lock lock(PostHookLock(), std::try_to_lock);
    while (!lock.owns_lock()) {
        if (IsMainThread()) ProcessPendingMessages();
        // Sleeping between tries keeps the wait from spinning on a processor; on the main thread
        // each round serves the pending hand-overs first.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        lock.try_lock();
    }
    // Ownership moves to the caller, so the result must be kept in a named variable: a discarded
    // one would unlock at once.
    return lock;
}

} // namespace

TFFmpeg::TFFmpeg() : FConverter(std::make_unique<TCustomFFmpeg>()) {
    FConverter->Events().PauseGate = [this] { FGate.Wait(); };
}

TFFmpeg::~TFFmpeg() {
    Stop(true);
    // FStopEvent is set inside the thread's function, so the thread may still be returning when
    // Stop comes back. The join makes sure it no longer uses the members freed below.
    if (FThread.joinable()) FThread.join();
    for (auto& probe : FAVProbes)
        probe.reset();
    FConverter->FreeConversionState();
}

TConvertEvents& TFFmpeg::Events() {
    return FConverter->Events();
}

void TFFmpeg::InitTask() {
    TCustomFFmpeg& c = *FConverter;
    c.FreeConversionState();
    c.ResetOptionState();
    c.FMaxRecordingTime = false;
    c.FTotalOutputDuration = -1;
    c.FBroken = false;
    c.FFinished = false;
    std::lock_guard lock(FStateLock);
    // StartConvert refuses a task with FConverting or FTerminated set, so clearing both is what
    // makes the task startable.
    FConverting = FTerminated = FFatalException = false;
    FFatalMessage.clear();
}

void TFFmpeg::SetVerbose(int value) {
    FConverter->Fverbose = value;
}

TAVProbe* TFFmpeg::GetProbe(int index) {
    CheckSlot(index);
    if (!FAVProbes[index]) FAVProbes[index] = std::make_unique<TAVProbe>();
    return FAVProbes[index].get();
}

void TFFmpeg::StoreInputOptions(int index, const TInputOptions& options) {
    CheckSlot(index);
    FInputOptions[index] = options;
}

void TFFmpeg::StoreOutputOptions(int index, const TOutputOptions& options) {
    CheckSlot(index);
    FOutputOptions[index] = options;
}

void TFFmpeg::ResetInputOptions(int index) {
    CheckSlot(index);
    FInputOptions[index] = TInputOptions{};
}

void TFFmpeg::ResetOutputOptions(int index) {
    CheckSlot(index);
    FOutputOptions[index] = TOutputOptions{};
}

const TInputOptions& TFFmpeg::InputOptions(int index) const {
    CheckSlot(index);
    return FInputOptions[index];
}

TOutputOptions& TFFmpeg::OutputOptions(int index) {
    CheckSlot(index);
    return FOutputOptions[index];
}

void TFFmpeg::CloseInputsUntilRun() {
    // Without an output the inputs stay open, because the next filling step still reads them.
    if (FConverter->nb_output_files() == 0) return;
    // The probes hold plain pointers into the inputs, so they are detached before the inputs
    // close.
    for (auto& probe : FAVProbes)
        if (probe) probe->SetFileHandle(nullptr);
    FConverter->CloseInputFiles();
    FConverter->ParkEncoders();
}

bool TFFmpeg::OpenInputs() {
    if (!FConverter->InputFilesClosed()) return true;
    if (!FConverter->ReopenInputFiles()) return false;
    // Reopening gives the inputs new contexts, so each probe is pointed at the one with its own
    // index again.
    for (int i = 0; i < FConverter->nb_input_files(); ++i)
        GetProbe(i)->SetFileHandle(FConverter->InputFiles()[static_cast<size_t>(i)].ctx.get());
    return true;
}

void TFFmpeg::SetPostHook(TPostHook kind, bool on) {
    const auto lock = LockPostHooks();
    // Read and written back under the same lock, so two switches cannot lose each other's bit.
    // With preview and bitmap on (3), switching the preview off leaves 2.
    const TPostHooks hooks = FConverter->PostHooks();
    FConverter->SetPostHooksLocked(on ? (hooks | kind) : (hooks & ~TPostHooks(kind)));
}

bool TFFmpeg::StartConvert(bool useThread, TThreadPriority priority) {
    std::unique_lock lock(FStateLock);
    if (FConverting || FTerminated) return false;
    const TCustomFFmpeg& c = *FConverter;
    // The output is tested first, so a task that lacks both reports the missing output.
    const char* missing = c.nb_output_files() == 0  ? "At least one output file must be specified"
                          : c.nb_input_files() == 0 ? "At least one input file must be specified"
                                                    : nullptr;
    const bool broken = c.Broken();
    if (broken || missing) {
        FTerminated = true; // claimed here: a racing StopOrFinish leaves the task alone
        // Both endings below reach NotifyTerminate, which takes FStateLock itself.
        lock.unlock();
        if (broken)
            FinishUnconverted();
        else
            FailStart(missing);
        return false;
    }
    FConverting = true;
    // Counted before the thread exists, so the tasks started together share the cores at once.
    FRunning.emplace();
    if (!useThread) {
        // The whole run happens inside this call and locks FStateLock at its end, so holding it
        // here would block for good.
        lock.unlock();
        RunConversion();
        return false;
    }
    FHasThread = true;
    // Reset while FStateLock is held: a Stop that gets the lock afterwards waits for this run
    // instead of finding the event still set from before.
    FStopEvent.Reset();
    FThread = std::jthread([this, priority] {
        // Set before any callback can run, so a Stop called from one on this thread sees its own
        // id and skips the wait.
        FThreadId = std::this_thread::get_id();
        SetCurrentThreadPriority(priority);
        RunConversion();
        // Comes after RunConversion has notified, so a waiting Stop returns only once the
        // terminate handler is done.
        FStopEvent.Set();
    });
    return true;
}

void TFFmpeg::FailStart(const std::string& message) {
    ReleaseConversionState();
    GlobalLogger().Log(FConverter.get(), llQuiet, message);
    SetFatal(message);
    NotifyTerminate();
}

void TFFmpeg::RunConversion() {
    try {
        // The target size is read from slot 0 and is followed only with exactly one output; with
        // two outputs the task takes the plain path.
        if (FOutputOptions[0].TargetSizeBytes > 0 && FConverter->nb_output_files() == 1)
            ConvertToSize();
        else
            FConverter->Transcode();
    } catch (const std::exception& e) {
        const std::string message = e.what();
        GlobalLogger().Log(FConverter.get(), llQuiet, message);
        SetFatal(message);
    } catch (...) {
        // An exception leaving the function of a thread ends the process, so types not derived
        // from std::exception are caught too.
        GlobalLogger().Log(FConverter.get(), llQuiet, std::string("Unknown error"));
        SetFatal("Unknown error");
    }
    FConverter->CloseCodecs();
    ReleaseConversionState();
    FRunning.reset(); // before the notification, which may start the next task
    NotifyTerminate();
}

// Called before NotifyTerminate, so the terminate handler can already read the message.
void TFFmpeg::SetFatal(const std::string& message) {
    std::lock_guard lock(FStateLock);
    FFatalException = true;
    FFatalMessage = message;
}

void TFFmpeg::ReleaseConversionState() {
    for (auto& probe : FAVProbes)
        if (probe) probe->SetFileHandle(nullptr);
    FConverter->FreeConversionState();
    // The task's realtime previewer goes with its conversion state.
    if (FConverter->Events().OnPreviewClosed) {
        const auto lock = LockPostHooks();
        FConverter->Events().OnPreviewClosed();
    }
}

TQualityOutcome TFFmpeg::SearchQuality() {
    // Cleans up when the search throws as well as when it returns. On return the outcome is copied
    // out first and the destructor runs after it.
    struct TRelease {
        TFFmpeg& Task;
        ~TRelease() {
            Task.FConverter->CloseCodecs();
            Task.ReleaseConversionState();
        }
    } release{*this};
    FConverter->SearchQuality();
    return FConverter->QualityOutcome();
}

void TFFmpeg::NotifyTerminate() {
    {
        // The flags change together, so StopOrFinish cannot see a task that is neither converting
        // nor terminated and end it a second time. The block ends before the handler is called,
        // which may then ask Converting() or FatalMessage() without blocking on this lock.
        std::lock_guard lock(FStateLock);
        FConverting = false;
        FTerminated = true;
        FHasThread = false;
    }
    if (FOnTerminate) FOnTerminate(*this);
}

void TFFmpeg::Stop(bool waitFor) {
    {
        // Under the lock: a start either sees the request or has its thread registered already.
        std::lock_guard lock(FStateLock);
        FConverter->RequestStop();
    }
    // Resumed after the stop was requested, so a thread held at the gate finds the request when it
    // wakes.
    FGate.Resume();
    if (waitFor && std::this_thread::get_id() != FThreadId.load())
        WaitServingMainThread(FStopEvent);
}

void TFFmpeg::StopOrFinish(bool waitFor) {
    bool converting = false;
    {
        std::lock_guard lock(FStateLock);
        converting = FConverting;
        if (!converting) {
            if (FTerminated) return;
            FTerminated = true; // claimed here: a racing StartConvert does nothing
            FConverter->RequestStop();
        }
    }
    // Decided from the copy taken under the lock, since both branches lock FStateLock again.
    if (converting)
        Stop(waitFor);
    else
        FinishUnconverted();
}

void TFFmpeg::FinishUnconverted() {
    ReleaseConversionState();
    NotifyTerminate();
}

void TFFmpeg::Pause() {
    std::lock_guard lock(FStateLock);
    // A run on the starting thread is not paused: it could hold up the very thread that would call
    // Resume.
    if (FHasThread) FGate.Pause();
}

void TFFmpeg::Resume() {
    FGate.Resume();
}

bool TFFmpeg::Converting() const {
    std::lock_guard lock(FStateLock);
    return FConverting;
}

bool TFFmpeg::Terminated() const {
    std::lock_guard lock(FStateLock);
    return FTerminated;
}

bool TFFmpeg::FatalException() const {
    std::lock_guard lock(FStateLock);
    return FFatalException;
}

std::string TFFmpeg::FatalMessage() const {
    std::lock_guard lock(FStateLock);
    return FFatalMessage;
}

bool TFFmpeg::Finished() const {
    return FConverter->Finished();
}

} // namespace lumavid
