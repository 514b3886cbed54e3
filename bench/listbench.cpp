// lumavid-listbench: adds every file of a folder to the desktop program's file list, through the
// list commands, the job list (kept on disk as the program keeps it, in OUTPUT_FOLDER/JobList.dat)
// and the engine, offscreen. Prints one line:
//   <files added> <files/s> <longest gap in event processing, ms> <opens per file> <files/CPU s>
//   <open files held> <MB held> <files in the output folder>
// Files per CPU second (the main thread's) is what an idle machine would reach; the machine may
// be shared. Open files and MB are what the listed jobs hold beyond the empty window (descriptors,
// resident memory); the output folder's files leave out JobList.dat.
// The gap is the longest delay of a 1 ms timer while the files are added: how long the window
// would not have answered the user. Opens are the times a file of the media folder was opened
// (as the file system reports them), per file added.
//
//   lumavid-listbench PROGRAM_FOLDER MEDIA_FOLDER OUTPUT_FOLDER

#include "app/list/FilesModel.h"
#include "app/list/ListCommands.h"
#include "app/list/SavedListSession.h"
#include "app/profiles/ProfileSelectors.h"
#include "app/window/MainControls.h"
#include "app/window/MainMenus.h"
#include "app/window/WindowStatus.h"
#include "core/list/CatalogueJobSource.h"
#include "core/list/FindFiles.h"
#include "core/list/JobList.h"
#include "core/settings/AppPaths.h"
#include "core/settings/Platform.h"
#include "engine/runtime/FFmpegLoader.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMenuBar>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <sys/inotify.h>
#include <unistd.h>

using namespace lumavid;

namespace {

// Counts the opens of the files of a folder. Read while the files are added, so that the kernel's
// event queue never overflows.
class TOpenCounter {
public:
    explicit TOpenCounter(const std::string& folder)
        : FFd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (FFd >= 0) inotify_add_watch(FFd, folder.c_str(), IN_OPEN);
    }
    ~TOpenCounter() {
        if (FFd >= 0) close(FFd);
    }
    TOpenCounter(const TOpenCounter&) = delete;
    TOpenCounter& operator=(const TOpenCounter&) = delete;

    void Read() {
        alignas(inotify_event) char buffer[64 * 1024];
        for (ssize_t n; FFd >= 0 && (n = read(FFd, buffer, sizeof buffer)) > 0;)
            for (char* p = buffer; p < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                FOpens += (event->mask & IN_OPEN) != 0 && event->len > 0; // not the folder
                p += sizeof(inotify_event) + event->len;
            }
    }
    long Opens() const { return FOpens; }

private:
    int FFd;
    long FOpens = 0;
};

int OpenDescriptors() {
    int count = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator it("/proc/self/fd", error), end; !error && it != end;
         it.increment(error))
        ++count;
    return count;
}

double ResidentMegabytes() {
    long pages = 0, resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

int FilesIn(const std::string& folder) {
    int count = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error))
        count += it->path().filename() != "JobList.dat";
    return count;
}

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    RaiseOpenFileLimit();
    TuneAllocatorForMediaLibraries();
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
    TProfileSelectors profiles(controls.cbxProfile1, controls.cbxProfile2,
                               AppPath() + "Lumavid.qrv", 0, 0);
    TFFmpegVCL engine;
    engine.LoadAVLib(AppPath() + "bin/Qorvdll");
    TCatalogueJobSource source(profiles.Catalogue());
    TEngineTasks tasks(engine);
    TJobList list(source, tasks);
    list.SetOutputFolder(argv[3]);
    controls.FilesModel->SetJobList(&list);
    TSavedListSession saving(&window, std::string(argv[3]) + "/JobList.dat");
    saving.Attach(list);
    TWindowStatus status(controls, menus);
    TListCommands commands(&window, *controls.lvFiles, status, list, &profiles, nullptr);
    window.resize(900, 600);
    window.show();

    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    TOpenCounter opens(argv[2]);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sinceTick.restart());
        opens.Read();
    });
    const std::vector<std::string> files = FindFiles(argv[2], false);
    QElapsedTimer clock;
    QTimer::singleShot(0, [&] {
        const int emptyDescriptors = OpenDescriptors();
        const double emptyMegabytes = ResidentMegabytes();
        ticker.start(1);
        sinceTick.start();
        clock.start();
        const double cpuStart = ThreadCpuSeconds();
        commands.AddPaths(files, false);
        const double seconds = clock.nsecsElapsed() / 1e9;
        const double cpuSeconds = ThreadCpuSeconds() - cpuStart;
        ticker.stop();
        opens.Read();
        std::printf("%d %.0f %lld %.2f %.0f %d %.0f %d\n", list.Count(),
                    seconds > 0 ? list.Count() / seconds : 0, static_cast<long long>(longestGap),
                    list.Count() ? double(opens.Opens()) / list.Count() : 0.0,
                    cpuSeconds > 0 ? list.Count() / cpuSeconds : 0,
                    OpenDescriptors() - emptyDescriptors, ResidentMegabytes() - emptyMegabytes,
                    FilesIn(argv[3]));
        controls.FilesModel->SetJobList(nullptr);
        app.quit();
    });
    return app.exec();
}
