/*
 * Keeps a category index, an item index and the selected category's items in step, and runs the
 * change handlers once the new state is in place.
 */
#include "core/profiles/ProfileSelection.h"

namespace lumavid {

void TProfileSelection::SelectCategory(int index) {
    FCategory = index >= 0 && index < FCatalogue.CategoryCount() ? index : -1;
    FItems = FCatalogue.Items(FCategory);
    FItem = -1;
    if (OnCategoryChange) OnCategoryChange();
    if (!FItems.empty()) SelectItem(0);
}

void TProfileSelection::SelectItem(int index) {
    FItem = index >= 0 && index < static_cast<int>(FItems.size()) ? index : -1;
    if (OnItemChange) OnItemChange();
}

void TProfileSelection::Reset(int start1, int start2) {
    FCategory = FItem = -1;
    FItems.clear();
    if (start1 < 0 || start2 < 0 || start1 >= FCatalogue.CategoryCount()) return;
    SelectCategory(start1);
    // SelectCategory has already selected item 0, so OnItemChange runs a second time here, even
    // when start2 is 0.
    if (start2 < static_cast<int>(FItems.size())) SelectItem(start2);
}

} // namespace lumavid
