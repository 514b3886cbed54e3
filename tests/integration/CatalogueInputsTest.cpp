// Catalogue items given inputs from the wild that the plain walk does not cover: audio only into
// the disc targets, and a picture of odd height into the items that keep the input's size.

#include "core/jobs/OptionBuilder.h"
#include "core/profiles/ProfileCatalogue.h"
#include "core/profiles/ProfileOptions.h"
#include "engine/TranscodeTestDriver.h"
#include "engine/converter/FFmpeg.h"
#include "engine/runtime/FFmpegLogger.h"
#include "integration/ShippedCatalogueFixture.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace lumavid::test {
namespace {

// Sends two awkward inputs, a clip with sound only and a picture 405 rows high, through the
// catalogue items they matter for. ConvertItems builds the records of each item, lets the test's
// filter choose by the built output record, converts the chosen ones with RunItem and hands
// finished outputs to the test's check. The inputs are made once for the suite, and both tests
// write below the same folder, where a shared counter keeps their outputs apart. Each test ends
// with a minimum count, so a filter that matches nothing cannot pass unnoticed.
class CatalogueInputs : public TShippedCatalogueTest {
protected:
    static void SetUpTestSuite() {
        Prepare();
        GlobalLogger().SetLogLevel(llQuiet);
        TMediaSpec audio;
        audio.Video = false;
        audio.Duration = 0.5;
        MakeMediaFile(Folder->File("a.mka"), audio);
        TMediaSpec odd;
        odd.Audio = true;
        // FFV1 is lossless and can store an odd height, so the file really has 405 rows.
        odd.VideoCodec = "ffv1";
        odd.Width = 720;
        odd.Height = 405;
        odd.Duration = 0.2;
        MakeMediaFile(Folder->File("odd.mkv"), odd);
    }

    // The result goes out through a reference because ASSERT needs a void function. A failed
    // ASSERT returns at once and leaves finished as the caller set it, which is false.
    static void RunItem(const TInputOptions& in, const TOutputOptions& out, bool& finished) {
        TCustomFFmpeg converter;
        converter.ResetOptionState();
        try {
            converter.ApplyInputRecord(in, false);
            ASSERT_TRUE(converter.OpenInputFile(in.FileName)) << converter.LastErrMsg();
            converter.ApplyOutputRecord(out);
            ASSERT_EQ(converter.OpenOutputFile(out.FileName, out.Join), 1)
                << converter.LastErrMsg();
            // Comes after OpenOutputFile, which creates the output's streams, and before
            // Transcode.
            converter.ApplyNewStreamOptions(out);
            converter.Transcode();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "conversion failed: " << e.what();
        }
        // Reached after an exception too, so a failed conversion is also closed and released
        // before Finished is read.
        converter.CloseCodecs();
        converter.FreeConversionState();
        finished = converter.Finished();
    }

    // Converts input with every item the filter picks; check looks at each finished output.
    // Returns the number of items converted.
    int ConvertItems(const std::string& input,
                     const std::function<bool(const TOutputOptions&)>& picks,
                     const std::function<void(const TOutputOptions&)>& check) {
        const TProfileCatalogue catalogue = LoadCatalogue();
        int n = 0;
        for (int c = 0; c < catalogue.CategoryCount(); ++c) {
            const std::vector<TProfileListEntry> items = catalogue.Items(c);
            for (int row = 0; row < catalogue.ItemCount(c); ++row) {
                OptionBuildInput build;
                build.Profile = ParseProfileOptions(catalogue.Cell(c, row));
                // The number rises for each item, including those the filter then rejects, and
                // carries on into the next test. Each item so gets an empty folder of its own, and
                // no earlier output can affect the name the builder picks.
                build.OutputFolder = Folder->File("out" + std::to_string(Counter++));
                std::filesystem::create_directory(build.OutputFolder);
                build.FileExists = [](const std::string& p) { return std::filesystem::exists(p); };
                build.Input.FileName = input;
                const TOutputOptions out = GetOutputOptions(build).Options;
                // The choice needs the built record, since the target, format and frame size are
                // known only after GetOutputOptions.
                if (!picks(out)) continue;
                SCOPED_TRACE(items[static_cast<size_t>(row)].Title);
                ++n;
                const TInputOptions in = GetInputOptions(build);
                bool finished = false;
                RunItem(in, out, finished);
                EXPECT_TRUE(finished);
                // An unfinished run has already been reported, so its output is not opened for
                // further checks.
                if (finished) check(out);
            }
        }
        return n;
    }

    static inline int Counter = 0;
};

// The reference writes an audio-only program stream: a target's video settings apply only when
// there is video.
TEST_F(CatalogueInputs, AudioOnlyIntoEveryDiscTarget) {
    const int n = ConvertItems(
        Folder->File("a.mka"),
        [](const TOutputOptions& r) { return r.TargetType != ttIgnore || r.FileFormat == "vob"; },
        [](const TOutputOptions& r) {
            const std::vector<TStreamSpan> spans = ReadStreamSpans(r.FileName);
            EXPECT_EQ(FindSpan(spans, AVMEDIA_TYPE_VIDEO), nullptr);
            const TStreamSpan* a = FindSpan(spans, AVMEDIA_TYPE_AUDIO);
            // An ASSERT in this lambda leaves the lambda alone; the walk goes on to the next item.
            ASSERT_NE(a, nullptr);
            EXPECT_GT(a->Packets, 0);
        });
    EXPECT_GE(n, 8);
}

// 720x405: the encoders of 4:2:0 pictures take even sizes only; the size is rounded down and the
// display aspect kept.
TEST_F(CatalogueInputs, OddSizeIntoEveryOriginalSizeItem) {
    const int n = ConvertItems(
        Folder->File("odd.mkv"),
        [](const TOutputOptions& r) {
            // Leaves out items whose size is not the input's: disc targets, VOB and DV. An empty
            // frame size keeps the input's size, and 720x405 names that same size outright.
            return !r.DisableVideo && r.TargetType == ttIgnore && r.FileFormat != "vob" &&
                   r.VideoCodec != "dvvideo" && (r.FrameSize.empty() || r.FrameSize == "720x405");
        },
        [](const TOutputOptions& r) {
            const TInputFormatContextPtr ctx = OpenConverted(r.FileName);
            const int index =
                FF.av_find_best_stream(ctx.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
            ASSERT_GE(index, 0);
            const AVStream* st = ctx->streams[index];
            EXPECT_EQ(st->codecpar->width, 720);
            EXPECT_EQ(st->codecpar->height, 404);
            const AVRational sar =
                FF.av_guess_sample_aspect_ratio(ctx.get(), ctx->streams[index], nullptr);
            // The source shows 720/405 = 1.778. At 404 rows square pixels give 1.782, and a sample
            // aspect of 404/405 brings that back to 1.778. An unknown aspect, with a numerator of
            // 0, counts as square and lies within the tolerance of 0.01.
            const double dar = (sar.num > 0 ? double(sar.num) / sar.den : 1.0) * 720 / 404;
            EXPECT_NEAR(dar, 720.0 / 405, 0.01);
        });
    EXPECT_GE(n, 3);
}

} // namespace
} // namespace lumavid::test
