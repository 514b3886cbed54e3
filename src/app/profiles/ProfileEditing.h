#pragma once

#include "core/profiles/ProfileChange.h"
#include "core/profiles/ProfileStore.h"

#include <QObject>
#include <string>

namespace lumavid {

// The program's one way to change profiles: the store over the shared catalogue, and a signal
// that every window showing profile lists (and the owner of the jobs) follows. The user-defined
// section is named by the language text Main/Userdefined. UI thread only.
class TProfileEditing : public QObject {
    Q_OBJECT
public:
    // catalogue was loaded from fileName and must outlive this object.
    TProfileEditing(TProfileCatalogue& catalogue, const std::string& fileName,
                    QObject* parent = nullptr);

    TProfileStore& Store() { return FStore; }
    // For lists over the catalogue (TProfileSelectors); changes go through Store.
    TProfileCatalogue& Catalogue() { return FCatalogue; }

signals:
    // After every change of the catalogue's table (stored or not). Lists follow it with
    // TProfileSelectors::Follow; jobs with FollowProfileChange: a job whose profile Changed is to
    // be made again, one whose profile was Deleted keeps the settings it was made with.
    void ProfileChanged(const lumavid::TProfileChange& change);

private:
    TProfileCatalogue& FCatalogue;
    TProfileStore FStore;
};

} // namespace lumavid
