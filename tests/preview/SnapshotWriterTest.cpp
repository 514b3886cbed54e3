// Snapshot files: names, the six formats read back by independent readers, and the failures that
// must leave the folder as it was.

#include "preview/snapshot/SnapshotWriter.h"

#include "support/MediaFixtures.h"

#include <QImage>
#include <QProcess>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sys/resource.h>
#include <unistd.h>

namespace lumavid {
namespace {

using test::TTempFolder;
namespace fs = std::filesystem;

// Returns bare names as a set, so a comparison ignores the order in which the directory is read
// and also catches leftovers with unexpected names.
std::set<std::string> FolderNames(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Four coloured quarters; an odd width exercises the padded rows.
TBitmap TestPicture() {
    // With three bytes a pixel, 61 columns make rows of 183 bytes, which a format with rows in
    // multiples of four has to pad to 184.
    TBitmap picture(61, 47);
    const TColor quarters[4] = {MakeColor(220, 30, 30), MakeColor(30, 200, 40),
                                MakeColor(20, 40, 230), MakeColor(240, 240, 240)};
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            picture.SetPixel(x, y, quarters[(y < 24 ? 0 : 2) + (x < 30 ? 0 : 1)]);
    return picture;
}

// Over the pixels at least margin away from the quarters' borders (lossy coders blur them).
int MaxChannelDifference(const QImage& image, const TBitmap& picture, int margin) {
    // With margin 8 on the width of 61 this skips columns 0 to 7, 23 to 37 and 53 to 60. With
    // margin 0 no test can hold, so the whole picture is compared.
    const auto nearBorder = [margin](int v, int border, int size) {
        return v < margin || v >= size - margin || std::abs(v - border) < margin;
    };
    int worst = 0;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
            if (nearBorder(x, 30, picture.Width()) || nearBorder(y, 24, picture.Height())) continue;
            const QRgb read = image.pixel(x, y);
            const TColor want = picture.Pixel(x, y);
            worst = std::max({worst, std::abs(qRed(read) - ColorRed(want)),
                              std::abs(qGreen(read) - ColorGreen(want)),
                              std::abs(qBlue(read) - ColorBlue(want))});
        }
    return worst;
}

// HD Photo is read by libjxr's own decoder program, which writes a TIFF that Qt then reads.
QImage ReadHdPhoto(const std::string& path, const TTempFolder& scratch) {
    const QString decoded = QString::fromStdString(scratch.File("decoded.tif"));
    const int code =
        QProcess::execute("JxrDecApp", {"-i", QString::fromStdString(path), "-o", decoded});
    // A program that cannot be started or crashes gives a negative code, so that too ends in a
    // null image, which the caller asserts against.
    if (code != 0) return {};
    return QImage(decoded);
}

TEST(SnapshotNaming, ExtensionAndFreeNameRules) {
    // Values 0 to 5 each have a format; 6 and -1 lie just outside and must fall back to bitmap.
    const struct {
        int Value;
        const char* Extension;
    } formats[] = {{0, ".bmp"},  {1, ".jpg"}, {2, ".gif"}, {3, ".png"},
                   {4, ".tiff"}, {5, ".hdp"}, {6, ".bmp"}, {-1, ".bmp"}};
    for (const auto& f : formats)
        EXPECT_STREQ(SnapshotExtension(SnapshotFormatOf(f.Value)), f.Extension) << f.Value;

    std::set<std::string> taken;
    // Stands in for the disk: taken is captured by reference, so each insert below changes what
    // the next name() call finds occupied.
    const auto exists = [&](const std::string& path) { return taken.count(path) > 0; };
    const auto name = [&] {
        return GetSaveImageFile("/snaps", "/videos/movie.avi", TSnapshotFormat::Png, exists);
    };
    EXPECT_EQ(name(), "/snaps/movie.png");
    taken.insert("/snaps/movie.png");
    EXPECT_EQ(name(), "/snaps/movie_1.png");
    taken.insert("/snaps/movie_1.png");
    EXPECT_EQ(name(), "/snaps/movie_2.png");
    // Only the last extension is replaced, and a folder that already ends in a slash gets no
    // second one.
    EXPECT_EQ(GetSaveImageFile("/snaps/", "clip.tar.mkv", TSnapshotFormat::Jpeg, exists),
              "/snaps/clip.tar.jpg");
    EXPECT_EQ(GetSaveImageFile("/snaps", "", TSnapshotFormat::Bmp, exists), "/snaps/snapshot.bmp");
}

TEST(SnapshotWriter, EveryFormatOpensInAnIndependentReader) {
    const TBitmap picture = TestPicture();
    const struct {
        TSnapshotFormat Format;
        const char* Name;
        int Tolerance; // largest channel difference accepted after reading back
        int Margin;    // pixels left out along the borders
    } cases[] = {
        {TSnapshotFormat::Bmp, "movie.bmp", 0, 0},   {TSnapshotFormat::Jpeg, "movie.jpg", 24, 8},
        {TSnapshotFormat::Gif, "movie.gif", 8, 0},   {TSnapshotFormat::Png, "movie.png", 0, 0},
        {TSnapshotFormat::Tiff, "movie.tiff", 0, 0}, {TSnapshotFormat::Hdp, "movie.hdp", 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Fresh folders for each case let the listing below demand exactly one file.
        TTempFolder folder, scratch;
        const TSnapshotResult result =
            SaveSnapshot(picture, folder.Path().string(), "/in/movie.avi", c.Format);
        ASSERT_EQ(result.Outcome, TSnapshotOutcome::Written) << result.Error;
        EXPECT_EQ(result.FileName, folder.File(c.Name));
        EXPECT_EQ(FolderNames(folder.Path()), std::set<std::string>{c.Name});
        const QImage read = c.Format == TSnapshotFormat::Hdp
                                ? ReadHdPhoto(result.FileName, scratch)
                                : QImage(QString::fromStdString(result.FileName));
        ASSERT_FALSE(read.isNull());
        // The size must match before the pixels are compared, since MaxChannelDifference reads the
        // image at the picture's coordinates.
        ASSERT_EQ(read.size(), QSize(picture.Width(), picture.Height()));
        EXPECT_LE(MaxChannelDifference(read, picture, c.Margin), c.Tolerance);
    }
}

TEST(SnapshotWriter, ExistingFilesAreKeptAndTheNextNameIsTaken) {
    TTempFolder folder;
    // The temporary stream closes at the end of the statement, so the four bytes are on disk
    // before the snapshot is taken.
    std::ofstream(folder.File("movie.png")) << "mine";
    const TSnapshotResult result =
        SaveSnapshot(TestPicture(), folder.Path().string(), "movie.avi", TSnapshotFormat::Png);
    ASSERT_EQ(result.Outcome, TSnapshotOutcome::Written) << result.Error;
    EXPECT_EQ(result.FileName, folder.File("movie_1.png"));
    EXPECT_EQ(fs::file_size(folder.File("movie.png")), 4u);
    EXPECT_EQ(FolderNames(folder.Path()), (std::set<std::string>{"movie.png", "movie_1.png"}));
}

TEST(SnapshotWriter, UnusableFolderOrEmptyPictureWritesNothing) {
    TTempFolder folder;
    std::ofstream(folder.File("plain-file")) << "x";
    for (const std::string& bad :
         {folder.File("missing"), folder.File("plain-file"), std::string()})
        EXPECT_EQ(SaveSnapshot(TestPicture(), bad, "movie.avi", TSnapshotFormat::Png).Outcome,
                  TSnapshotOutcome::InvalidFolder)
            << bad;
    if (::geteuid() != 0) { // the super-user may write anywhere
        fs::create_directory(folder.File("locked"));
        fs::permissions(folder.File("locked"), fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(
            SaveSnapshot(TestPicture(), folder.File("locked"), "movie.avi", TSnapshotFormat::Bmp)
                .Outcome,
            TSnapshotOutcome::InvalidFolder);
        fs::permissions(folder.File("locked"), fs::perms::owner_all);
    }
    // The folder is usable here, so the refusal can only come from the default-constructed
    // picture, whatever the format.
    for (int format = 0; format <= 5; ++format)
        EXPECT_EQ(
            SaveSnapshot(TBitmap(), folder.Path().string(), "movie.avi", SnapshotFormatOf(format))
                .Outcome,
            TSnapshotOutcome::NoPicture);
    EXPECT_EQ(FolderNames(folder.Path()), std::set<std::string>{"plain-file"});
}

// A file-size limit makes the write fail the way a full disk does.
TEST(SnapshotWriter, FailedWriteLeavesNoFile) {
    TTempFolder folder;
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Exceeding the limit raises SIGXFSZ, whose default action ends the process; with it ignored
    // the write returns an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = saved;
    // Only the soft limit is lowered, since an unprivileged process could not raise the hard one
    // again. The picture has 61 * 47 = 2867 pixels, so its uncompressed data cannot fit in 512
    // bytes.
    tiny.rlim_cur = 512;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    const TSnapshotResult result =
        SaveSnapshot(TestPicture(), folder.Path().string(), "movie.avi", TSnapshotFormat::Bmp);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Limit and handler belong to the whole process, so both are restored before the expectations,
    // whose own output could otherwise hit the limit.
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(result.Outcome, TSnapshotOutcome::Failed);
    EXPECT_FALSE(result.Error.empty());
    EXPECT_TRUE(FolderNames(folder.Path()).empty());
}

} // namespace
} // namespace lumavid
