#pragma once

// app/profiles: the profile lists, the profile editor "Profile Settings" and user-defined
// profiles.

// The main window's pair of profile lists: the category list and the item list of the selected
// category, as picture combo boxes over the profile catalogue. Also the format image list whose
// pictures they show.

#include "core/profiles/ProfileCatalogue.h"
#include "core/profiles/ProfileChange.h"
#include "core/profiles/ProfileSelection.h"

#include <QIcon>
#include <QList>
#include <QObject>
#include <memory>
#include <string>

class QComboBox;

namespace lumavid {

// The 32x32 format pictures (spPngImageListFormats), in image index order.
const QList<QIcon>& FormatImageList();
// The picture of an image index; a null icon outside the list.
QIcon FormatImage(int index);

// Fills and drives a category box and an item box. Each entry shows its Caption and the format
// picture of its ImageIndex. A selection made in a box by the user, one made through
// SelectCategory/SelectItem and one made by setting a box's current index all follow the same
// rules (TProfileSelection): a category selection rebuilds the item box and selects its first
// item. Used on the UI thread only.
class TProfileSelectors : public QObject {
    Q_OBJECT

public:
    // The boxes are not owned and must outlive this object; their entries are replaced. The first
    // form owns a catalogue of its own; the second shares one (which must outlive this object)
    // with other lists.
    TProfileSelectors(QComboBox* categoryBox, QComboBox* itemBox, QObject* parent = nullptr);
    TProfileSelectors(QComboBox* categoryBox, QComboBox* itemBox, TProfileCatalogue& catalogue,
                      QObject* parent = nullptr);
    // Owns a catalogue of its own and loads it at once (see Load); throws as Load does.
    TProfileSelectors(QComboBox* categoryBox, QComboBox* itemBox, const std::string& fileName,
                      int startProfile1, int startProfile2, QObject* parent = nullptr);
    ~TProfileSelectors() override;

    // Loads the catalogue file (GetProfileItems), refills both boxes and applies the remembered
    // indices (see Reset). A missing file gives empty boxes. Throws ProfileCatalogueException
    // when the file holds a malformed value; the catalogue and both boxes are then unchanged.
    void Load(const std::string& fileName, int startProfile1, int startProfile2);
    // Refills both boxes from the catalogue (after it changed) and selects category start1, then
    // item start2, each only when inside its list; a negative index selects nothing.
    void Reset(int start1, int start2);

    // Follows a change of the catalogue made by the profile editor: refills both boxes and selects
    // as SelectionAfterChange says. With notify off the selection changes without the signals,
    // so that nothing downstream takes it for a choice of the user.
    void Follow(const TProfileChange& change, bool notify);

    int CategoryIndex() const { return FSelection.CategoryIndex(); }
    int ItemIndex() const { return FSelection.ItemIndex(); }
    // The sgProfile cell of the selection (the profile the option builder parses); empty without
    // a selection.
    std::string CurrentCell() const { return FSelection.CurrentCell(); }
    void SelectCategory(int index) { FSelection.SelectCategory(index); }
    void SelectItem(int index) { FSelection.SelectItem(index); }

    TProfileCatalogue& Catalogue() { return FCatalogue; }
    const TProfileSelection& Selection() const { return FSelection; }

signals:
    // After a category selection; the item box is already rebuilt and ItemChanged follows.
    void CategoryChanged(int index);
    // After every item selection (-1: none).
    void ItemChanged(int index);

private:
    void Connect();
    void FillCategories();
    void FillItems();

    std::unique_ptr<TProfileCatalogue> FOwnCatalogue;
    TProfileCatalogue& FCatalogue;
    TProfileSelection FSelection;
    QComboBox* FCategoryBox;
    QComboBox* FItemBox;
    bool FUpdating = false; // the boxes are being changed to show the selection
    bool FQuiet = false;    // selections are made without the signals
};

} // namespace lumavid
