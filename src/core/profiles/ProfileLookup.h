#pragma once

#include "core/profiles/ProfileCatalogue.h"

#include <string>
#include <vector>

namespace lumavid {

// One catalogue item under its command-line name "Category/Item".
struct TProfileRef {
    std::string Name;
    std::string CategoryName;
    int Category = 0;
    int Item = 0;
    std::string Cell; // the sgProfile cell
};

// The items of the catalogue in catalogue order (categories in file order, items in key order).
class TProfileIndex {
public:
    explicit TProfileIndex(const TProfileCatalogue& catalogue);

    const std::vector<TProfileRef>& Items() const { return FItems; }
    // The item whose name is exactly name; null when there is none. Category names may hold "/"
    // themselves, so a name is matched whole, never split.
    const TProfileRef* Find(const std::string& name) const;
    // Up to count names nearest to name, ignoring case: names containing it first, then the items
    // of the category it names, then by edit distance.
    std::vector<std::string> Closest(const std::string& name, std::size_t count) const;

private:
    std::vector<TProfileRef> FItems;
};

// The catalogue the desktop program uses (Lumavid.qrv in its writable data folder). Throws
// ProfileCatalogueException when it cannot be read.
TProfileCatalogue LoadProfileCatalogue();

} // namespace lumavid
