#pragma once

// How like its source a coded picture looks, as a comparison filter of the libraries scores it:
// the filter takes the coded picture first and the source second and leaves its figure on the
// picture it passes on; a stream's score is the mean over its pictures.

#include "engine/runtime/EntryPoints.h"

#include <string>

namespace lumavid {

struct TQualityMetric {
    const char* Name;   // as options name it: "ssim"
    const char* Filter; // the comparison filter
    const char* Figure; // the picture's metadata entry the filter writes
};

// The metric of that name; null when there is none.
const TQualityMetric* FindQualityMetric(const std::string& name);

// The figures of the compared pictures, as they come.
class TQualityTally {
public:
    explicit TQualityTally(const TQualityMetric& metric) : FMetric(metric) {}

    void Take(const AVFrame& compared);
    // Adds the pictures of another tally of the same metric.
    void Add(const TQualityTally& other);
    int Pictures() const { return FPictures; }
    // The mean figure; NaN before the first picture.
    double Score() const;

private:
    const TQualityMetric& FMetric;
    double FSum = 0;
    int FPictures = 0;
};

} // namespace lumavid
