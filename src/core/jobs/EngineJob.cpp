#include "core/jobs/EngineJob.h"

#include "core/OutputNaming.h"

namespace lumavid {

bool AddToEngine(TFFmpegVCL& engine, TJob& job, std::string& error, int index) {
    const std::string& input = job.InputOptions.FileName;
    const int task = index >= 0 && index < engine.TasksCount()
                         ? engine.InsertInputFile(index, input, &job.InputOptions)
                         : engine.AddTask(input, &job.InputOptions);
    if (task < 0) {
        error = "File open error! " + engine.LastErrMsg();
        return false;
    }
    if (!engine.SetOutputFile(task, job.OutputOptions.FileName, &job.OutputOptions)) {
        error = "Cannot convert, error: " + engine.LastErrMsg();
        engine.RemoveTask(task);
        return false;
    }
    engine.Tasks(task)->FfileName = FileNameOf(job.OutputOptions.FileName);
    return true;
}

} // namespace lumavid
