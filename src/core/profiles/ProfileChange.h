#pragma once

// A change of the profile table made by the profile editor, as the lists, the jobs and the edit
// dialog follow it.

#include "core/profiles/ProfileCatalogue.h"

namespace lumavid {

enum class TProfileChangeKind {
    Changed, // the cell at (Category, Row) holds new values, or a new title and caption
    Added,   // a new item at (Category, Row), the last of its category
    Deleted, // the item at (Category, Row) is gone; later rows moved up by one
};

struct TProfileChange {
    TProfileChangeKind Kind = TProfileChangeKind::Changed;
    int Category = -1;
    int Row = -1;
    // Added: the category was created with this item (it is the last one). Deleted: the category
    // went with its last item, and later categories moved up by one.
    bool WholeCategory = false;

    bool operator==(const TProfileChange&) const = default;
};

// What a change means to a job whose profile choice is (category, item).
enum class TProfileUse {
    Unaffected, // the job's profile is as it was (its indices may have moved)
    Changed,    // the job's profile has new values: its job is to be made again
    Deleted,    // the job's profile is gone: the job keeps the settings it was made with
};

// Moves (category, item) past a deleted item or category so that they still name the same
// profile, and says how the job is affected. For a job of the deleted profile the indices are
// left as they were.
TProfileUse FollowProfileChange(const TProfileChange& change, int& category, int& item);

// The selection a pair of profile lists shows after a change, given its selection before and the
// catalogue after the change. An added item is selected; a deleted one gives way to the item at
// its place (or the one before it when it was the last), and a deleted category to the new last
// category and its first item; otherwise the selection follows its profile.
struct TProfileListSelection {
    int Category = -1;
    int Item = -1;

    bool operator==(const TProfileListSelection&) const = default;
};
TProfileListSelection SelectionAfterChange(const TProfileChange& change,
                                           const TProfileCatalogue& after,
                                           TProfileListSelection before);

} // namespace lumavid
