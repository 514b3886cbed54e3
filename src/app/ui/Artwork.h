#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace lumavid {

// The program's pictures are SVG resources addressed by name ("HFimage", "ADDimage", "EDITimage",
// "OPTimage", "FGimage", "ICOimage", "QDimage", "RMSimage", "RMWimage").

// Registers the resources of this library; call once before the first picture is used.
void InitArtwork();

// The named picture at its designed size (size empty) or at the given size, rendered for the
// screen's pixel ratio. A null pixmap when no such resource exists.
QPixmap ResourcePixmap(const QString& name, QSize size = {});

// The designed size of a named picture.
QSize ResourceSize(const QString& name);

// The program icon "ICOimage" in the usual icon sizes.
QIcon ProgramIcon();

} // namespace lumavid
