// The engine component: libraries, properties and building the task list.

#include "engine/component/FFmpegVCL.h"

#include "engine/converter/FFmpeg.h"
#include "engine/runtime/FFmpegException.h"
#include "engine/runtime/FFmpegLoader.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace lumavid {

namespace {

// "stream:<identity>:<private data>": the name a stream object is handed to the libraries under.
std::string StreamName(const void* stream, const std::string& privateData) {
    // The address is written in decimal: a stream at 4096 with private data "a" becomes
    // "stream:4096:a". Only the address is used, the stream itself is not read here.
    return "stream:" + std::to_string(reinterpret_cast<std::uintptr_t>(stream)) + ":" + privateData;
}

// Closes the inputs of a task that has an output when a filling step ends.
struct TCloseInputsOnExit {
    TFFmpeg& task;
    ~TCloseInputsOnExit() { task.CloseInputsUntilRun(); }
};

} // namespace

TCustomFFmpegVCL::TCustomFFmpegVCL() : FAVProbe(std::make_unique<TAVProbe>()) {}

TCustomFFmpegVCL::~TCustomFFmpegVCL() {
    {
        std::lock_guard lock(FRunLock);
        FPendingTasks = 0;
    }
    // Each Stop returns after that task's conversion thread has signalled its end, so the tasks
    // stop one after another. They must be done before the list is cleared, because their
    // callbacks use this component and the task objects.
    for (const auto& task : FFFmpegList)
        task->Stop(true);
    FNotifier.WaitIdle();
    FFFmpegList.clear();
    FAVProbe.reset();
}

bool TCustomFFmpegVCL::LoadAVLib(const std::string& APath) {
    GlobalLoader().SetLibraryPath(APath);
    if (GlobalLoader().Load(ConverterLibraries)) return true;
    // Written on failure only; a successful load leaves an earlier message in place.
    FLastErrMsg = GlobalLoader().LastErrMsg();
    return false;
}

bool TCustomFFmpegVCL::AVLibLoaded() const {
    return GlobalLoader().Loaded(ConverterLibraries);
}

void TCustomFFmpegVCL::UnloadAVLib() {
    GlobalLoader().Unload(ConverterLibraries);
}

void TCustomFFmpegVCL::SetPreview(bool value) {
    // Kept for tasks created later, which read it in CreateTask, while the loop switches the
    // existing ones. There is no working check, so it can be switched during a run; each call may
    // wait for the post-hook lock.
    FPreview = value;
    for (const auto& task : FFFmpegList)
        task->SetPostHook(phPreview, value);
}

void TCustomFFmpegVCL::SetPreviewBitmap(bool value) {
    FPreviewBitmap = value;
    for (const auto& task : FFFmpegList)
        task->SetPostHook(phBitmap, value);
}

void TCustomFFmpegVCL::SetProgressInterval(int value) {
    // Values under 100 are raised to it: 20 becomes 100, 250 stays 250.
    FProgressInterval = std::max(value, 100);
}

// Callers run this before their try blocks, so misuse reaches the host as an exception and not as
// a false or -1 result with FLastErrMsg.
void TCustomFFmpegVCL::CheckNotWorking(const char* operation) const {
    if (FWorking) throw std::runtime_error(std::string("Cannot ") + operation + " while working.");
}

TFFmpeg& TCustomFFmpegVCL::TaskAt(int index) const {
    if (index < 0 || index >= TasksCount())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    return *FFFmpegList[static_cast<size_t>(index)];
}

TFFmpeg* TCustomFFmpegVCL::Tasks(int ATaskIndex) const {
    return &TaskAt(ATaskIndex);
}

// Compares addresses, not contents. Inserting, removing and exchanging tasks shift positions, so
// an index has to be looked up afresh; -1 means the task is not in the list.
int TCustomFFmpegVCL::IndexOf(const TFFmpeg& task) const {
    for (size_t i = 0; i < FFFmpegList.size(); ++i)
        if (FFFmpegList[i].get() == &task) return static_cast<int>(i);
    return -1;
}

int TCustomFFmpegVCL::AddTask(const std::string& AFileName, TInputOptions* AOptions) {
    CheckNotWorking("AddTask");
    return CreateTask(FFFmpegList.size(), AFileName, AOptions, false);
}

int TCustomFFmpegVCL::AddTask(const std::string& AFileName, const std::string& AExtOptions) {
    // A local record is enough, because the task stores its own copy.
    TInputOptions options = InputOptionsFromText(AExtOptions);
    return AddTask(AFileName, &options);
}

int TCustomFFmpegVCL::AddTask(const std::istream* AStream, const std::string& APrivateData,
                              TInputOptions* AOptions) {
    return AddTask(StreamName(AStream, APrivateData), AOptions);
}

