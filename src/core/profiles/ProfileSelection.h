#pragma once

// The selection rules of a pair of profile lists (a category list and the item list of the selected
// category) over a profile catalogue, without any widget. The main window's two lists, the profile
// editor's and the edit dialog's each have one.
//
// Selecting by code behaves exactly like a user selection: the change handlers run. Selecting a
// category always rebuilds the item list and selects its first item.

#include "core/profiles/ProfileCatalogue.h"

#include <functional>
#include <string>
#include <vector>

namespace lumavid {

class TProfileSelection {
public:
    // The catalogue must outlive the selection.
    explicit TProfileSelection(const TProfileCatalogue& catalogue) : FCatalogue(catalogue) {}

    // Run after every category selection, once the item list is rebuilt and before its first item
    // is selected; then OnItemChange runs for that item selection.
    std::function<void()> OnCategoryChange;
    // Run after every item selection, including selections that leave the list without one.
    std::function<void()> OnItemChange;

    const TProfileCatalogue& Catalogue() const { return FCatalogue; }
    // -1 when the list has no selection.
    int CategoryIndex() const { return FCategory; }
    int ItemIndex() const { return FItem; }
    // The entries of the item list (those of the selected category).
    const std::vector<TProfileListEntry>& Items() const { return FItems; }
    // The sgProfile cell of the selection; empty without one.
    const std::string& CurrentCell() const { return FCatalogue.Cell(FCategory, FItem); }

    // Selects a category (an index outside the list leaves it without selection) and lists its
    // items (GetProfileItems2).
    void SelectCategory(int index);
    // Selects an item of the item list; an index outside the list leaves it without selection.
    void SelectItem(int index);

    // Clears both lists without running a handler (the catalogue was reloaded or changed), then
    // applies remembered indices: category start1 when it is inside the category list, then item
    // start2 when it is inside that item list. Nothing is selected when either is negative.
    void Reset(int start1, int start2);

private:
    const TProfileCatalogue& FCatalogue;
    int FCategory = -1;
    int FItem = -1;
    std::vector<TProfileListEntry> FItems;
};

} // namespace lumavid
