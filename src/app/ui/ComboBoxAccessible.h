#pragma once

namespace lumavid {

// Makes assistive tools read a drop-down list by the name it is given (its accessible name, its
// buddy label or the title of its group) and its current item as its value. The toolkit's own
// interface on this platform gives the current item as the name as well, so a list reads as
// "6000" instead of "Video bit rate". Call once after the application object exists.
void InstallComboBoxAccessible();

} // namespace lumavid
