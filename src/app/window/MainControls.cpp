/*
 * Creates the main window's widgets, sets their looks and first states, and lays out the insides
 * of the profile panel, the drop card and the two frame preview groups. The constructor runs one
 * Build function per area; the widgets are children of the central widget or of a panel inside it,
 * so Qt deletes them with their parents. The header and push buttons start disabled.
 * PlaceHeaderButtons is a separate step that gives the header buttons their pictures and places,
 * and needs the buttons to exist.
 */
#include "app/window/MainControls.h"

#include "app/list/FileListColumns.h"
#include "app/list/FilesDelegate.h"
#include "app/list/FilesModel.h"
#include "app/list/FilesView.h"
#include "app/preview/PreviewGroup.h"
#include "app/ui/Artwork.h"
#include "preview/widget/PictureView.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace lumavid {

namespace {

// The strip's ground colour, seen wherever the banner picture does not reach.
const QColor kBannerEdge(0x16, 0x3a, 0x6b);

// Returns the widget with its own type, so a control can be created, disabled and assigned in one
// expression.
template <class T> T* Disabled(T* widget) {
    widget->setEnabled(false);
    return widget;
}

// A button of the header strip: its picture over its caption, on a glassy face of its own. The
// keyboard focus rings it in the accent colour.
QToolButton* HeaderButton(QWidget* parent, const QString& caption) {
    auto* button = new QToolButton(parent);
    button->setText(caption);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    // The state rules weigh the same, so where two apply the later one wins: a pressed button with
    // the focus keeps the focus border but takes the pressed background. The last rule hides the
    // arrow that a button with a menu would show.
    button->setStyleSheet(
        "QToolButton { color: white; font-size: 10px; font-weight: bold; padding: 0 3px 2px 3px;"
        " border: 1px solid rgba(255,255,255,90); border-radius: 8px; background:"
        " qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgba(255,255,255,56),"
        " stop:1 rgba(255,255,255,15)); }"
        "QToolButton:hover { background: rgba(255,255,255,70); }"
        "QToolButton:focus { border: 2px solid #ffb347; background: rgba(255,255,255,70); }"
        "QToolButton:pressed { background: rgba(0,0,0,40); }"
        "QToolButton:disabled { color: rgba(255,255,255,120); border-color: rgba(255,255,255,45); }"
        "QToolButton::menu-indicator { image: none; }");
    return button;
}

} // namespace

// The banner is rendered once and reused by each paint, so the picture resources must be
// registered before the panel is created.
THeaderPanel::THeaderPanel(QWidget* parent) : QWidget(parent), FBanner(ResourcePixmap("HFimage")) {}

// The gloss and the accent line run across the whole strip, so the banner joins the fill
// without a seam.
void THeaderPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kBannerEdge);
    // The pixmap's width counts physical pixels, the painter logical ones: 1200 pixels at ratio
    // 1.5 cover 800 units.
    const int bannerWidth = qRound(FBanner.width() / FBanner.devicePixelRatio());
    // The banner is held to the right edge. On a strip narrower than the picture x is negative,
    // and the picture's left part is cut off.
    painter.drawPixmap(width() - bannerWidth, 0, FBanner);
    QLinearGradient gloss(0, 0, 0, height() / 2);
    gloss.setColorAt(0, QColor(255, 255, 255, 40));
    gloss.setColorAt(1, QColor(255, 255, 255, 0));
    painter.fillRect(0, 0, width(), height() / 2, gloss);
    painter.fillRect(0, height() - 3, width(), 3, QColor(0xff, 0xb3, 0x47));
}

TMainControls::TMainControls(QWidget* central) {
    BuildHeader(central);
    BuildList(central);
    BuildProfilePanel(central);
    BuildPreview(central);
    // Siblings created later stack above earlier ones, so these groups are built after the preview
    // they cover.
    BuildFramePreviews(central);
    BuildConversionButtons(central);
}

void TMainControls::BuildHeader(QWidget* central) {
    pnlHeader = new THeaderPanel(central);
    btnAdd = Disabled(HeaderButton(pnlHeader, "Add"));
    btnEdit = Disabled(HeaderButton(pnlHeader, "Edit"));
    btnOptions = Disabled(HeaderButton(pnlHeader, "Options"));
    btnAdd->setAccessibleName("Add file(s)");
    btnOptions->setAccessibleName("Options");
}

void TMainControls::PlaceHeaderButtons() {
    int left = 10;
    for (auto [button, image] :
         {std::pair{btnAdd, "ADDimage"}, {btnEdit, "EDITimage"}, {btnOptions, "OPTimage"}}) {
        button->setIcon(ResourcePixmap(image));
        button->setIconSize(ResourceSize(image));
        // The size hint depends on the caption, the icon and the icon size, so the icon is set
        // first. A long caption widens its button beyond the common width.
        const int width = std::max(THeaderPanel::ButtonWidth, button->sizeHint().width());
        button->setGeometry(left, (THeaderPanel::Height - THeaderPanel::ButtonHeight) / 2 - 1,
                            width, THeaderPanel::ButtonHeight);
        // Each button starts 6 pixels after the one before: if the first comes out 70 wide, the
        // second stands at 10 + 70 + 6 = 86.
        left += width + 6;
    }
}

