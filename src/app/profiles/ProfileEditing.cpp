/*
 * Passes the store's change callback on as a Qt signal, so that several windows can follow changes
 * made through one shared store.
 */
#include "app/profiles/ProfileEditing.h"

#include "core/settings/Language.h"

namespace lumavid {

TProfileEditing::TProfileEditing(TProfileCatalogue& catalogue, const std::string& fileName,
                                 QObject* parent)
    : QObject(parent), FCatalogue(catalogue),
      FStore(catalogue, fileName, Lang("Main", "Userdefined")) {
    FStore.OnProfileChange = [this](const TProfileChange& change) { emit ProfileChanged(change); };
}

} // namespace lumavid
