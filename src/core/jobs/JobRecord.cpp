/*
 * Implements the owning list of job records. Each record sits behind its own unique_ptr, so
 * inserting or deleting others moves pointers, not records, and references to it stay valid.
 */
#include "core/jobs/JobRecord.h"

#include <stdexcept>

namespace lumavid {

void CopyOutFileSet(const TOutFileSet& source, TOutFileSet& target) {
    target = source;
}

int TOutFileSetList::Add(std::unique_ptr<TOutFileSet> record) {
    return Insert(Count(), std::move(record));
}

// Both checks come before the vector is touched, so a throw leaves the list as it was, though the
// passed record is freed. With 3 records, index 3 appends and 4 throws.
int TOutFileSetList::Insert(int index, std::unique_ptr<TOutFileSet> record) {
    if (index < 0 || index > Count())
        throw std::out_of_range("TOutFileSetList::Insert: index out of range");
    if (!record) throw std::invalid_argument("TOutFileSetList::Insert: no record");
    FItems.insert(FItems.begin() + index, std::move(record));
    return index;
}

void TOutFileSetList::Delete(int index) {
    CheckIndex(index);
    FItems.erase(FItems.begin() + index);
}

void TOutFileSetList::Clear() {
    FItems.clear();
}

TOutFileSet& TOutFileSetList::operator[](int index) {
    CheckIndex(index);
    return *FItems[index];
}

const TOutFileSet& TOutFileSetList::operator[](int index) const {
    CheckIndex(index);
    return *FItems[index];
}

void TOutFileSetList::CheckIndex(int index) const {
    if (index < 0 || index >= Count())
        throw std::out_of_range("TOutFileSetList: index out of range");
}

} // namespace lumavid
