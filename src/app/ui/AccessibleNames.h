#pragma once

#include <QString>

namespace lumavid {

// The name of a control whose caption says what it is only within its group ("Top :" in the Crop
// box, "Encoder:" in the Video box): the group's title and the caption without its colon,
// "Crop top", "Video encoder".
QString GroupedName(const QString& group, const QString& caption);

} // namespace lumavid