void TMainControls::BuildList(QWidget* central) {
    pnlList = new QWidget(central);
    FilesModel = new TFilesModel(pnlList);
    lvFiles = new TFilesView(pnlList);
    // Setting the model also creates the view's selection model, which TListEnabling reads.
    lvFiles->setModel(FilesModel);
    // A view does not take ownership of its delegate, so the delegate gets the view as its parent.
    lvFiles->setItemDelegate(new TFilesDelegate(lvFiles));
    QFont listFont("Tahoma");
    // A size in pixels keeps the text in step with the fixed row height of 19 below, whatever the
    // font resolution of the screen.
    listFont.setPixelSize(11);
    lvFiles->setFont(listFont);
    lvFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // No click or key starts editing a cell; an editor opens only through a call.
    lvFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvFiles->setShowGrid(true);
    lvFiles->setWordWrap(false);
    lvFiles->verticalHeader()->hide();
    lvFiles->verticalHeader()->setDefaultSectionSize(19);
    lvFiles->horizontalHeader()->setSectionsClickable(false);
    lvFiles->horizontalHeader()->setHighlightSections(false);
    lvFiles->setStyleSheet("QTableView { background: #F2F2F2; gridline-color: #d6dde5; }");
    new TFileListColumns(*lvFiles);

    // The empty list's stand-in: a dashed card with the picture and the hint in two lines.
    pnlImage1 = new QWidget(pnlList);
    // The # selectors below match object names, so a renamed object loses its look unless its rule
    // is renamed too.
    pnlImage1->setObjectName("pnlImage1");
    pnlImage1->setAutoFillBackground(true);
    pnlImage1->setStyleSheet(
        "#pnlImage1 { background: #F2F2F2; }"
        "#pnlDropCard { background: #f7fafd; border: 2px dashed #a9c4de; border-radius: 14px; }"
        "#lblDropHint { color: #2b4f78; font-size: 15px; font-weight: bold; }"
        "#lblDropHintMore { color: #5f7d9c; font-size: 12px; }");
    auto* card = new QWidget(pnlImage1);
    card->setObjectName("pnlDropCard");
    // This attribute has a plain QWidget draw the background and border that the style sheet gives
    // it.
    card->setAttribute(Qt::WA_StyledBackground);
    // Labels that wrap can shrink to narrow columns; the minimum width keeps the hint lines from
    // being broken up.
    card->setMinimumWidth(408);
    Image1 = new QLabel(card);
    Image1->setPixmap(ResourcePixmap("FGimage"));
    Image1->setAlignment(Qt::AlignCenter);
    lblDropHint = new QLabel(card);
    lblDropHint->setObjectName("lblDropHint");
    lblDropHintMore = new QLabel(card);
    lblDropHintMore->setObjectName("lblDropHintMore");
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(16, 14, 16, 14);
    for (QLabel* label : {Image1, lblDropHint, lblDropHintMore}) {
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(label != Image1);
        cardLayout->addWidget(label);
    }
    auto* imageLayout = new QVBoxLayout(pnlImage1);
    imageLayout->setContentsMargins(0, 0, 0, 0);
    // The alignment keeps the card at its own size in the middle instead of stretching it over the
    // whole panel.
    imageLayout->addWidget(card, 0, Qt::AlignCenter);

    btnRemove = Disabled(new QPushButton("&Remove", pnlList));
    btnClear = Disabled(new QPushButton("&Clear", pnlList));
    btnUp = Disabled(new QPushButton("&Up", pnlList));
    btnDown = Disabled(new QPushButton("Do&wn", pnlList));
    btnRename = Disabled(new QPushButton("Re&name", pnlList));
    chkMergeAll = Disabled(new QCheckBox("Merge", pnlList));
    cbxMergeAll = Disabled(new QComboBox(pnlList));
    // The order fixes the indexes: 0 merges the output files, 1 the input files.
    cbxMergeAll->addItems(
        {"Merge the output files in the list", "Merge the input files in the list"});
}

