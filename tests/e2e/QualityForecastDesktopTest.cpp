// A quality target set on a listed file: the row shows the setting the search found and what it
// forecasts before Start, and Start converts with that setting without searching again.

#include "app/edit/OptionControls.h"
#include "app/edit/OptionFrm.h"
#include "app/list/FilesModel.h"
#include "core/jobs/QualityRecord.h"
#include "core/list/JobList.h"
#include "e2e/UserSession.h"
#include "engine/runtime/FFmpegLogger.h"

#include <QStringList>
#include <mutex>

namespace lumavid::e2e {
namespace {

class QualityForecastDesktopTest : public TUserSession {
protected:
    void SetUp() override {
        TUserSession::SetUp();
        GlobalLogger().SetLogLevel(llInfo);
        GlobalLogger().SetOnLog([this](const void*, TThreadID, TLogLevel, const std::string& line) {
            const std::lock_guard lock(FLogLock);
            FLog.push_back(line);
        });
    }
    void TearDown() override {
        GlobalLogger().SetOnLog(nullptr);
        GlobalLogger().SetLogLevel(llQuiet);
        TUserSession::TearDown();
    }
    // The engine's lines that contain text, since the last Forget.
    int Logged(const std::string& text) {
        const std::lock_guard lock(FLogLock);
        int count = 0;
        for (const std::string& line : FLog)
            count += line.find(text) != std::string::npos;
        return count;
    }
    void ForgetLog() {
        const std::lock_guard lock(FLogLock);
        FLog.clear();
    }
    // The cells of the row and the caption of its progress bar, as drawn.
    QString RowText(int row) {
        QStringList cells;
        for (int column = 0; column < TFilesModel::ColumnCount; ++column)
            cells << Cell(row, column);
        const QAbstractItemModel* model = Window().Controls().lvFiles->model();
        cells << model->data(model->index(row, TFilesModel::ProgressColumn),
                             TFilesModel::BarTextRole)
                     .toString();
        return cells.join(" | ");
    }

private:
    std::mutex FLogLock;
    std::vector<std::string> FLog;
};

TEST_F(QualityForecastDesktopTest, TheRowShowsTheForecastBeforeStartAndTheRunKeepsItsSetting) {
    const std::string clip = MakeInput("phone.mp4", PhoneClip(3.0));
    Window();
    ChooseProfile("MP4", "MP4 H.264 640x480");
    AddFiles({clip});
    ASSERT_EQ(RowCount(), 1);
    EXPECT_FALSE(RowText(0).contains("crf ")) << RowText(0).toStdString();
    SelectRow(0);

    bool chosen = false;
    OnDialog([&](QDialog& dialog) {
        auto* edit = qobject_cast<TfrmOption*>(&dialog);
        if (edit == nullptr || chosen) return;
        chosen = true;
        TOptionControls& c = edit->Controls();
        c.PageControl->setCurrentIndex(opOthers);
        c.chkQualityTarget->click();
        c.sEdQualityTarget->setValue(0.985);
        c.btnOk->click();
    });
    Click(Window().Controls().btnEdit);
    ASSERT_TRUE(WaitUntil([&] { return chosen; }));
    OnDialog(nullptr);

    // Searched in the background: the window goes on answering meanwhile.
    ASSERT_TRUE(WaitUntil([&] { return RowText(0).contains("crf "); }, 60000))
        << RowText(0).toStdString();
    const QString row = RowText(0);
    EXPECT_TRUE(row.contains(" MB")) << row.toStdString();
    EXPECT_TRUE(row.contains("about")) << row.toStdString();
    const TOutFileSet& record = Window().JobList()->Record(0);
    ASSERT_GE(record.QualitySetting, 0);
    EXPECT_EQ(record.QualitySearchKey, QualitySearchKey(record));
    EXPECT_GT(record.QualityPredictedBytes, 0);
    const double forecast = record.QualitySetting;
    EXPECT_GE(Logged("Quality trial"), 1);
    EXPECT_TRUE(FinalNames(OutputFolder()).empty()); // the search wrote nothing

    ForgetLog();
    ASSERT_TRUE(StartAndWait());
    EXPECT_EQ(FinalNames(OutputFolder()), std::vector<std::string>{"phone.mp4"});
    EXPECT_EQ(Logged("Quality trial"), 0);
    EXPECT_EQ(Logged("as an earlier search chose"), 1);
    EXPECT_DOUBLE_EQ(Window().JobList()->Record(0).QualitySetting, forecast);
}

} // namespace
} // namespace lumavid::e2e
