/*
 * Runs the dialog that edits one profile's values and manages user-defined profiles. Selecting an
 * item reads its cell into FValues and from there into the boxes; saving goes the other way, from
 * BoxValues through Validate to the profile store. The store's change signal comes back through
 * FProfiles, which selects again and so reloads the boxes. Each write to the store runs inside
 * Store, which turns exceptions into messages.
 */
#include "app/profiles/Settings.h"

#include "app/profiles/ProfileEditing.h"
#include "app/profiles/ProfileSelectors.h"
#include "app/ui/AccessibleNames.h"
#include "app/ui/Messages.h"
#include "core/profiles/ProfileOptions.h"
#include "core/settings/Language.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumavid {

namespace {

QString Setting(std::string_view key) {
    return Text("Settings", key);
}

// Shows a field's choices and its value. A value that is not among the choices, say "24" with
// choices "25" and "30", appears as text in an editable box and as no selection in a fixed one.
void FillBox(QComboBox* box, const TProfileField& field, bool editable) {
    box->clear();
    box->setEditable(editable);
    for (const std::string& choice : field.Choices)
        box->addItem(QString::fromStdString(choice));
    const QString text = QString::fromStdString(field.Text);
    box->setCurrentIndex(box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
    // Has to come last, because setting the index to -1 empties the edit line.
    if (editable) box->setEditText(text);
}

// The box's text when it has one to give; a box without entries keeps the value as read.
void ReadBox(const QComboBox* box, TProfileField& field) {
    // With no entry selected in a fixed box the field is left alone, so a value outside the
    // choices survives saving.
    if (box->isEditable() || box->currentIndex() >= 0)
        field.Text = box->currentText().toStdString();
}

} // namespace

TfrmSettings::TfrmSettings(TProfileEditing& editing, int category, int item, QWidget* parent)
    : QDialog(parent), FEditing(editing) {
    // The default asks with a dialog over this one; the save-as and rename commands call it
    // through this member.
    AskName = [this](TUserDefinedMode mode, const TProfileName& name, TProfileNameCheckFn check) {
        return AskProfileName(this, mode, name, std::move(check));
    };
    BuildControls();
    // Needs the boxes made by BuildControls. It shares the editor's catalogue, so row numbers here
    // are valid for the store too.
    FProfiles = std::make_unique<TProfileSelectors>(cbxProfile1, cbxProfile2, editing.Catalogue());
    connect(FProfiles.get(), &TProfileSelectors::ItemChanged, this,
            &TfrmSettings::cbxProfile2Change);
    // Signals stay on, because ItemChanged is what reloads the value boxes after a change.
    connect(&editing, &TProfileEditing::ProfileChanged, this,
            [this](const TProfileChange& change) { FProfiles->Follow(change, true); });
    // Done after the connections, so that this first selection already fills the value boxes.
    FProfiles->Reset(category, item);
}

TfrmSettings::~TfrmSettings() = default;

// Pairs each label key with the box at the same place and ends with the boxes, so there must be at
// least as many keys as boxes.
QGroupBox* TfrmSettings::BuildGroup(const char* titleKey,
                                    std::initializer_list<const char*> labelKeys,
                                    std::initializer_list<QComboBox*> boxes) {
    auto* group = new QGroupBox(Setting(titleKey), this);
    auto* grid = new QGridLayout(group);
    int i = 0;
    for (auto [key, box] = std::pair{labelKeys.begin(), boxes.begin()}; box != boxes.end();
         ++key, ++box, ++i) {
        (*box)->setParent(group);
        (*box)->setMinimumContentsLength(12);
        auto* label = new QLabel(Setting(*key), group);
        label->setBuddy(*box);
        // "Encoder:" and "Bit Rate:" stand in both groups: the name says which.
        (*box)->setAccessibleName(GroupedName(group->title(), label->text()));
        // Two label and box pairs share a row: pair 0 takes columns 0 and 1, pair 1 columns 2 and
        // 3, and pair 2 starts row 1 at column 0.
        grid->addWidget(label, i / 2, (i % 2) * 2);
        grid->addWidget(*box, i / 2, (i % 2) * 2 + 1);
    }
    // Columns 1 and 3 hold the boxes, so they widen with the window while the labels keep their
    // width.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    return group;
}

void TfrmSettings::BuildControls() {
    setWindowTitle(Setting("Title"));
    cbxProfile1 = new QComboBox(this);
    cbxProfile2 = new QComboBox(this);
    cbxProfile1->setMinimumContentsLength(14);
    cbxProfile2->setMinimumContentsLength(20);
    cbxProfile1->setAccessibleName(QString::fromStdString(Lang("Main", "ProfileCategory")));
    cbxProfile2->setAccessibleName(QString::fromStdString(Lang("Main", "ProfileItem")));
    // The loop goes over the addresses of the members, so that it can assign them. BuildGroup
    // needs the boxes to exist.
    for (QComboBox** box : {&cmbResolution, &cmbVEncoder, &cmbFrameRate, &cmbVBitRate,
                            &cmbSampleRate, &cmbAEncoder, &cmbChannel, &cmbABitRate})
        *box = new QComboBox(this);
    // These entries are fixed, and their order matters: GetProfileOptions and BoxValues convert
    // between index and channel count.
    cmbChannel->addItems({"1 channel Mono", "2 channels Stereo"});
    gbVideo = BuildGroup("Video", {"Resolution", "Encoder", "FrameRate", "BitRate"},
                         {cmbResolution, cmbVEncoder, cmbFrameRate, cmbVBitRate});
    gbAudio = BuildGroup("Audio", {"SampleRate", "Encoder", "Channel", "BitRate"},
                         {cmbSampleRate, cmbAEncoder, cmbChannel, cmbABitRate});

    btnSaveAs = new QToolButton(this);
    btnSaveAs->setText(Setting("SaveAs"));
    // A click opens the menu at once; the button has no action of its own.
    btnSaveAs->setPopupMode(QToolButton::InstantPopup);
    pupmenuSaveAs = new QMenu(btnSaveAs);
    pupmenuSaveas = pupmenuSaveAs->addAction(Setting("SaveAs"));
    pupmenuModify = pupmenuSaveAs->addAction(Setting("Menu_Modify"));
    pupmenuDelete = pupmenuSaveAs->addAction(Setting("Menu_Delete"));
    btnSaveAs->setMenu(pupmenuSaveAs);
    btnDefault = new QPushButton(Setting("Default"), this);
    btnOK = new QPushButton(Setting("OK"), this);
    btnCancel = new QPushButton(Setting("Cancel"), this);
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &TfrmSettings::btnOKClick);
    connect(btnDefault, &QPushButton::clicked, this, &TfrmSettings::btnDefaultClick);
    // Goes straight to reject, so FOKMark stays false and ExecProfileEditor reports no choice.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(pupmenuSaveas, &QAction::triggered, this, &TfrmSettings::pupmenuSaveasClick);
    connect(pupmenuModify, &QAction::triggered, this, &TfrmSettings::pupmenuModifyClick);
    connect(pupmenuDelete, &QAction::triggered, this, &TfrmSettings::pupmenuDeleteClick);

