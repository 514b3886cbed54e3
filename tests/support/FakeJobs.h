#pragma once

// A job source and an engine task list for tests of the file list, without media files and
// without the engine.

#include "core/list/JobSource.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace lumavid::test {

// Makes jobs that convert to ".mp4" under the real naming rules.
class TFakeSource : public TJobSource {
public:
    int Builds = 0;

    TJob Build(const TOutFileSet& record, const TInputFacts& input, const std::string& folder,
               const TNamesInUse& inUse) override {
        ++Builds;
        const auto exists = [&](const std::string& path) {
            std::error_code ec;
            return inUse.WorkingFile(path) || std::filesystem::exists(path, ec);
        };
        TJob job;
        job.Record = record;
        job.Input = input;
        const TFinalName final = FinalOutputName(record.OutputFileName, record.FileName, folder,
                                                 ".mp4", inUse.ShownByRow, exists);
        job.Record.OutputFileName = final.Name;
        job.InputOptions.FileName = record.FileName;
        job.OutputOptions.FileName =
            WorkingFileName(folder, ".mp4", exists, inUse.WorkingFileCount);
        job.OutputOptions.FinalFileName = final.Path;
        return job;
    }
};

// The engine's task list as input names. Every input is 90 s and 3 MiB, except that an input
// whose name contains "bad" or is in Vanished cannot be opened and one whose name contains
// "refuse" is refused.
// Like the engine's, a task creates no file until it runs.
class TFakeEngine : public TJobEngine {
public:
    std::vector<std::string> Inputs;
    std::set<std::string> Vanished;

    std::optional<TInputFacts> OpenTask(int index, const TInputOptions& input,
                                        std::string& error) override {
        if (input.FileName.find("bad") != std::string::npos || Vanished.count(input.FileName)) {
            error = "Unknown format";
            return std::nullopt;
        }
        Inputs.insert(Inputs.begin() + index, input.FileName);
        TInputFacts facts;
        facts.FileName = input.FileName;
        facts.Duration = 90'000'000;
        facts.FileSize = 3 * 1024 * 1024;
        return facts;
    }
    bool SetTaskOutput(int index, const TJob&, std::string& error) override {
        if (Inputs[std::size_t(index)].find("refuse") == std::string::npos) return true;
        error = "Cannot convert, error: refused";
        return false;
    }
    void RemoveTask(int index) override { Inputs.erase(Inputs.begin() + index); }
    void ExchangeTasks(int i, int j) override { std::swap(Inputs[i], Inputs[j]); }
    void ClearTasks() override { Inputs.clear(); }
    int TaskCount() const override { return int(Inputs.size()); }
};

} // namespace lumavid::test
