// lumavid-drivebench: converts files, JOBS at once, the way a user's command does it, timed from
// the moment the files are handed over until every output has its final name. MODE is
//   preview  the desktop program's main window, offscreen: the files are added to the file list
//            and the conversion driver runs them, with the realtime preview on
//   plain    the same with the realtime preview off
//   cli      the command line's convert command, in this process
// The last line printed is "<seconds> <most realtime preview tabs at once> <peak resident KB>",
// the peak taken from when the clock starts (the kernel's high-water mark is reset then). The
// engine libraries are loaded before the clock starts in every mode. The window's list reload,
// which follows the end of a run after a fixed 500 ms, is done at once: the wait is not work. The
// program folder's language file and catalogue are copied into a folder of its own, so the options
// of the program folder are neither read nor written.
//
//   lumavid-drivebench PROGRAM_FOLDER "Category/Item" OUTPUT_FOLDER JOBS MODE FILE...

#include "app/profiles/ProfileSelectors.h"
#include "app/run/ConversionDriver.h"
#include "app/ui/Messages.h"
#include "app/ui/QtMainThread.h"
#include "app/window/MainFrm.h"
#include "cli/CliArgs.h"
#include "cli/CliProgram.h"
#include "cli/Commands.h"
#include "core/list/JobList.h"
#include "core/profiles/ProfileLookup.h"
#include "core/settings/AppPaths.h"
#include "preview/realtime/RealtimePreview.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace lumavid;

namespace {

enum class TMode { Preview, Plain, Cli };

struct TArguments {
    QString ProgramFolder, Profile, OutputFolder;
    int Jobs = 1;
    TMode Mode = TMode::Plain;
    std::vector<std::string> Files;
};

bool Parse(int argc, char** argv, TArguments& args) {
    if (argc < 7) return false;
    args.ProgramFolder = QString::fromLocal8Bit(argv[1]);
    args.Profile = QString::fromLocal8Bit(argv[2]);
    args.OutputFolder = QDir(QString::fromLocal8Bit(argv[3])).absolutePath();
    args.Jobs = std::atoi(argv[4]);
    const std::string mode = argv[5];
    if (mode == "preview")
        args.Mode = TMode::Preview;
    else if (mode == "cli")
        args.Mode = TMode::Cli;
    else if (mode != "plain")
        return false;
    for (int i = 6; i < argc; ++i)
        args.Files.push_back(QDir(QString::fromLocal8Bit(argv[i])).absolutePath().toStdString());
    return args.Jobs >= 1 && args.Jobs <= 20;
}

// A program folder of its own with the language file and the catalogue of source.
bool MakeProgramFolder(const QString& source, const QString& folder) {
    QDir(folder).mkpath("Languages");
    QDir(folder).mkpath("bin/Qorvdll");
    return QFile::copy(source + "/Languages/En.lang", folder + "/Languages/En.lang") &&
           QFile::copy(source + "/Lumavid.qrv", folder + "/Lumavid.qrv");
}

// The peak resident memory is measured from now on.
void ResetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The peak resident memory in KB (VmHWM); 0 when it cannot be read.
long PeakMemory() {
    std::ifstream status("/proc/self/status");
    std::string key;
    long kb = 0;
    while (status >> key)
        if (key == "VmHWM:" && status >> kb) return kb;
    return 0;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "lumavid-drivebench: %s\n", message.c_str());
    return 1;
}

// The command line's convert command over the files.
int RunCommandLine(const TArguments& args) {
    std::string error;
    if (!LoadEngineLibraries(error)) return Fail(error);
    TCliArguments command;
    command.Command = TCliCommand::Convert;
    command.Profile = args.Profile.toStdString();
    command.OutputFolder = args.OutputFolder.toStdString();
    command.Jobs = args.Jobs;
    command.Files = args.Files;
    ResetPeakMemory();
    const auto start = std::chrono::steady_clock::now();
    const int status = RunConvert(command);
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    std::printf("%.3f 0 %ld\n", seconds.count(), PeakMemory());
    return status == esSuccess ? 0 : Fail("the convert command failed");
}

// The main window's driver over the files, offscreen.
int RunWindow(QApplication& app, const TArguments& args) {
    TMainThreadDispatcherInstallation dispatcher;
    TMessageRecorder messages; // no modal box stops the run
    TfrmMain window(QString::fromStdString(AppPath()));
    if (window.Terminated() || window.Driver() == nullptr)
        return Fail("the main window cannot be used");
    const TProfileIndex profiles(window.ProfileSelectors()->Catalogue());
    const TProfileRef* profile = profiles.Find(args.Profile.toStdString());
    if (profile == nullptr) return Fail("no profile " + args.Profile.toStdString());
    const int category = profile->Category, item = profile->Item;

    const bool preview = args.Mode == TMode::Preview;
    TProgramSettings settings = window.ProgramSettings();
    settings.ThreadCount = args.Jobs;
    settings.AfterDone = 0;
    settings.ShowRTPreview = preview;
    window.SetProgramSettings(settings);
    window.RealtimePreview()->SetEnabled(*window.QorvFFmpeg(), preview);
    window.Controls().edOutPath->setText(args.OutputFolder);
    window.JobList()->SetOutputFolder(args.OutputFolder.toStdString());
    window.show();

    TConversionDriver& driver = *window.Driver();
    int tabs = 0;
    QTimer tabCounter;
    QObject::connect(&tabCounter, &QTimer::timeout,
                     [&] { tabs = std::max(tabs, window.RealtimePreview()->TabCount()); });
    QObject::connect(&driver, &TConversionDriver::RunEnded, &driver,
                     &TConversionDriver::TimerReLoadListTimer, Qt::QueuedConnection);
    QElapsedTimer clock;
    int status = 0;
    QObject::connect(&driver, &TConversionDriver::ListReloaded, [&] {
        const double seconds = clock.nsecsElapsed() / 1e9;
        for (const TTaskResult& result : driver.Results())
            if (result.Outcome != TTaskOutcome::Finished) status = Fail(result.Message);
        std::printf("%.3f %d %ld\n", seconds, tabs, PeakMemory());
        app.quit();
    });
    QTimer::singleShot(0, [&] {
        ResetPeakMemory();
        clock.start();
        for (const std::string& file : args.Files) {
            std::string error;
            if (window.JobList()->AddFilesToList(file, category, item, error) !=
                TAddOutcome::Added) {
                status = Fail(file + ": " + error);
                app.quit();
                return;
            }
        }
        tabCounter.start(50);
        driver.Start();
    });
    app.exec();
    return status;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TArguments args;
    if (!Parse(argc, argv, args)) {
        std::fputs("usage: lumavid-drivebench PROGRAM_FOLDER \"Category/Item\" OUTPUT_FOLDER JOBS "
                   "preview|plain|cli FILE...\n",
                   stderr);
        return 2;
    }
    QTemporaryDir program;
    if (!program.isValid() || !MakeProgramFolder(args.ProgramFolder, program.path()))
        return Fail("cannot prepare a program folder from " + args.ProgramFolder.toStdString());
    SetAppPath(program.path().toStdString() + "/");
    return args.Mode == TMode::Cli ? RunCommandLine(args) : RunWindow(app, args);
}