void TMainControls::BuildProfilePanel(QWidget* central) {
    pnlProfile = new QWidget(central);
    lblProfile = new QLabel("Profile:", pnlProfile);
    cbxProfile1 = new QComboBox(pnlProfile);
    cbxProfile2 = new QComboBox(pnlProfile);
    // Keeps room for 14 characters in each box while the lists are still empty.
    cbxProfile1->setMinimumContentsLength(14);
    cbxProfile2->setMinimumContentsLength(14);
    btnSettings = Disabled(new QPushButton("Settings", pnlProfile));
    lblOutput = new QLabel("Output:", pnlProfile);
    edOutPath = new QLineEdit(pnlProfile);
    // Read-only rather than disabled: the path can still take the focus, be selected and copied,
    // but not typed.
    edOutPath->setReadOnly(true);
    edOutPathButton = edOutPath->addAction(pnlProfile->style()->standardIcon(QStyle::SP_DirIcon),
                                           QLineEdit::TrailingPosition);
    // The field shows only the action's icon; the text serves as its tool tip.
    edOutPathButton->setText("Select output folder");
    edOutPathButton->setEnabled(false);
    // The buddy link gives each field its label as the name that assistive tools read.
    lblProfile->setBuddy(cbxProfile1);
    lblOutput->setBuddy(edOutPath);
    btnOpenFolder = Disabled(new QPushButton("Open", pnlProfile));

    auto* grid = new QGridLayout(pnlProfile);
    grid->setContentsMargins(8, 6, 8, 6);
    grid->setHorizontalSpacing(6);
    grid->addWidget(lblProfile, 0, 0);
    auto* selectors = new QHBoxLayout;
    // The two boxes share the width 2 to 3: of 500 pixels, about 200 go to the first and 300 to
    // the second.
    selectors->addWidget(cbxProfile1, 2);
    selectors->addWidget(cbxProfile2, 3);
    grid->addLayout(selectors, 0, 1);
    grid->addWidget(btnSettings, 0, 2);
    grid->addWidget(lblOutput, 1, 0);
    grid->addWidget(edOutPath, 1, 1);
    grid->addWidget(btnOpenFolder, 1, 2);
    // Only the middle column grows with the panel; the labels and the buttons keep their widths.
    grid->setColumnStretch(1, 1);
    pnlProfile->setObjectName("pnlProfile");
    pnlProfile->setStyleSheet("#pnlProfile { background: #e9f0f7; border: 1px solid #c5d3e2;"
                              " border-radius: 6px; }");
}

void TMainControls::BuildPreview(QWidget* central) {
    PreviewGroup = new TPreviewGroup(central);
}

void TMainControls::BuildFramePreviews(QWidget* central) {
    gbFramePreview = new QGroupBox("Realtime Preview", central);
    chbRealtimePreview = new QCheckBox("Enable Realtime Preview", gbFramePreview);
    chbRealtimePreview->setChecked(true);
    gbRealtimePreview = new QGroupBox(gbFramePreview);
    PageControlFPreview = new QTabWidget(gbRealtimePreview);
    PageControlFPreview->setTabPosition(QTabWidget::South);
    // The pages start hidden, so the inner box is empty until they are shown.
    PageControlFPreview->hide();
    (new QVBoxLayout(gbRealtimePreview))->addWidget(PageControlFPreview);
    auto* layout = new QVBoxLayout(gbFramePreview);
    layout->addWidget(chbRealtimePreview);
    // The stretch gives the inner box the height that the check box leaves over.
    layout->addWidget(gbRealtimePreview, 1);
    gbFramePreview->hide();
    // Both preview groups lie over the player's panel while they show.
    gbFramePreview->setAutoFillBackground(true);

    // This group repeats the first with a single picture view in place of tab pages. Its check box
    // is a widget of its own, so a change to one check box does not reach the other by itself.
    gbFramePreview1 = new QGroupBox("Realtime Preview", central);
    chbRealtimePreview1 = new QCheckBox("Enable Realtime Preview", gbFramePreview1);
    chbRealtimePreview1->setChecked(true);
    gbRealtimePreview1 = new QGroupBox(gbFramePreview1);
    ImageMerge = new TPictureView(gbRealtimePreview1);
    ImageMerge->hide();
    (new QVBoxLayout(gbRealtimePreview1))->addWidget(ImageMerge);
    auto* layout1 = new QVBoxLayout(gbFramePreview1);
    layout1->addWidget(chbRealtimePreview1);
    layout1->addWidget(gbRealtimePreview1, 1);
    gbFramePreview1->hide();
    gbFramePreview1->setAutoFillBackground(true);
}

void TMainControls::BuildConversionButtons(QWidget* central) {
    btnStart = Disabled(new QPushButton("Start", central));
    btnStart->setIcon(central->style()->standardIcon(QStyle::SP_MediaPlay));
    btnStart->setObjectName("btnStart");
    // A styled background replaces the native button face and its greying, so the disabled look
    // needs its own rule.
    btnStart->setStyleSheet(
        "#btnStart { font-weight: bold; color: white; background: qlineargradient(x1:0, y1:0,"
        " x2:0, y2:1, stop:0 #3fa04f, stop:1 #2d7d3a); border: 1px solid #276b32;"
        " border-radius: 6px; }"
        "#btnStart:disabled { color: #e6efe7; background: #9fbfa4; border-color: #8fae94; }");
    btnStop = Disabled(new QPushButton("St&op", central));
    btnStop->setIcon(central->style()->standardIcon(QStyle::SP_MediaStop));
    btnPause = Disabled(new QPushButton("&Pause", central));
    btnPause->setIcon(central->style()->standardIcon(QStyle::SP_MediaPause));
    btnResume = Disabled(new QPushButton("&Resume", central));
    // Resume and Start carry different icons, seek-forward and play, which tells the two apart.
    btnResume->setIcon(central->style()->standardIcon(QStyle::SP_MediaSeekForward));
}

} // namespace lumavid
