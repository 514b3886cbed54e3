/*
 * Answers a table view's questions straight from the job list, so each cell is read from the
 * list's row when it is asked for. SetJobList registers the model as the list's observer, and the
 * list's change calls are turned into the matching Qt model signals. An optional merged row, held
 * as a pointer, comes after the jobs: its index equals JobCount(), so it moves by itself as jobs
 * come and go. BarCaption and StatusDescription turn a job's state and row into the wording for
 * the Progress column.
 */
#include "app/list/FilesModel.h"

#include <QColor>
#include <QFile>
#include <QFont>

namespace lumavid {

namespace {

const char* const kTitles[TFilesModel::ColumnCount] = {
    "Input File", "Duration", "File Size", "Output File", "Progress", "Time Elapsed/Remaining",
    "Output Size"};

} // namespace

QString DisplayName(const std::string& bytes) {
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

std::string NameBytes(const QString& text) {
    return QFile::encodeName(text).toStdString();
}

TFilesModel::TFilesModel(QObject* parent) : QAbstractTableModel(parent) {
    for (const char* title : kTitles)
        FTitles << QString::fromLatin1(title);
}

TFilesModel::~TFilesModel() {
    // The list holds a pointer to this model, so it is detached here. A list still attached must
    // therefore outlive the model, or be released first with SetJobList(nullptr).
    if (FList) FList->SetObserver(nullptr);
}

void TFilesModel::SetJobList(TJobList* list) {
    // The list is exchanged inside a reset because every row may differ afterwards. The merged row
    // is not touched and stays after the new list's jobs.
    beginResetModel();
    if (FList) FList->SetObserver(nullptr);
    FList = list;
    if (FList) FList->SetObserver(this);
    endResetModel();
}

int TFilesModel::JobCount() const {
    return FList ? FList->Count() : 0;
}

int TFilesModel::rowCount(const QModelIndex& parent) const {
    // The table is flat, so a valid parent has no children. With 3 jobs and a merged row the count
    // is 4, and the merged row is row 3.
    return parent.isValid() ? 0 : JobCount() + (FMerged ? 1 : 0);
}

void TFilesModel::ShowMergedRow(const TJobRow* row) {
    // One merged row replacing another leaves the row count as it was, so a repaint is enough.
    if (FMerged && row) {
        FMerged = row;
        MergedRowChanged();
        return;
    }
    if (!FMerged && !row) return;
    // The begin call must come while rowCount still gives the old count, so FMerged changes only
    // between the begin and end calls.
    const int at = JobCount();
    if (row)
        beginInsertRows({}, at, at);
    else
        beginRemoveRows({}, at, at);
    FMerged = row;
    if (row)
        endInsertRows();
    else
        endRemoveRows();
}

void TFilesModel::MergedRowChanged() {
    if (FMerged) emit dataChanged(index(JobCount(), 0), index(JobCount(), ColumnCount - 1));
}

bool TFilesModel::IsMergedRow(int row) const {
    return FMerged && row == JobCount();
}

int TFilesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

Qt::Alignment TFilesModel::ColumnAlignment(int column) {
    return (column == 0 || column == OutputColumn ? Qt::AlignLeft : Qt::AlignHCenter) |
           Qt::AlignVCenter;
}

QString TFilesModel::CellText(const TJobRow& row, int column) {
    // Column must be 0 to ColumnCount - 1, as nothing is checked here; column 3, for example,
    // reads SubItems[2].
    const std::string& text = column == 0 ? row.Caption : row.SubItems[std::size_t(column - 1)];
    // The two name columns hold file-system bytes and are decoded as such; the others are read as
    // UTF-8.
    return column == 0 || column == OutputColumn ? DisplayName(text) : QString::fromStdString(text);
}

QString TFilesModel::BarCaption(TJobState state, const TJobRow& row) {
    const QString& percent = row.SubItems[siProgress].empty()
                                 ? QStringLiteral("0")
                                 : QString::fromStdString(row.SubItems[siProgress]);
    const std::string& copied = row.CopiedStreams;
    // A job that no run has reached yet shows 0%, like a bar that has not started, and what its
    // quality search forecast.
    const bool unreached = state == TJobState::Waiting && row.SubItems[siProgress].empty();
    if (state == TJobState::Running || unreached) {
        QString caption = percent + QLatin1Char('%');
        // A running job with progress 42 and copied text "audio" gives "42%, audio"; the forecast
        // is added only for an unreached job, and empty parts leave no comma.
        for (const std::string* part : {&copied, unreached ? &row.QualityForecast : nullptr})
            if (part != nullptr && !part->empty())
                caption += QStringLiteral(", ") + QString::fromStdString(*part);
        return caption;
    }
    // A finished job's note takes precedence; the copied streams are named only when there is
    // none.
    const bool copiedDone = state == TJobState::Finished && row.Note.empty();
    return QString::fromStdString(StatusText(state, copiedDone ? copied : row.Note));
}

QString TFilesModel::StatusDescription(TJobState state, const TJobRow& row) {
    const QString status = QString::fromStdString(StatusText(state, row.Note));
    if (state != TJobState::Running) return status;
    return status + QLatin1Char(' ') + BarCaption(state, row);
}

QVariant TFilesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    // This test comes first because the merged row's index lies past the last job, where FList has
    // no row to give.
    if (IsMergedRow(index.row())) {
        if (role == Qt::DisplayRole) return CellText(*FMerged, index.column());
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(ColumnAlignment(index.column()));
        if (role == Qt::ForegroundRole) return QColor(Qt::blue);
        if (role == Qt::FontRole) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    }
    if (index.row() >= JobCount()) return {};
    const TJobRow& row = FList->Row(index.row());
    const TJobState state = FList->State(index.row());
    const bool progress = index.column() == ProgressColumn;
    switch (role) {
    case Qt::DisplayRole:
        return CellText(row, index.column());
    case Qt::AccessibleTextRole:
        return progress ? StatusDescription(state, row) : CellText(row, index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(ColumnAlignment(index.column()));
    case Qt::ToolTipRole:
        // The tool tip gives the record's file name, whereas the cell itself shows the row's
        // caption.
        if (index.column() == 0) return DisplayName(FList->Record(index.row()).FileName);
        return progress ? StatusDescription(state, row) : QVariant();
    case StateRole:
        return int(state);
    case BarTextRole:
        return BarCaption(state, row);
    default:
        return {};
    }
}

QVariant TFilesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount) return {};
    if (role == Qt::DisplayRole) return FTitles[section];
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(ColumnAlignment(section));
    return {};
}

bool TFilesModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                                int role) {
    // Both roles write the same title, since headerData reads it back under DisplayRole only.
    if (orientation != Qt::Horizontal || (role != Qt::EditRole && role != Qt::DisplayRole) ||
        section < 0 || section >= ColumnCount)
        return false;
    FTitles[section] = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}

void TFilesModel::RowsAboutToBeInserted(int first, int last) {
    // The list has to call this before it adds the rows and RowsInserted after, as Qt needs the
    // old count at the start and the new one at the end. Both bounds are inclusive.
    beginInsertRows({}, first, last);
}

void TFilesModel::RowsInserted() {
    endInsertRows();
}

void TFilesModel::RowsAboutToBeRemoved(int first, int last) {
    beginRemoveRows({}, first, last);
}

void TFilesModel::RowsRemoved() {
    endRemoveRows();
}

void TFilesModel::RowsChanged(int first, int last) {
    emit dataChanged(index(first, 0), index(last, ColumnCount - 1));
}

} // namespace lumavid
