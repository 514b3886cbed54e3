/*
 * Computes the main window's opening rectangle and places its panels, list buttons, previews and
 * run buttons for a given client size and run mode. Arrange fixes the right column's width first,
 * gives the list side what is left, and then fills each part. No state is kept between calls: the
 * result follows from the size, the mode and the current captions and fonts, so Arrange has to run
 * again after any of these changes.
 */
#include "app/window/MainLayout.h"

#include "app/ui/CaptionWidth.h"
#include "app/window/MainControls.h"

#include <algorithm>

namespace lumavid {

namespace {

const int kButtonHeight = 26;
const int kButtonGap = 4;
const int kStartHeight = 34;
const int kActionHeight = 28;
const QSize kDesignWindowSize(960, 600);
// Room kept for a window manager's frame, which is not known before the window is shown: a title
// bar above and a border round the other sides.
const QMargins kFrameAllowance(8, 40, 8, 8);

} // namespace

int TMainLayout::ListTop() {
    return THeaderPanel::Height + Margin;
}

int TMainLayout::ListPanelHeight(int clientHeight, int runMode) {
    const int designClient = ListTop() + ListDesignHeight + ProfileGap + ProfileHeight + Margin;
    // Height beyond the design goes entirely to the list: a client 40 pixels taller gives a list
    // panel 40 pixels taller. A smaller client does not shrink the panel below ListDesignHeight.
    const int height = ListDesignHeight + std::max(0, clientHeight - designClient);
    // The wizard mode hides the profile panel, so the list takes over its height and the gap above
    // it and ends at the same bottom edge.
    return runMode == WizardRunMode ? height + ProfileHeight + ProfileGap : height;
}

QRect TMainLayout::OpeningGeometry(QSize minimum, const QRect& available) {
    const QSize room = available.marginsRemoved(kFrameAllowance).size();
    // The minimum is applied last and so wins over the room. With 800 x 600 available the room is
    // 784 x 552; a minimum of 791 x 487 then makes the window 791 x 552.
    const QSize size = kDesignWindowSize.boundedTo(room).expandedTo(minimum);
    QRect placed(QPoint(), size);
    placed.moveCenter(available.marginsRemoved(kFrameAllowance).center());
    // A window larger than the room keeps its frame's top on the screen.
    placed.moveTop(std::max(placed.top(), available.top() + kFrameAllowance.top()));
    // In that example, on a screen starting at 0, centring puts the left edge at 4 and this moves
    // it to 8, clear of the border.
    placed.moveLeft(std::max(placed.left(), available.left() + kFrameAllowance.left()));
    return placed;
}

void TMainLayout::Arrange(TMainControls& c, QSize client, int runMode) {
    c.pnlHeader->setGeometry(0, 0, client.width(), THeaderPanel::Height);
    const int rightWidth = RightColumn(c);
    // The three margins are the left edge, the space between the columns and the right edge.
    const int leftWidth = client.width() - 3 * Margin - rightWidth;
    const int listHeight = ListPanelHeight(client.height(), runMode);
    c.pnlList->setGeometry(Margin, ListTop(), leftWidth, listHeight);
    // This must follow the panel's setGeometry, because it reads the panel's width and height
    // back.
    ArrangeListPanel(c, runMode);
    c.pnlProfile->setGeometry(Margin, ListTop() + listHeight + ProfileGap, leftWidth,
                              ProfileHeight);
    c.pnlProfile->setVisible(runMode != WizardRunMode);
    ArrangeRightColumn(c, client, rightWidth);
}

void TMainLayout::ArrangeListPanel(TMainControls& c, int runMode) {
    const bool wizard = runMode == WizardRunMode;
    const int width = c.pnlList->width();
    const int height = c.pnlList->height();
    c.lvFiles->setGeometry(0, 0, width, height - ListStrip - (wizard ? 8 : 0));
    // The picture panel gets exactly the list's rectangle, so it covers the list whenever it is
    // shown.
    c.pnlImage1->setGeometry(c.lvFiles->geometry());

    const int buttonsTop = height - kButtonHeight - 2 - (wizard ? 4 : 0);
    int x = 0;
    for (QPushButton* button : {c.btnRemove, c.btnClear, c.btnUp, c.btnDown, c.btnRename}) {
        const int textWidth = button->fontMetrics().horizontalAdvance(button->text());
        // A text 60 wide gives a button of 76, while one 20 wide would give 36 and is raised to
        // 48.
        const int buttonWidth = std::max(48, textWidth + 16);
        button->setGeometry(x, buttonsTop, buttonWidth, kButtonHeight);
        x += buttonWidth + kButtonGap;
    }
    const int mergeTop = height - kButtonHeight - 2 - (wizard ? 5 : 0);
    const int checkWidth = c.chkMergeAll->sizeHint().width();
    // The combo takes what the buttons and the check box leave, but at least 100. With a width of
    // 560, x at 300 and a check box of 80 it gets 172, which puts the check box at 304, one gap
    // after x.
    const int comboWidth = std::max(100, width - x - checkWidth - 2 * kButtonGap);
    c.cbxMergeAll->setGeometry(width - comboWidth, mergeTop, comboWidth, kButtonHeight);
    c.chkMergeAll->setGeometry(width - comboWidth - kButtonGap - checkWidth, mergeTop, checkWidth,
                               kButtonHeight);
}

int TMainLayout::RightColumn(const TMainControls& c) {
    int actions = 2 * kButtonGap;
    for (const QPushButton* button : {c.btnStop, c.btnPause, c.btnResume})
        actions += CaptionWidth(*button);
    // As the column is never narrower than the three captions with their gaps, the space shared
    // out in ArrangeRightColumn cannot become negative.
    return std::max({RightColumnWidth, actions, CaptionWidth(*c.btnStart)});
}

void TMainLayout::ArrangeRightColumn(TMainControls& c, QSize client, int width) {
    const int left = client.width() - Margin - width;
    const int actionsHeight = kStartHeight + kButtonGap + kActionHeight;
    const int actionsTop = client.height() - Margin - actionsHeight;
    const QRect preview(left, ListTop(), width, actionsTop - Margin - ListTop());
    // The player and both realtime previews lie on the same rectangle; visibility and stacking
    // decide which one is seen.
    c.PreviewGroup->setGeometry(preview);
    c.gbFramePreview->setGeometry(preview);
    c.gbFramePreview1->setGeometry(preview);

    c.btnStart->setGeometry(left, actionsTop, width, kStartHeight);
    // Stop, Pause and Resume share the row: each its text's width and an even part of the rest.
    QPushButton* const actions[] = {c.btnStop, c.btnPause, c.btnResume};
    // All captions are measured before any button is placed, since the spare width is known only
    // after the last one.
    int captions[std::size(actions)];
    int rest = width - 2 * kButtonGap;
    for (std::size_t i = 0; i < std::size(actions); ++i) {
        captions[i] = CaptionWidth(*actions[i]);
        rest -= captions[i];
    }
    const int row = actionsTop + kStartHeight + kButtonGap;
    int x = left;
    for (std::size_t i = 0; i < std::size(actions); ++i) {
        // Dividing by the buttons still to come leaves no rounding remainder: a rest of 100 is
        // shared as 33, 33 and 34, so the row ends flush with the Start button.
        const int share = rest / int(std::size(actions) - i);
        const int buttonWidth = captions[i] + share;
        actions[i]->setGeometry(x, row, buttonWidth, kActionHeight);
        x += buttonWidth + kButtonGap;
        rest -= share;
    }
}

} // namespace lumavid