    auto* profile = new QHBoxLayout;
    auto* profileLabel = new QLabel(Setting("Profile"), this);
    profileLabel->setBuddy(cbxProfile1);
    profile->addWidget(profileLabel);
    profile->addWidget(cbxProfile1, 2);
    profile->addWidget(cbxProfile2, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnSaveAs);
    buttons->addStretch(1);
    for (QPushButton* button : {btnDefault, btnOK, btnCancel})
        buttons->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(profile);
    layout->addWidget(gbVideo);
    layout->addWidget(gbAudio);
    layout->addLayout(buttons);
}

// Runs after every item selection, also with index -1, when the menu entries are all disabled.
// Values typed but not saved are replaced by those of the newly selected cell.
void TfrmSettings::cbxProfile2Change() {
    GetProfileOptions();
    const TProfileStore& store = FEditing.Store();
    const bool user =
        FProfiles->ItemIndex() >= 0 && store.IsUserDefined(FProfiles->CategoryIndex());
    // Empty unless a user-defined item is selected; the rename and delete commands use that as
    // their precondition.
    FCurrentUserDefinedCaption = user ? ProfileItemEntry(FProfiles->CurrentCell()).Title : "";
    pupmenuModify->setEnabled(user);
    pupmenuDelete->setEnabled(user);
    pupmenuSaveas->setEnabled(FProfiles->ItemIndex() >= 0);
}

