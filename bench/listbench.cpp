// lumavid-listbench: adds every file of a folder to the desktop program's file list, through the
// list commands, the job list (kept on disk as the program keeps it, in OUTPUT_FOLDER/JobList.dat),
// the probe and the engine, offscreen. Prints one line:
//   <files added> <files/s> <longest gap in event processing, ms> <probes per file>
// The gap is the longest delay of a 1 ms timer while the files are added: how long the window
// would not have answered the user.
//
//   lumavid-listbench PROGRAM_FOLDER MEDIA_FOLDER OUTPUT_FOLDER

#include "app/FilesModel.h"
#include "app/JobListSaving.h"
#include "app/ListCommands.h"
#include "app/ListEnabling.h"
#include "app/MainControls.h"
#include "app/MainMenus.h"
#include "app/ProfileSelectors.h"
#include "core/AppPaths.h"
#include "core/Platform.h"
#include "core/list/EngineJobs.h"
#include "core/list/FindFiles.h"
#include "core/list/JobList.h"
#include "engine/runtime/FFmpegLoader.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMenuBar>
#include <QTimer>
#include <cstdio>

using namespace lumavid;

namespace {

// Counts the probes the list asks for.
class TCountingSource : public TJobSource {
public:
    explicit TCountingSource(TJobSource& source) : FSource(source) {}
    int Builds = 0;
    std::optional<TJob> Build(const TOutFileSet& record, const std::string& folder,
                              const TNamePredicate& takenByRow, const TNamePredicate& takenFile,
                              std::string& error) override {
        ++Builds;
        return FSource.Build(record, folder, takenByRow, takenFile, error);
    }

private:
    TJobSource& FSource;
};

} // namespace

int main(int argc, char** argv) {
    RaiseOpenFileLimit();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr,
                     "usage: lumavid-listbench PROGRAM_FOLDER MEDIA_FOLDER OUTPUT_FOLDER\n");
        return 2;
    }
    SetAppPath(argv[1]);
    GlobalLoader().SetLibraryPath(AppPath() + "bin/Qorvdll");
    if (!GlobalLoader().Load(ConverterLibraries)) {
        std::fprintf(stderr, "listbench: cannot load the media libraries\n");
        return 1;
    }
    QWidget window;
    TMainControls controls(&window);
    QMenuBar menuBar(&window);
    TMainMenus menus(&menuBar, &window);
    controls.edOutPath->setText(QString::fromLocal8Bit(argv[3]));
    TProfileSelectors profiles(controls.cbxProfile1, controls.cbxProfile2,
                               AppPath() + "Lumavid.qrv", 0, 0);
    TFFmpegVCL engine;
    engine.LoadAVLib(AppPath() + "bin/Qorvdll");
    TProbeJobSource probeSource(profiles.Catalogue(), AppPath() + "bin/Qorvdll");
    TCountingSource source(probeSource);
    TEngineJobs engineJobs(engine);
    TOutFileSetList records;
    TJobList list(records, source, engineJobs);
    controls.FilesModel->SetJobList(&list);
    TJobListSaving saving(&window, std::string(argv[3]) + "/JobList.dat");
    saving.Attach(list);
    TListEnabling enabling(controls, menus);
    TListCommands commands(&window, controls, menus, enabling, list, &profiles,
                           [] { return false; });
    window.resize(900, 600);
    window.show();

    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
    const std::vector<std::string> files = FindFiles(argv[2], false);
    QElapsedTimer clock;
    QTimer::singleShot(0, [&] {
        ticker.start(1);
        sinceTick.start();
        clock.start();
        commands.AddPaths(files, false);
        const double seconds = clock.nsecsElapsed() / 1e9;
        ticker.stop();
        std::printf("%d %.0f %lld %.2f\n", list.Count(), seconds > 0 ? list.Count() / seconds : 0,
                    static_cast<long long>(longestGap),
                    list.Count() ? double(source.Builds) / list.Count() : 0.0);
        controls.FilesModel->SetJobList(nullptr);
        app.quit();
    });
    return app.exec();
}