int TCustomFFmpegVCL::InsertInputFile(int index, const std::string& AFileName,
                                      TInputOptions* AOptions) {
    CheckNotWorking("AddTask");
    // An index equal to the count is allowed and appends: with three tasks, 0 to 3 are valid here,
    // while TaskAt accepts 0 to 2.
    if (index < 0 || index > TasksCount())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    return CreateTask(static_cast<size_t>(index), AFileName, AOptions, true);
}

// Builds the task outside the list and inserts it only once its input is open. A failure on the
// way destroys it, leaves the list as it was and gives -1 with the reason in FLastErrMsg.
int TCustomFFmpegVCL::CreateTask(size_t position, const std::string& fileName,
                                 TInputOptions* options, bool insert) {
    try {
        // Checked before the task is made, because InitTask needs the libraries bound.
        if (!AVLibLoaded()) throw FFmpegException("The converter libraries are not loaded.");
        auto task = std::make_unique<TFFmpeg>();
        task->InitTask();
        task->SetVerbose(FVerbose);
        task->SetPostHook(phPreview, FPreview);
        task->SetPostHook(phBitmap, FPreviewBitmap);
        if (!OpenTaskInput(*task, fileName, options, insert)) {
            // Copied now, since the converter holding the message goes with the task on return.
            FLastErrMsg = task->Converter().LastErrMsg();
            return -1;
        }
        // The callbacks keep a reference to the task. The list holds pointers, so the object stays
        // at its address when the list grows or is reordered.
        BindTaskEvents(*task);
        FFFmpegList.insert(FFFmpegList.begin() + static_cast<std::ptrdiff_t>(position),
                           std::move(task));
        return static_cast<int>(position);
    } catch (const std::exception& e) {
        FLastErrMsg = e.what();
        return -1;
    }
}

bool TCustomFFmpegVCL::OpenTaskInput(TFFmpeg& task, const std::string& fileName,
                                     TInputOptions* options, bool insert) {
    TCustomFFmpeg& converter = task.Converter();
    // The count before opening is the index the new input will get: with two inputs open, slot is
    // 2. The record and the probe are stored under that same index.
    const int slot = converter.nb_input_files();
    try {
        if (options) {
            // This writes into the caller's record. A name already there is kept, but the file
            // opened below is still fileName.
            if (options->FileName.empty()) options->FileName = fileName;
            task.StoreInputOptions(slot, *options);
            converter.ApplyInputRecord(*options, insert);
        } else {
            task.ResetInputOptions(slot);
        }
        if (converter.OpenInputFile(fileName)) {
            // The probe gets a plain pointer; the converter goes on owning the input.
            task.GetProbe(slot)->SetFileHandle(converter.InputFiles()[slot].ctx.get());
            return true;
        }
    } catch (...) {
        // A failed open must not leave its record in a slot the next input will use. The exception
        // goes on to the caller, which turns it into FLastErrMsg.
        task.ResetInputOptions(slot);
        throw;
    }
    task.ResetInputOptions(slot);
    return false;
}

// The custom hook is not bound here: SetOutputFile adds it when an output record asks for it.
void TCustomFFmpegVCL::BindTaskEvents(TFFmpeg& task) {
    TConvertEvents& events = task.Converter().Events();
    events.OnProgress = [this, &task](const TProgressInfo& info) { DoProgress(task, info); };
    events.OnPreviewBitmap = [this, &task](const TPreviewInfo& info) {
        DoPreviewBitmap(task, info);
    };
    task.FOnTerminate = [this](TFFmpeg& sender) { DoTerminate(sender); };
}

bool TCustomFFmpegVCL::AddInputFile(int ATaskIndex, const std::string& AFileName,
                                    TInputOptions* AOptions) {
    CheckNotWorking("AddInputFile");
    TFFmpeg& task = TaskAt(ATaskIndex);
    // Refused here with a message, before the slot index could run past the last record.
    if (task.Converter().nb_input_files() >= MAX_FILES) {
        FLastErrMsg = "max input files " + std::to_string(MAX_FILES) + " reached";
        return false;
    }
    try {
        if (OpenTaskInput(task, AFileName, AOptions, false)) {
            // Has no effect while the task has no output, so inputs added before SetOutputFile
            // stay open.
            task.CloseInputsUntilRun();
            return true;
        }
        FLastErrMsg = task.Converter().LastErrMsg();
    } catch (const std::exception& e) {
        FLastErrMsg = e.what();
    }
    return false;
}

bool TCustomFFmpegVCL::AddInputFile(int ATaskIndex, const std::string& AFileName,
                                    const std::string& AExtOptions) {
    TInputOptions options = InputOptionsFromText(AExtOptions);
    return AddInputFile(ATaskIndex, AFileName, &options);
}

