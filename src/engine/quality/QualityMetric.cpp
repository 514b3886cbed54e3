/*
 * Finds a metric by its exact name and averages the figures its filter leaves in picture metadata,
 * as a running sum and count.
 */
#include "engine/quality/QualityMetric.h"

#include <array>
#include <cstdlib>
#include <limits>

namespace lumavid {

namespace {

const std::array<TQualityMetric, 2> kMetrics{{
    {"ssim", "ssim", "lavfi.ssim.All"},
    {"psnr", "psnr", "lavfi.psnr.psnr_avg"},
}};

} // namespace

const TQualityMetric* FindQualityMetric(const std::string& name) {
    for (const TQualityMetric& metric : kMetrics)
        if (name == metric.Name) return &metric;
    return nullptr;
}

void TQualityTally::Take(const AVFrame& compared) {
    const AVDictionaryEntry* e = FF.av_dict_get(compared.metadata, FMetric.Figure, nullptr, 0);
    // A picture without the figure is not counted either, so it cannot lower the mean.
    if (e == nullptr) return;
    FSum += std::strtod(e->value, nullptr);
    ++FPictures;
}

void TQualityTally::Add(const TQualityTally& other) {
    // Sums keep the weights: two pictures at 0.9 and one at 0.6 score 0.8.
    FSum += other.FSum;
    FPictures += other.FPictures;
}

double TQualityTally::Score() const {
    return FPictures > 0 ? FSum / FPictures : std::numeric_limits<double>::quiet_NaN();
}

} // namespace lumavid
