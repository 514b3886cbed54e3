#pragma once

// A job source and an engine task list for tests of the file list, without media files and
// without the engine.

#include "core/list/JobSource.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace lumavid::test {

// Makes jobs without probing: an input whose name contains "bad" cannot be opened; every job
// converts to ".mp4" under the real naming rules.
class TFakeSource : public TJobSource {
public:
    int Builds = 0;

    std::optional<TJob> Build(const TOutFileSet& record, const std::string& folder,
                              const TNamePredicate& takenByRow, const TNamePredicate& takenFile,
                              std::string& error) override {
        ++Builds;
        if (record.FileName.find("bad") != std::string::npos) {
            error = "Unknown format";
            return std::nullopt;
        }
        const auto exists = [&](const std::string& path) {
            std::error_code ec;
            return takenFile(path) || std::filesystem::exists(path, ec);
        };
        TJob job;
        job.Record = record;
        job.Input.Duration = 90'000'000;
        job.Input.FileSize = 3 * 1024 * 1024;
        const TFinalName final = FinalOutputName(record.OutputFileName, record.FileName, folder,
                                                 ".mp4", takenByRow, exists);
        job.Record.OutputFileName = final.Name;
        job.InputOptions.FileName = record.FileName;
        job.OutputOptions.FileName = WorkingFileName(folder, ".mp4", exists);
        job.OutputOptions.FinalFileName = final.Path;
        return job;
    }
};

// The engine's task list as input names; an input whose name contains "refuse" is refused. With
// CreateFiles, a task creates its (empty) working file as the engine does.
class TFakeEngine : public TJobEngine {
public:
    std::vector<std::string> Inputs;
    bool CreateFiles = false;

    bool InsertTask(int index, TJob& job, std::string& error) override {
        if (job.InputOptions.FileName.find("refuse") != std::string::npos) {
            error = "Cannot convert, error: refused";
            return false;
        }
        Inputs.insert(Inputs.begin() + index, job.InputOptions.FileName);
        if (CreateFiles) std::ofstream(job.OutputOptions.FileName);
        return true;
    }
    void RemoveTask(int index) override { Inputs.erase(Inputs.begin() + index); }
    void ExchangeTasks(int i, int j) override { std::swap(Inputs[i], Inputs[j]); }
    void ClearTasks() override { Inputs.clear(); }
    int TaskCount() const override { return int(Inputs.size()); }
};

} // namespace lumavid::test
