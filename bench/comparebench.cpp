// lumavid-comparebench: how long "Compare" in the edit dialog takes to answer, through the same
// compare run the dialog starts (a job's record made into engine options, an engine task encoding
// about two seconds around the shown picture, the scoring and the two pictures).
//
//   lumavid-comparebench FILE [PROFILE] [RUNS]
//
// Compares RUNS (default 5) pictures spread over FILE with the catalogue item PROFILE (default
// "H.264 MP4 - Phones, Tablets, TV/H.264 1080p TV") and prints each run's time, score and
// foreseen size, then the median and the worst time in seconds (target < 3 s).

#include "core/edit/CompareRun.h"
#include "core/profiles/ProfileLookup.h"
#include "engine/component/FFmpegVCL.h"
#include "engine/probe/AVProbe.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

using namespace lumavid;

namespace {

constexpr const char* kDefaultProfile = "H.264 MP4 - Phones, Tablets, TV/H.264 1080p TV";
constexpr double kTargetSeconds = 3;

std::int64_t DurationOf(const std::string& file) {
    TAVProbe probe;
    if (!probe.LoadFile(file)) throw std::runtime_error(probe.LastErrMsg());
    return probe.FileStreamInfo().Duration;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: lumavid-comparebench FILE [PROFILE] [RUNS]\n");
        return 2;
    }
    try {
        const std::string file = argv[1];
        const std::string profileName = argc > 2 ? argv[2] : kDefaultProfile;
        const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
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
            TCompareRun run;
            const TCompareResult result = run.Run(request);
            seconds.push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
            if (result.State != TCompareResult::TState::Done)
                throw std::runtime_error("compare failed: " + result.Error);
            std::printf("  at %6.2f s: %5.2f s   ssim %.4f over %d pictures, %lld bytes, whole "
                        "file about %.1f MB\n",
                        double(request.At) / 1e6, seconds.back(), result.Score, result.Pictures,
                        static_cast<long long>(result.WindowBytes),
                        double(result.EstimatedBytes) / 1e6);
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
