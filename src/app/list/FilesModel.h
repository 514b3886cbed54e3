#pragma once

#include "core/list/JobList.h"

#include <QAbstractTableModel>
#include <QStringList>

namespace lumavid {

// The file list's table: a view of the job list's rows (it keeps no copy of them). Columns 0 to 6
// show the caption and sub-items 0 to 5; file names are shown from their bytes in the locale's
// encoding. A change of one job's row (progress, rename) repaints that row only.
class TFilesModel : public QAbstractTableModel, public TJobListObserver {
    Q_OBJECT
public:
    static constexpr int ColumnCount = 7;
    static constexpr int ProgressColumn = 4;
    static constexpr int OutputColumn = 3;
    // The job's TJobState (as an int) for every cell of a job's row; none for the merged row.
    static constexpr int StateRole = Qt::UserRole + 1;
    // The text the Progress column's bar shows: the percentage while converting and before the
    // first run, else the state in words (BarCaption).
    static constexpr int BarTextRole = Qt::UserRole + 2;

    explicit TFilesModel(QObject* parent = nullptr);
    ~TFilesModel() override;

    // Shows list (nullptr: no rows) and follows its changes until detached.
    void SetJobList(TJobList* list);
    TJobList* JobList() const { return FList; }

    // Merge mode: row (kept by the caller, nullptr for none) is shown after the jobs, drawn in blue
    // bold. MergedRowChanged repaints it after the caller changed it.
    void ShowMergedRow(const TJobRow* row);
    void MergedRowChanged();
    bool IsMergedRow(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;

    static Qt::Alignment ColumnAlignment(int column);
    // The text of the job's cell; the caption for column 0, sub-item column - 1 otherwise.
    static QString CellText(const TJobRow& row, int column);
    // What the Progress cell of a job says: the bar's text, and for screen readers and the tool
    // tip the state in words with the percentage while converting.
    static QString BarCaption(TJobState state, const TJobRow& row);
    static QString StatusDescription(TJobState state, const TJobRow& row);

private:
    void RowsAboutToBeInserted(int first, int last) override;
    void RowsInserted() override;
    void RowsAboutToBeRemoved(int first, int last) override;
    void RowsRemoved() override;
    void RowsChanged(int first, int last) override;

    int JobCount() const;

    TJobList* FList = nullptr;
    const TJobRow* FMerged = nullptr;
    QStringList FTitles;
};

// A file-system name (bytes) as text to show; bytes that are not text in the locale show as the
// replacement character. The inverse of NameBytes for every name that is text.
QString DisplayName(const std::string& bytes);
std::string NameBytes(const QString& text);

} // namespace lumavid
