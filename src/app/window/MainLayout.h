#pragma once

#include <QRect>
#include <QSize>

namespace lumavid {

struct TMainControls;

// Run modes of the program: in wizard mode the profile panel is hidden and the list takes its
// place.
inline constexpr int StandardRunMode = 1;
inline constexpr int WizardRunMode = 2;

// Places the controls of the main window's client area (the central widget) of the given size.
// The list panel is anchored on all sides: at the designed client height it is 234 pixels high
// and it takes every pixel of height beyond it. In wizard mode the list panel also takes the
// profile panel's height plus 7 pixels, the list view inside it is 8 pixels shorter, the list
// buttons sit 4 and the merge controls 5 pixels higher, and the profile panel is hidden.
class TMainLayout {
public:
    static constexpr int Margin = 8;
    static constexpr int ListDesignHeight = 234;
    static constexpr int ProfileHeight = 68;
    static constexpr int ProfileGap = 7;
    static constexpr int RightColumnWidth = 250; // wider when Start, Stop, Pause, Resume need it
    static constexpr int ListStrip = 34; // list buttons and merge controls under the list view

    static void Arrange(TMainControls& c, QSize client, int runMode);

    // The window's place when it opens (its frame left out): the designed 960x600, less what
    // the available area of the screen cannot hold with room for a window manager's frame, never
    // less than minimum, centred in the area.
    static QRect OpeningGeometry(QSize minimum, const QRect& available);

    // Height of the list panel for the client height and run mode.
    static int ListPanelHeight(int clientHeight, int runMode);

private:
    static int ListTop();
    static void ArrangeListPanel(TMainControls& c, int runMode);
    static void ArrangeRightColumn(TMainControls& c, QSize client, int width);
    static int RightColumn(const TMainControls& c);
};

} // namespace lumavid
