/*
 * Presents a job list to Qt's views as a table: counts, texts and tool tips are read from the
 * TJobList whenever a view asks, and only the column titles are kept here. The model registers as
 * the list's observer and turns its notices into the begin/end calls and signals Qt needs. The
 * list is not owned, so it must outlive the model or be detached with SetJobList(nullptr).
 */
#include "app/FilesModel.h"

#include <QFile>

namespace lumavid {

namespace {

const char* const kTitles[TFilesModel::ColumnCount] = {
    "Input File", "Duration", "File Size", "Output File", "Progress", "Time Elapsed/Remaining",
    "File Size"};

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
    // Detached here so that the list keeps no pointer to a destroyed observer.
    if (FList) FList->SetObserver(nullptr);
}

void TFilesModel::SetJobList(TJobList* list) {
    // The reset brackets the whole swap because the rows change all at once; views drop their old
    // indexes.
    beginResetModel();
    if (FList) FList->SetObserver(nullptr);
    FList = list;
    if (FList) FList->SetObserver(this);
    endResetModel();
}

int TFilesModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a table have no children.
    return parent.isValid() || !FList ? 0 : FList->Count();
}

int TFilesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

Qt::Alignment TFilesModel::ColumnAlignment(int column) {
    return (column == 0 || column == OutputColumn ? Qt::AlignLeft : Qt::AlignHCenter) |
           Qt::AlignVCenter;
}

QString TFilesModel::CellText(const TJobRow& row, int column) {
    // SubItems starts at column 1: column 3 reads SubItems[2]. The column must be in range, as
    // nothing checks it here.
    const std::string& text = column == 0 ? row.Caption : row.SubItems[std::size_t(column - 1)];
    // The two name columns hold file-system bytes and are decoded as such; the other texts are
    // read as UTF-8.
    return column == 0 || column == OutputColumn ? DisplayName(text) : QString::fromStdString(text);
}

QVariant TFilesModel::data(const QModelIndex& index, int role) const {
    if (!FList || !index.isValid() || index.row() >= FList->Count()) return {};
    switch (role) {
    case Qt::DisplayRole:
        return CellText(FList->Row(index.row()), index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(ColumnAlignment(index.column()));
    case Qt::ToolTipRole:
        return index.column() == 0 ? DisplayName(FList->Record(index.row()).FileName) : QVariant();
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
    if (orientation != Qt::Horizontal || (role != Qt::EditRole && role != Qt::DisplayRole) ||
        section < 0 || section >= ColumnCount)
        return false;
    FTitles[section] = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}

void TFilesModel::RowsAboutToBeInserted(int first, int last) {
    // Must be called before the list changes, and RowsInserted after it, or views and rows
    // disagree.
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
