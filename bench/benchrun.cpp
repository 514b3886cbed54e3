// lumavid-benchrun: one conversion with the engine component driven directly in this process, with
// no command front end around it (no progress view, no host loop): the job is made by the same
// rules as the command line's, then converted on the calling thread.
// Usage: lumavid-benchrun PROGRAM_FOLDER "Category/Item" OUTPUT_FOLDER FILE

#include "cli/CliProgram.h"
#include "cli/CommandSupport.h"
#include "cli/HostDispatcher.h"
#include "core/jobs/EngineJob.h"
#include "core/jobs/JobBuilder.h"
#include "core/settings/AppPaths.h"
#include "engine/component/FFmpegVCL.h"

#include <clocale>
#include <cstdio>
#include <exception>
#include <string>

using namespace lumavid;

namespace {

int Fail(const std::string& message) {
    std::fprintf(stderr, "lumavid-benchrun: %s\n", message.c_str());
    return 1;
}

int Convert(const std::string& profileName, const std::string& outputFolder,
            const std::string& file) {
    std::string error;
    if (!LoadEngineLibraries(error)) return Fail(error);
    const TProfileRef profile = FindProfile(profileName);
    TJobSettings settings;
    settings.Profile = {profile.Category, profile.Item, profile.Cell};
    settings.OutputFolder = AbsolutePath(outputFolder);
    TJobBuilder builder(std::move(settings));
    const std::string path = AbsolutePath(file);

    THostDispatcher host;
    TFFmpegVCL engine;
    TEngineTasks tasks(engine);
    TNewTask task(tasks, 0, builder.Input(path));
    if (!task.Input() || !task.Keep(builder.Make(path, *task.Input())))
        return Fail(file + ": " + task.Error());
    engine.Start(0);
    const TFFmpeg& converter = *engine.Tasks(0);
    if (!converter.Finished()) return Fail(file + ": " + converter.FatalMessage());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
    if (argc != 5) {
        std::fputs("usage: lumavid-benchrun PROGRAM_FOLDER \"Category/Item\" OUTPUT_FOLDER FILE\n",
                   stderr);
        return 2;
    }
    try {
        SetAppPath(AbsolutePath(argv[1]));
        return Convert(argv[2], argv[3], argv[4]);
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
}
