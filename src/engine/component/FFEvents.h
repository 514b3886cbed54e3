#pragma once

// The event records of a conversion task, and the callbacks through which one conversion run
// reports to its host (the engine component) and is steered by it.

#include "engine/picture/Bitmap.h"

#include <cstdint>
#include <functional>
#include <string>

namespace lumavid {

// Progress of one task. The run fills every field but TaskIndex, which the component sets.
struct TProgressInfo {
    int TaskIndex = 0;
    int FileIndex = 0;       // input being converted (join mode advances it); -1 in the last report
    int FrameNumber = 0;     // frames of the first shown video output; -1 when there is none
    int FPS = 0;             // frames per second since the loop started; -1 without video
    float Quality = 0;       // coded picture quality of that video output; -1 for stream copy
    float BitRate = 0;       // kbit/s of output file 0 over the current duration
    int64_t CurrentSize = 0; // bytes of output file 0
    int64_t CurrentDuration = 0; // µs reached by the output
    int64_t TotalDuration = -1;  // µs expected; -1 when unknown
};

// What a task's quality target came to: the encoder's constant-quality setting it used (searched
// for by this run or given), the search's forecast for the whole video stream, and the score the
// whole output measured.
struct TQualityOutcome {
    double Setting = -1; // -1: the task had no quality target, or its run ended before the search
    std::string Option;  // the setting's option ("crf")
    bool Searched = false;
    int Trials = 0;
    double SearchSeconds = 0;
    double PredictedScore = -1;
    long long PredictedBytes = -1; // of the video stream
    double PredictedSeconds = -1;  // of encoding it
    double Score = -1;             // of the whole output; -1 when not measured
    double ScoreSeconds = 0;       // the time scoring it took
};

// End of one task (TaskIndex -1: end of the whole run).
struct TTerminateInfo {
    int TaskIndex = 0;
    bool Finished = false;  // ran to its end
    bool Exception = false; // ended with an error
    std::string ExceptionMsg;
    long long DecodeErrors = 0; // data the decoders refused; the output may be damaged
    TQualityOutcome Quality;
};

// A coded video picture that a preview converts into a bitmap of its own, only when it wants the
// picture: a shown frame costs one conversion and no copy, a skipped one costs nothing.
class TPreviewSource {
public:
    // Sizes target to the picture's display shape (its sample aspect ratio applied) scaled down
    // as a whole to fit maxWidth x maxHeight (0: no limit on that side), and fills it with the
    // picture. False when the picture cannot be converted; target then holds no usable picture.
    virtual bool CopyTo(TBitmap& target, int maxWidth, int maxHeight) const = 0;

protected:
    ~TPreviewSource() = default;
};

// One preview frame. Bitmap (phBitmap) and Picture (phPreview) belong to the converter and are
// valid only during the call; the other one is null.
struct TPreviewInfo {
    int TaskIndex = 0;
    const TBitmap* Bitmap = nullptr;
    const TPreviewSource* Picture = nullptr;
    int FrameNumber = 0;
    int64_t PTS = 0; // µs
};

// One decoded video frame handed to the custom hook. The handler may draw on Bitmap; when Update
// is still true afterwards the bitmap goes back into the frame. StopHook true detaches the hook
// for the rest of the task.
struct THookInfo {
    int TaskIndex = 0;
    TBitmap* Bitmap = nullptr;
    int FrameNumber = 0;
    int64_t PTS = 0; // µs
    bool Update = true;
    bool StopHook = false;
};

// The post hooks of a task (a set of bits).
enum TPostHook : unsigned { phPreview = 1, phBitmap = 2, phHBITMAP = 4 };
using TPostHooks = unsigned;

// How a run talks to its host. Every callback runs on the converting thread and may be left
// empty. A callback must not throw, except OnCustomHook, whose exception is logged and treated
// as "not updated".
struct TConvertEvents {
    // Progress figures, at most once per report interval (TaskIndex left 0).
    std::function<void(const TProgressInfo& info)> OnProgress;
    // Every pre-processed video frame while attached (TaskIndex left 0).
    std::function<void(THookInfo& info)> OnCustomHook;
    // phBitmap: a preview frame, at most once per preview interval (TaskIndex left 0).
    std::function<void(const TPreviewInfo& info)> OnPreviewBitmap;
    // phPreview: paints a preview frame (info.Picture) into the realtime preview; false when the
    // preview was closed (the kind is then switched off for the task).
    std::function<bool(const TPreviewInfo& info)> OnPreviewPaint;
    // The host frees its previewer: phPreview was switched off, or the task's run is over (its
    // conversion state freed, whatever the outcome). Called under the post-hook lock; any thread.
    std::function<void()> OnPreviewClosed;
    // Blocks while the task is paused; called once per packet and once per duplicated frame.
    std::function<void()> PauseGate;
};

} // namespace lumavid
