/*
 * Flattens the catalogue into a list of "category/title" names, so that a profile can be found by
 * its exact name or, failing that, similar names can be suggested. The index is filled once from
 * the catalogue and does not follow later changes to it.
 */
#include "core/profiles/ProfileLookup.h"

#include "base/TextParse.h"
#include "core/settings/AppPaths.h"

#include <algorithm>
#include <numeric>
#include <tuple>

namespace lumavid {

namespace {

// Levenshtein distance, counted in bytes and kept in a single row: "ipod" to "ipad" is 1.
std::size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    std::iota(row.begin(), row.end(), 0);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            // Before the assignment row[j] still belongs to the previous line, while row[j - 1] is
            // already of this one; diagonal saves the value overwritten a step earlier.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

} // namespace

TProfileIndex::TProfileIndex(const TProfileCatalogue& catalogue) {
    for (int c = 0; c < catalogue.CategoryCount(); ++c) {
        const std::vector<TProfileListEntry> items = catalogue.Items(c);
        for (int r = 0; r < int(items.size()); ++r)
            FItems.push_back({catalogue.Categories()[c].Caption + "/" + items[r].Title,
                              catalogue.Categories()[c].Caption, c, r, catalogue.Cell(c, r)});
    }
}

// Case matters here, and the first of several equal names wins. The pointer refers into FItems, so
// it must not outlive the index.
const TProfileRef* TProfileIndex::Find(const std::string& name) const {
    const auto it = std::find_if(FItems.begin(), FItems.end(),
                                 [&](const TProfileRef& item) { return item.Name == name; });
    return it == FItems.end() ? nullptr : &*it;
}

std::vector<std::string> TProfileIndex::Closest(const std::string& name, std::size_t count) const {
    const std::string wanted = LowerCaseText(name);
    // Names that contain the text come first, so a short fragment ("psp") finds its items; then
    // the items of a category named right with a mistyped item ("ipod/video").
    std::vector<std::pair<std::tuple<bool, bool, std::size_t>, std::string>> ranked;
    for (const TProfileRef& item : FItems) {
        const std::string lower = LowerCaseText(item.Name);
        const bool inCategory = wanted.starts_with(LowerCaseText(item.CategoryName) + "/");
        // false sorts before true, so both tests are stored negated to put matches first; the
        // distance decides only among equals.
        ranked.push_back(
            {{lower.find(wanted) == std::string::npos, !inCategory, EditDistance(wanted, lower)},
             item.Name});
    }
    // Stable, so names with equal ranks stay in catalogue order.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> names;
    for (std::size_t i = 0; i < ranked.size() && i < count; ++i)
        names.push_back(ranked[i].second);
    return names;
}

TProfileCatalogue LoadProfileCatalogue() {
    TProfileCatalogue catalogue;
    // An exception from Load passes through to the caller.
    catalogue.Load(WritableDataFile("Lumavid.qrv"));
    return catalogue;
}

} // namespace lumavid
