/*
 * Keeps stored profile indices and list selections in step with an edit of the catalogue.
 * FollowProfileChange adjusts one pair of indices in place, and SelectionAfterChange handles the
 * cases where the selection must move to another profile, then leaves the rest to it.
 */
#include "core/profiles/ProfileChange.h"

#include <algorithm>

namespace lumavid {

TProfileUse FollowProfileChange(const TProfileChange& change, int& category, int& item) {
    switch (change.Kind) {
    case TProfileChangeKind::Added:
        return TProfileUse::Unaffected;
    case TProfileChangeKind::Changed:
        return category == change.Category && item == change.Row ? TProfileUse::Changed
                                                                 : TProfileUse::Unaffected;
    case TProfileChangeKind::Deleted:
        break;
    }
    if (category != change.Category) {
        // With category 2 deleted as a whole, a job in category 4 moves to 3; one in category 1
        // stays.
        if (change.WholeCategory && category > change.Category) --category;
        return TProfileUse::Unaffected;
    }
    if (item == change.Row) return TProfileUse::Deleted;
    if (item > change.Row) --item;
    return TProfileUse::Unaffected;
}

TProfileListSelection SelectionAfterChange(const TProfileChange& change,
                                           const TProfileCatalogue& after,
                                           TProfileListSelection before) {
    if (change.Kind == TProfileChangeKind::Added) return {change.Category, change.Row};
    if (change.Kind == TProfileChangeKind::Deleted && before.Category == change.Category) {
        if (change.WholeCategory) {
            const int last = after.CategoryCount() - 1;
            // When no category is left, last is -1, ItemCount(-1) is 0 and the result is {-1, -1}.
            return {last, after.ItemCount(last) > 0 ? 0 : -1};
        }
        // Deleting row 3 of four leaves three items, so min(3, 2) selects row 2.
        if (before.Item == change.Row)
            return {change.Category, std::min(change.Row, after.ItemCount(change.Category) - 1)};
    }
    TProfileListSelection selection = before;
    FollowProfileChange(change, selection.Category, selection.Item);
    return selection;
}

} // namespace lumavid
