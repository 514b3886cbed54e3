#include "cli/Commands.h"
#include "core/profiles/ProfileLookup.h"
#include "core/profiles/ProfileOptions.h"

#include <cstdio>

namespace lumavid {

// "Category/Item", a tab and the item's description (the Caption of its profile string).
int RunProfiles() {
    const TProfileIndex index(LoadProfileCatalogue());
    for (const TProfileRef& item : index.Items())
        std::printf("%s\t%s\n", item.Name.c_str(),
                    ParseProfileOptions(item.Cell).FileFormats.c_str());
    return esSuccess;
}

} // namespace lumavid