bool TCustomFFmpegVCL::SetOutputFile(int ATaskIndex, const std::string& AFileName,
                                     TOutputOptions* AOptions) {
    CheckNotWorking("SetOutputFile");
    TFFmpeg& task = TaskAt(ATaskIndex);
    TCustomFFmpeg& converter = task.Converter();
    // Index of the output about to be created; the catch block compares the count with it to learn
    // whether the output came into being.
    const int slot = converter.nb_output_files();
    if (slot >= MAX_FILES) {
        FLastErrMsg = "max output files " + std::to_string(MAX_FILES) + " reached";
        return false;
    }
    // The inputs of a task waiting for its run are closed; opened for this step, they are closed
    // again when it ends.
    const TCloseInputsOnExit closeInputs{task};
    try {
        // Creating an output reads the inputs, which an earlier SetOutputFile call on this task
        // has closed.
        if (!task.OpenInputs()) {
            FLastErrMsg = converter.LastErrMsg();
            return false;
        }
        if (AOptions) {
            if (AOptions->FileName.empty()) AOptions->FileName = AFileName;
            task.StoreOutputOptions(slot, *AOptions);
            converter.ApplyOutputRecord(*AOptions);
        }
        // Without a record the output is not a join; the null test comes first so that Join is not
        // read through a null pointer.
        if (converter.OpenOutputFile(AFileName, AOptions && AOptions->Join) < 0) {
            FLastErrMsg = converter.LastErrMsg();
            task.ResetOutputOptions(slot);
            return false;
        }
        // Attached after the output has opened, so a failed output leaves the hook as it was. The
        // converter has one such callback, so a second output asking for it sets it again rather
        // than adding another.
        if (AOptions && AOptions->CustomHook)
            converter.Events().OnCustomHook = [this, &task](THookInfo& info) {
                DoCustomHook(task, info);
            };
        if (AOptions) converter.ApplyNewStreamOptions(*AOptions);
        return true;
    } catch (const std::exception& e) {
        FLastErrMsg = e.what();
        // With slot 0, an exception before the output exists leaves the count at 0 and the record
        // is dropped. If ApplyNewStreamOptions throws, the count is already 1 and the record stays
        // with its output, though the call still returns false.
        if (converter.nb_output_files() == slot) task.ResetOutputOptions(slot);
        return false;
    }
}

bool TCustomFFmpegVCL::SetOutputFile(int ATaskIndex, const std::string& AFileName,
                                     const std::string& AExtOptions) {
    TOutputOptions options = OutputOptionsFromText(AExtOptions);
    return SetOutputFile(ATaskIndex, AFileName, &options);
}

bool TCustomFFmpegVCL::SetOutputStream(int ATaskIndex, const std::ostream* AStream,
                                       const std::string& APrivateData, TOutputOptions* AOptions) {
    return SetOutputFile(ATaskIndex, StreamName(AStream, APrivateData), AOptions);
}

void TCustomFFmpegVCL::RemoveTask(int ATaskIndex) {
    CheckNotWorking("RemoveTask");
    // Called only for its range check, which throws before erase could be given a bad position.
    TaskAt(ATaskIndex);
    // Destroys the task and moves the later ones down: after removing index 1 of three, the former
    // task 2 is task 1.
    FFFmpegList.erase(FFFmpegList.begin() + ATaskIndex);
}

void TCustomFFmpegVCL::Exchange(int ATaskIndex1, int ATaskIndex2) {
    CheckNotWorking("Exchange");
    // Both indexes are checked before anything moves. Only the owning pointers are swapped, so the
    // callbacks bound to each task stay valid.
    TaskAt(ATaskIndex1);
    TaskAt(ATaskIndex2);
    std::swap(FFFmpegList[static_cast<size_t>(ATaskIndex1)],
              FFFmpegList[static_cast<size_t>(ATaskIndex2)]);
}

void TCustomFFmpegVCL::ClearTasks() {
    // Looser than CheckNotWorking: once the run has terminated the list may be cleared although
    // FWorking is still set, and it is reset below.
    if (FWorking && !FTerminated) throw std::runtime_error("Cannot ClearTasks while working.");
    FFFmpegList.clear();
    FLastErrMsg.clear();
    // Taken after the tasks are gone, because destroying one can wait for its thread and that wait
    // should not hold FRunLock.
    std::lock_guard lock(FRunLock);
    FCompleteTasks = 0;
    FCurrentTask = -1;
    FPendingTasks = 0;
    FTerminated = false;
    FThreadMode = false;
    FWorking = false;
}

} // namespace lumavid