// Only resolution and frame rate accept free text, and only for user-defined profiles; the other
// boxes are limited to their choices.
void TfrmSettings::GetProfileOptions() {
    const bool freeText = FEditing.Store().IsUserDefined(FProfiles->CategoryIndex());
    FValues = ReadProfileValues(FProfiles->CurrentCell(), freeText);
    FillBox(cmbResolution, FValues.Resolution, freeText);
    FillBox(cmbVEncoder, FValues.VEncoder, false);
    FillBox(cmbFrameRate, FValues.FrameRate, freeText);
    FillBox(cmbVBitRate, FValues.VBitRate, false);
    FillBox(cmbSampleRate, FValues.SampleRate, false);
    FillBox(cmbAEncoder, FValues.AEncoder, false);
    // "1" selects entry 0 and "2" entry 1. Another count selects nothing, and BoxValues then keeps
    // it as read.
    cmbChannel->setCurrentIndex(FValues.Channel == "1" ? 0 : FValues.Channel == "2" ? 1 : -1);
    FillBox(cmbABitRate, FValues.ABitRate, false);
    gbVideo->setEnabled(FValues.HasVideo());
}

TProfileEditValues TfrmSettings::BoxValues() const {
    // Starts from the values as read, so that whatever the boxes cannot show is carried over
    // unchanged.
    TProfileEditValues values = FValues;
    ReadBox(cmbResolution, values.Resolution);
    ReadBox(cmbVEncoder, values.VEncoder);
    ReadBox(cmbFrameRate, values.FrameRate);
    ReadBox(cmbVBitRate, values.VBitRate);
    ReadBox(cmbSampleRate, values.SampleRate);
    ReadBox(cmbAEncoder, values.AEncoder);
    // Entry 0 is one channel, entry 1 two.
    if (cmbChannel->currentIndex() >= 0)
        values.Channel = std::to_string(cmbChannel->currentIndex() + 1);
    ReadBox(cmbABitRate, values.ABitRate);
    return values;
}

// Checks the boxes before anything is stored. On a fault it shows a message and puts the focus on
// the resolution box for a resolution fault, otherwise on the frame rate box.
bool TfrmSettings::Validate() {
    const TProfileValueFault fault = CheckProfileValues(BoxValues());
    if (fault == TProfileValueFault::None) return true;
    TMessages::Error(Text("Dialog", "InputWrong"), Text("Dialog", "CaptionError"), this);
    (fault == TProfileValueFault::Resolution ? cmbResolution : cmbFrameRate)->setFocus();
    return false;
}

// Runs one change of the store and returns whether it went through. Its callers are Qt slots, and
// an exception must not escape from those into the event loop.
bool TfrmSettings::Store(const std::function<void()>& change) {
    try {
        change();
        return true;
    } catch (const TProfileStoreError& e) {
        // A profile file changed on disk has a message of its own; other errors put their text in
        // place of the "%s" in the language text.
        TMessages::Error(e.Kind == TProfileStoreError::TKind::ChangedOnDisk
                             ? Text("Dialog", "ProfileFileChanged")
                             : Text("Dialog", "SaveProfileErr").replace("%s", e.what()),
                         Text("Dialog", "CaptionError"), this);
    } catch (const std::exception& e) {
        TMessages::Error(Text("Dialog", "SaveProfileErr").replace("%s", e.what()),
                         Text("Dialog", "CaptionError"), this);
    }
    return false;
}

