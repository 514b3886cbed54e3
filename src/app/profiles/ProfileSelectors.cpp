/*
 * Keeps two combo boxes and a TProfileSelection in step. A choice in a box goes to the selection,
 * whose callbacks then set the boxes and emit the signals; FUpdating stops the boxes' own signals
 * from starting the round again. After a catalogue change both boxes are refilled before a row is
 * selected.
 */
#include "app/profiles/ProfileSelectors.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QScrollBar>
#include <optional>

// Resources of a static library must be registered explicitly; Q_INIT_RESOURCE only works from the
// global namespace.
static void InitFormatResources() {
    Q_INIT_RESOURCE(formats);
}

namespace lumavid {

namespace {

// Raises a flag for the duration of a box update, so that the boxes' own change signals are not
// taken for selections.
class TUpdateGuard {
public:
    // The old value is saved and put back instead of false, so that an inner guard does not lower
    // the flag while an outer one still needs it.
    explicit TUpdateGuard(bool& flag) : FFlag(flag), FSaved(flag) { FFlag = true; }
    ~TUpdateGuard() { FFlag = FSaved; }
    TUpdateGuard(const TUpdateGuard&) = delete;
    TUpdateGuard& operator=(const TUpdateGuard&) = delete;

private:
    bool& FFlag;
    bool FSaved;
};

void FillBox(QComboBox* box, const std::vector<TProfileListEntry>& entries) {
    box->clear();
    for (const TProfileListEntry& entry : entries)
        box->addItem(FormatImage(entry.ImageIndex), QString::fromStdString(entry.Caption));
    // Qt selects the first entry added to an empty box; this takes that back, since FSelection
    // decides what is selected.
    box->setCurrentIndex(-1);
    // The open list shows whole captions, however narrow the box.
    QAbstractItemView* list = box->view();
    list->setMinimumWidth(list->sizeHintForColumn(0) +
                          list->verticalScrollBar()->sizeHint().width());
}

} // namespace

// Built once, at the first call. An icon's index is the place of its file name in sorted order, so
// adding or renaming a resource file can shift the indices after it.
const QList<QIcon>& FormatImageList() {
    static const QList<QIcon> images = [] {
        InitFormatResources();
        QList<QIcon> list;
        const QDir folder(QStringLiteral(":/formats"));
        for (const QString& name : folder.entryList(QDir::Files, QDir::Name))
            list.append(QIcon(folder.filePath(name)));
        return list;
    }();
    return images;
}

QIcon FormatImage(int index) {
    const QList<QIcon>& images = FormatImageList();
    return index >= 0 && index < images.size() ? images[index] : QIcon();
}

// FOwnCatalogue must be declared before FCatalogue, which refers to the object it holds.
TProfileSelectors::TProfileSelectors(QComboBox* categoryBox, QComboBox* itemBox, QObject* parent)
    : QObject(parent), FOwnCatalogue(std::make_unique<TProfileCatalogue>()),
      FCatalogue(*FOwnCatalogue), FSelection(FCatalogue), FCategoryBox(categoryBox),
      FItemBox(itemBox) {
    Connect();
}

// FOwnCatalogue stays null here; FCatalogue refers to the caller's catalogue.
TProfileSelectors::TProfileSelectors(QComboBox* categoryBox, QComboBox* itemBox,
                                     TProfileCatalogue& catalogue, QObject* parent)
    : QObject(parent), FCatalogue(catalogue), FSelection(FCatalogue), FCategoryBox(categoryBox),
      FItemBox(itemBox) {
    Connect();
}

TProfileSelectors::TProfileSelectors(QComboBox* categoryBox, QComboBox* itemBox,
                                     const std::string& fileName, int startProfile1,
                                     int startProfile2, QObject* parent)
    : TProfileSelectors(categoryBox, itemBox, parent) {
    Load(fileName, startProfile1, startProfile2);
}

TProfileSelectors::~TProfileSelectors() = default;

void TProfileSelectors::Connect() {
    FSelection.OnCategoryChange = [this] {
        {
            // The inner block lowers the flag again before the signal goes out, so that a handler
            // may change a box and have it count as a selection.
            TUpdateGuard guard(FUpdating);
            FCategoryBox->setCurrentIndex(FSelection.CategoryIndex());
            FillItems();
        }
        if (!FQuiet) emit CategoryChanged(FSelection.CategoryIndex());
    };
    FSelection.OnItemChange = [this] {
        {
            TUpdateGuard guard(FUpdating);
            FItemBox->setCurrentIndex(FSelection.ItemIndex());
        }
        if (!FQuiet) emit ItemChanged(FSelection.ItemIndex());
    };
    connect(FCategoryBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!FUpdating) FSelection.SelectCategory(index);
    });
    connect(FItemBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!FUpdating) FSelection.SelectItem(index);
    });
}

void TProfileSelectors::Load(const std::string& fileName, int startProfile1, int startProfile2) {
    // When this throws, Reset is not reached and the boxes keep their entries.
    FCatalogue.Load(fileName);
    Reset(startProfile1, startProfile2);
}

void TProfileSelectors::Reset(int start1, int start2) {
    {
        TUpdateGuard guard(FUpdating);
        // Nothing is selected while the boxes are refilled, so no old index is applied to the new
        // entries. The wanted rows are selected after the guard is gone.
        FSelection.Reset(-1, -1);
        FillCategories();
        FillItems();
    }
    FSelection.Reset(start1, start2);
}

void TProfileSelectors::Follow(const TProfileChange& change, bool notify) {
    // Must come before Reset, which clears the current indices that this calculation starts from.
    const TProfileListSelection after =
        SelectionAfterChange(change, FCatalogue, {CategoryIndex(), ItemIndex()});
    // Optional, so that the guard exists only with notify off, yet lasts until the function
    // returns and covers the whole Reset.
    std::optional<TUpdateGuard> quiet;
    if (!notify) quiet.emplace(FQuiet);
    Reset(after.Category, after.Item);
}

void TProfileSelectors::FillCategories() {
    FillBox(FCategoryBox, FCatalogue.Categories());
}

void TProfileSelectors::FillItems() {
    FillBox(FItemBox, FSelection.Items());
}

} // namespace lumavid
