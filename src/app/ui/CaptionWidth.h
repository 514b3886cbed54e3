#pragma once

class QPushButton;

namespace lumavid {

// What a push button's caption needs: its text, its icon, a menu's arrow, and the margin and frame
// the style draws round them. (The button's size hint asks for at least 80 pixels, however short
// its caption.)
int CaptionWidth(const QPushButton& button);

} // namespace lumavid
