#pragma once

// The job list's source of jobs in the program: jobs made by the option builder over the record's
// profile in the catalogue.

#include "core/list/JobSource.h"
#include "core/profiles/ProfileCatalogue.h"

namespace lumavid {

class TCatalogueJobSource : public TJobSource {
public:
    // The catalogue must outlive the source.
    explicit TCatalogueJobSource(const TProfileCatalogue& catalogue) : FCatalogue(catalogue) {}

    TJob Build(const TOutFileSet& record, const TInputFacts& input, const std::string& folder,
               const TNamesInUse& inUse) override;

private:
    const TProfileCatalogue& FCatalogue;
};

} // namespace lumavid
