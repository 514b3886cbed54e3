/*
 * Computes the pixel rectangles of the main window's controls from the client size and the run
 * mode. Arrange places the header and the two left panels, then leaves the list panel's inside and
 * the right column to its helpers. Extra width goes to the left panels and extra height to the
 * list and the preview boxes, while the right column keeps its width. Wizard mode hides the
 * profile panel and gives its room to the list.
 */
#include "app/MainLayout.h"

#include "app/MainControls.h"

#include <algorithm>

namespace lumavid {

namespace {

const int kButtonHeight = 26;
const int kButtonGap = 4;
const int kStartHeight = 34;
const int kActionHeight = 28;

} // namespace

int TMainLayout::ListTop() {
    return THeaderPanel::Height + Margin;
}

int TMainLayout::ListPanelHeight(int clientHeight, int runMode) {
    // The client height at which the list has exactly its design height. A window 50 pixels higher
    // makes the list 50 higher; a lower one does not shrink it.
    const int designClient = ListTop() + ListDesignHeight + ProfileGap + ProfileHeight + Margin;
    const int height = ListDesignHeight + std::max(0, clientHeight - designClient);
    // Adding the panel and its gap makes the list end where the profile panel would have ended.
    return runMode == WizardRunMode ? height + ProfileHeight + ProfileGap : height;
}

void TMainLayout::Arrange(TMainControls& c, QSize client, int runMode) {
    c.pnlHeader->setGeometry(0, 0, client.width(), THeaderPanel::Height);
    // Three margins: left edge, between the columns, right edge.
    const int leftWidth = client.width() - 3 * Margin - RightColumnWidth;
    const int listHeight = ListPanelHeight(client.height(), runMode);
    c.pnlList->setGeometry(Margin, ListTop(), leftWidth, listHeight);
    // Must follow pnlList's setGeometry, as it reads the panel's size back.
    ArrangeListPanel(c, runMode);
    c.pnlProfile->setGeometry(Margin, ListTop() + listHeight + ProfileGap, leftWidth,
                              ProfileHeight);
    c.pnlProfile->setVisible(runMode != WizardRunMode);
    ArrangeRightColumn(c, client);
}

void TMainLayout::ArrangeListPanel(TMainControls& c, int runMode) {
    const bool wizard = runMode == WizardRunMode;
    const int width = c.pnlList->width();
    const int height = c.pnlList->height();
    c.lvFiles->setGeometry(0, 0, width, height - ListStrip - (wizard ? 8 : 0));
    // The empty-list picture covers the list exactly.
    c.pnlImage1->setGeometry(c.lvFiles->geometry());

    const int buttonsTop = height - kButtonHeight - 2 - (wizard ? 4 : 0);
    int x = 0;
    for (QPushButton* button : {c.btnRemove, c.btnClear, c.btnUp, c.btnDown, c.btnRename}) {
        const int textWidth = button->fontMetrics().horizontalAdvance(button->text());
        // Follows the caption, so translated texts fit: a text of 20 pixels gets the minimum 48,
        // one of 50 gets 66.
        const int buttonWidth = std::max(48, textWidth + 16);
        button->setGeometry(x, buttonsTop, buttonWidth, kButtonHeight);
        x += buttonWidth + kButtonGap;
    }
    const int mergeTop = height - kButtonHeight - 2 - (wizard ? 5 : 0);
    const int checkWidth = c.chkMergeAll->sizeHint().width();
    // The combo box takes what buttons and check box leave, at least 100. With width 500, x = 270
    // and a check box of 80 it gets 142 and starts at 358; the check box then starts at 274.
    const int comboWidth = std::max(100, width - x - checkWidth - 2 * kButtonGap);
    c.cbxMergeAll->setGeometry(width - comboWidth, mergeTop, comboWidth, kButtonHeight);
    c.chkMergeAll->setGeometry(width - comboWidth - kButtonGap - checkWidth, mergeTop, checkWidth,
                               kButtonHeight);
}

void TMainLayout::ArrangeRightColumn(TMainControls& c, QSize client) {
    const int left = client.width() - Margin - RightColumnWidth;
    const int actionsHeight = kStartHeight + kButtonGap + kActionHeight;
    // The buttons are stacked up from the bottom edge, and the preview fills the height left above
    // them.
    const int actionsTop = client.height() - Margin - actionsHeight;
    const QRect preview(left, ListTop(), RightColumnWidth, actionsTop - Margin - ListTop());
    // The three boxes share one place; which of them shows is not decided here.
    c.gbPreview->setGeometry(preview);
    c.gbFramePreview->setGeometry(preview);
    c.gbFramePreview1->setGeometry(preview);

    c.btnStart->setGeometry(left, actionsTop, RightColumnWidth, kStartHeight);
    // The division rounds down, so Resume takes the rest and the row ends flush: a column of 300
    // gives 97, 97 and 98.
    const int third = (RightColumnWidth - 2 * kButtonGap) / 3;
    const int row = actionsTop + kStartHeight + kButtonGap;
    c.btnStop->setGeometry(left, row, third, kActionHeight);
    c.btnPause->setGeometry(left + third + kButtonGap, row, third, kActionHeight);
    c.btnResume->setGeometry(left + 2 * (third + kButtonGap), row,
                             RightColumnWidth - 2 * (third + kButtonGap), kActionHeight);
}

} // namespace lumavid
