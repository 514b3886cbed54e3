/*
 * Looks up the record's profile cell in the catalogue, parses it and has BuildJob make the job
 * from it.
 */
#include "core/list/CatalogueJobSource.h"

namespace lumavid {

TJob TCatalogueJobSource::Build(const TOutFileSet& record, const TInputFacts& input,
                                const std::string& folder, const TNamesInUse& inUse) {
    const TOutputProfileOptions profile =
        ParseProfileOptions(FCatalogue.Cell(record.ProfileCategory, record.ProfileItem));
    return BuildJob(input, record, profile, folder, inUse);
}

} // namespace lumavid