void TfrmSettings::btnOKClick() {
    // With nothing selected there is nothing to save, so OK closes the dialog as Cancel does.
    if (FProfiles->ItemIndex() < 0) return reject();
    if (!Validate()) return;
    const int category = FProfiles->CategoryIndex(), item = FProfiles->ItemIndex();
    // After a failed save the dialog stays open with FOKMark false, so the user can try again or
    // cancel.
    if (!Store([&] { FEditing.Store().SetValues(category, item, BoxValues(), false); })) return;
    FOKMark = true;
    accept();
}

// Saves like OK but passes true as the last argument and leaves the dialog open. FOKMark is not
// set; other windows learn of the change from ProfileChanged.
void TfrmSettings::btnDefaultClick() {
    if (FProfiles->ItemIndex() < 0 || !Validate()) return;
    const int category = FProfiles->CategoryIndex(), item = FProfiles->ItemIndex();
    Store([&] { FEditing.Store().SetValues(category, item, BoxValues(), true); });
}

void TfrmSettings::pupmenuSaveasClick() {
    if (FProfiles->ItemIndex() < 0 || !Validate()) return;
    // CurrentCell returns by value; the reference keeps that copy alive to the end of the
    // function, whatever happens to the selection.
    const std::string& cell = FProfiles->CurrentCell();
    const TProfileName current{QString::fromStdString(ProfileItemEntry(cell).Title),
                               QString::fromStdString(ParseProfileOptions(cell).FileFormats)};
    TProfileStore& store = FEditing.Store();
    // The name check is handed over as a callback, so that a name can be tested while it is being
    // asked for. No result means that the user gave up.
    const std::optional<TProfileName> name = AskName(
        TUserDefinedMode::SaveAs, current,
        [&store](const std::string& t, const std::string& c) { return store.CheckName(t, c); });
    if (!name) return;
    const int category = FProfiles->CategoryIndex(), item = FProfiles->ItemIndex();
    // Collected before the store is called, since its change signal refills the boxes.
    const TProfileEditValues values = BoxValues();
    Store([&] {
        store.SaveAs(category, item, values, name->Title.toStdString(),
                     name->Caption.toStdString());
    });
}

void TfrmSettings::pupmenuModifyClick() {
    // Past this test the selected row lies in the user-defined section, which is why Rename takes
    // a row and no category.
    if (FCurrentUserDefinedCaption.empty()) return;
    const int row = FProfiles->ItemIndex();
    const std::string& cell = FProfiles->CurrentCell();
    const TProfileName current{QString::fromStdString(FCurrentUserDefinedCaption),
                               QString::fromStdString(ParseProfileOptions(cell).FileFormats)};
    TProfileStore& store = FEditing.Store();
    const std::optional<TProfileName> name =
        AskName(TUserDefinedMode::Rename, current,
                [&store, row](const std::string& t, const std::string& c) {
                    // The row is passed along to tell the check which profile is being renamed.
                    return store.CheckName(t, c, row);
                });
    if (!name) return;
    Store([&] { store.Rename(row, name->Title.toStdString(), name->Caption.toStdString()); });
}

// Deletes the selected user-defined profile after a confirmation. The ProfileChanged signal then
// refills the lists and selects what SelectionAfterChange gives.
void TfrmSettings::pupmenuDeleteClick() {
    if (FCurrentUserDefinedCaption.empty()) return;
    if (!TMessages::Confirm(Text("Dialog", "DeleteProfile"), Text("Dialog", "DeleteProfileCaption"),
                            this))
        return;
    const int row = FProfiles->ItemIndex();
    Store([&] { FEditing.Store().Delete(row); });
}

// Runs the editor modally. The caller's category and item are only the starting selection and are
// overwritten only after OK, possibly with another profile chosen in the dialog; a false result
// leaves both as they were.
bool ExecProfileEditor(QWidget* parent, TProfileEditing& editing, int& category, int& item) {
    TfrmSettings editor(editing, category, item, parent);
    editor.exec();
    if (!editor.OKMark()) return false;
    category = editor.Profiles().CategoryIndex();
    item = editor.Profiles().ItemIndex();
    return true;
}

} // namespace lumavid
