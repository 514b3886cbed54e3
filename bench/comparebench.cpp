// lumavid-comparebench: how long "Compare" in the edit dialog takes to answer, through the same
// compare run the dialog starts (a job's record made into engine options, an engine task encoding
// about two seconds around the shown picture, the scoring and the two pictures).
//
//   lumavid-comparebench PROGRAM_FOLDER FILE [PROFILE] [RUNS]
//
// Compares RUNS (default 5) pictures spread over FILE with the catalogue item PROFILE (default
// "H.264 MP4 - Phones, Tablets, TV/H.264 1080p TV") and prints each run's time, score and
// foreseen size, then the median and the worst time in seconds (target < 3 s).

#include "core/edit/CompareRun.h"
#include "core/profiles/ProfileLookup.h"
#include "core/settings/AppPaths.h"
#include "engine/component/FFmpegVCL.h"
#include "engine/probe/AVProbe.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace lumavid;

namespace {

constexpr const char* kDefaultProfile = "H.264 MP4 - Phones, Tablets, TV/H.264 1080p TV";
constexpr double kTargetSeconds = 3;

// Processor time of the whole process so far (every thread), in seconds.
double ProcessorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::int64_t DurationOf(const std::string& file) {
    TAVProbe probe;
    if (!probe.LoadFile(file)) throw std::runtime_error(probe.LastErrMsg());
    return probe.FileStreamInfo().Duration;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: lumavid-comparebench PROGRAM_FOLDER FILE [PROFILE] [RUNS]\n");
        return 2;
    }
    try {
        SetAppPath(std::filesystem::absolute(argv[1]).string() + "/");
        const std::string file = argv[2];
        const std::string profileName = argc > 3 ? argv[3] : kDefaultProfile;
        const int runs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 5;
        TFFmpegVCL libraries; // binds the converter's libraries for the whole run
        if (!libraries.LoadAVLib("")) throw std::runtime_error(libraries.LastErrMsg());
        const TProfileIndex index(LoadProfileCatalogue());
        const TProfileRef* profile = index.Find(profileName);
        if (profile == nullptr) throw std::runtime_error("unknown profile " + profileName);

        TCompareRequest request;
        request.Record.FileName = file;
        request.Record.ProfileCategory = profile->Category;
        request.Record.ProfileItem = profile->Item;
        request.Profile = ParseProfileOptions(profile->Cell);
        request.InputDuration = DurationOf(file);
        std::printf("compare on %s with %s\n", file.c_str(), profileName.c_str());
        std::vector<double> seconds;
        for (int i = 0; i < runs; ++i) {
            request.At = request.InputDuration * (i + 1) / (runs + 1);
            const auto began = std::chrono::steady_clock::now();
            const double processorBefore = ProcessorSeconds();
            TCompareRun run;
            const TCompareResult result = run.Run(request);
            seconds.push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
            const double processor = ProcessorSeconds() - processorBefore;
            if (result.State != TCompareResult::TState::Done)
                throw std::runtime_error("compare failed: " + result.Error);
            std::printf(
                "  at %5.2f s: %5.2f s (encode %5.2f s, score %4.2f s; processor %5.2f s)   "
                "ssim %.4f over %d pictures, %lld bytes, whole file about %.1f MB\n",
                double(request.At) / 1e6, seconds.back(), result.EncodeSeconds, result.ScoreSeconds,
                processor, result.Score, result.Pictures,
                static_cast<long long>(result.WindowBytes), double(result.EstimatedBytes) / 1e6);
        }
        std::vector<double> sorted = seconds;
        std::sort(sorted.begin(), sorted.end());
        const std::size_t n = sorted.size();
        const double median = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
        std::printf("  median %.2f s   worst %.2f s   (target < %.0f s: %s)\n", median,
                    sorted.back(), kTargetSeconds,
                    sorted.back() < kTargetSeconds ? "met" : "missed");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lumavid-comparebench: %s\n", e.what());
        return 1;
    }
}
