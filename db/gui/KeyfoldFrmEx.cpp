/*
 * Runs the login dialog: simple login fields above a list of stored profiles that can be sorted,
 * filtered, searched and edited. CurrentLoginItem links the two halves: selecting a row copies its
 * profile into the fields through ShowLoginItem, and typing a user name or database ends the link
 * through DetachSimpleLogin. FShowingItem is set while code changes the fields or the selection,
 * so that these changes are not taken for the user's. List commands change FList first, then call
 * RefreshLoginList to bring the tree in line. Settings are loaded on show and saved in done(),
 * while NotifyGoodLogin stores what a successful login should leave behind.
 */
#include "db/gui/KeyfoldFrmEx.h"

#include "core/app/AppManager.h"
#include "core/dialogs/Dialogs.h"
#include "core/dialogs/FileDialogManager.h"
#include "core/gui/ColorAdapter.h"
#include "core/gui/DialogPlacement.h"
#include "core/gui/FormPlacement.h"
#include "core/gui/ScreenUtils.h"
#include "core/options/BaseOptionHandler.h"
#include "core/settings/MutexUtils.h"
#include "core/settings/OptionsTranvex.h"
#include "db/LoginItem.h"
#include "db/LoginListMngr.h"
#include "db/QueryWorker.h"
#include "db/TabColors.h"
#include "db/ZConnMngr.h"
#include "db/gui/EditWithButton.h"
#include "db/gui/KeyfoldEditFrm.h"
#include "db/gui/KeyfoldOptionsFrm.h"
#include "db/gui/LoginHelp.h"
#include "db/gui/LoginListModel.h"
#include "db/gui/LoginTreeManager.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kLoginSection = QStringLiteral("Login");
// Marks a field of the editor as untouched when several profiles are edited.
// EditMultipleLoginItems compares the field texts with this exact string, so the words "No change"
// cannot themselves be given to several profiles as a value.
const QString kNoChange = QStringLiteral("No change");

// The kind travels as the first of three data values in a filter action. FilterChosen treats
// fkSelected apart, because its value comes from the selected row at the time of the click. For
// the other entries the value stored in the action is used.
enum TFilterKind { fkValue, fkEmpty, fkSelected, fkClear };

// Empty text, "0" and "false" in upper or lower case are false, with surrounding blanks ignored.
// Everything else is true, so " 0 " gives false but "no" gives true.
bool textToBool(const QString &AText)
{
    const QString t = AText.trimmed();
    return !(t.isEmpty() || t == u"0" || t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
}

QString boolText(bool AValue)
{
    return AValue ? QStringLiteral("1") : QStringLiteral("0");
}

// A missing handler or an option that was not given counts as off, so callers need no null check.
// The order of the tests matters, as the handler is used by the second and third.
bool optionSet(const TBaseOptionHandler *AOptions, const QString &AName)
{
    return AOptions && AOptions->Exists(AName) && AOptions->GetBooleanOption(AName);
}

// Menus and group box titles read a single "&" as the mark of a shortcut letter. Doubling it shows
// it as typed: "R&D" becomes "R&&D" and appears as "R&D".
QString escapeAmpersands(QString AText)
{
    return AText.replace(u'&', QStringLiteral("&&"));
}

// The deciphered password, or empty text when the stored form is damaged.
QString safePassword(const TLoginItem &AItem)
{
    try {
        return AItem.Password();
    } catch (const std::exception &) {
        return QString();
    }
}

} // namespace

// The order is shared with BuildMenus, where the caption and the submenu at position i belong to
// the view item at position i here. Position 2, for example, is the category in both. A change
// here needs the same change to the captions there.
QList<int> FilterMenuViewItems()
{
    return {viProtocol, viUsername, viCategory, viDatabase};
}

// The text is cut before the ampersands are doubled, so that the limit counts the characters the
// user sees and no doubled pair is split. A value of 40 characters shows its first 36 and three
// dots, while one of 36 is shown whole.
QString FilterEntryCaption(const QString &AValue)
{
    if (AValue.isEmpty())
        return QStringLiteral("-Empty-");
    if (AValue.size() > 36)
        return escapeAmpersands(AValue.left(36) + QStringLiteral("..."));
    return escapeAmpersands(AValue);
}

// The three references and AOLOpt are kept but not owned, so they must outlive the form; AOLOpt
// may be null. The widgets are created first, then the menus, then the connections, because the
// later steps use what the earlier ones made. Stored settings are not read here, apart from the
// window placement: that waits for showEvent.
TKeyfoldFormEx::TKeyfoldFormEx(QWidget *AOwner, TOlvarinAppManager &AOLApp, TBaseOptionHandler *AOLOpt,
                               TLoginListManager &ALoginListManager, TZConnManager &AConnManager)
    : QDialog(AOwner)
    , FOLApp(AOLApp)
    , FOLOpt(AOLOpt)
    , FList(ALoginListManager)
    , FConnManager(AConnManager)
    , FLocalLoginItem(std::make_unique<TLoginItem>())
{
    setObjectName(QStringLiteral("KeyfoldFormEx"));
    setWindowTitle(QStringLiteral("Database Login"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setMinimumSize(400, 250);
    setSizeGripEnabled(true);

    // ---- Simple login ----
    LoginGroupBox = new QGroupBox(QStringLiteral("Simple Login"), this);
    LoginGroupBox->setObjectName(QStringLiteral("LoginGroupBox"));
    ProtocolComboBox = new QComboBox(LoginGroupBox);
    ProtocolComboBox->setObjectName(QStringLiteral("ProtocolComboBox"));
    ProtocolComboBox->setMaxVisibleItems(12);
    UserName = new QLineEdit(LoginGroupBox);
    UserName->setObjectName(QStringLiteral("UserName"));
    Password = new QLineEdit(LoginGroupBox);
    Password->setObjectName(QStringLiteral("Password"));
    Password->setEchoMode(QLineEdit::Password);
    Database = new TEditWithButton(LoginGroupBox);
    Database->setObjectName(QStringLiteral("Database"));
    ReadOnlyCheckbox = new QCheckBox(QStringLiteral("&Read Only"), LoginGroupBox);
    ReadOnlyCheckbox->setObjectName(QStringLiteral("ReadOnlyCheckbox"));
    AutoCommitCheckBox = new QCheckBox(QStringLiteral("&Autocommit"), LoginGroupBox);
    AutoCommitCheckBox->setObjectName(QStringLiteral("AutoCommitCheckBox"));
    AutoCommitCheckBox->setChecked(true);
    ColorPanel = new QLabel(LoginGroupBox);
    ColorPanel->setObjectName(QStringLiteral("ColorPanel"));
    ColorPanel->setAutoFillBackground(true);
    ColorPanel->setMargin(3);
    ColorPanel->hide();

    auto *checks = new QHBoxLayout;
    checks->addWidget(ReadOnlyCheckbox);
    checks->addWidget(AutoCommitCheckBox);
    checks->addStretch();
    checks->addWidget(ColorPanel);
    auto *loginLayout = new QFormLayout(LoginGroupBox);
    loginLayout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    loginLayout->addRow(QStringLiteral("Database &Type:"), ProtocolComboBox);
    loginLayout->addRow(QStringLiteral("&Username:"), UserName);
    loginLayout->addRow(QStringLiteral("&Password:"), Password);
    loginLayout->addRow(QStringLiteral("&Database:"), Database);
    loginLayout->addRow(checks);

    // ---- Login list ----
    LoginListGroupBox = new QGroupBox(QStringLiteral("&Login List"), this);
    LoginListGroupBox->setObjectName(QStringLiteral("LoginListGroupBox"));
    LoginListTree = new QTreeView(LoginListGroupBox);
    LoginListTree->setObjectName(QStringLiteral("LoginListTree"));
    FModel = new TLoginListModel(FList, this);
    // The tree gets its selection model from this call, and the selectionChanged connection below
    // is made to that object. Setting another model later would replace the selection model and
    // leave the connection behind.
    LoginListTree->setModel(FModel);
    SetupLoginTree(LoginListTree, true, true);
    LoginListGroupBox->setFocusProxy(LoginListTree);

    NewButton = new QPushButton(QStringLiteral("&New..."), LoginListGroupBox);
    EditButton = new QPushButton(QStringLiteral("&Edit..."), LoginListGroupBox);
    DeleteButton = new QPushButton(QStringLiteral("Delete"), LoginListGroupBox);
    FilterButton = new QToolButton(LoginListGroupBox);
    FilterButton->setText(QStringLiteral("&Filter"));
    FilterButton->setPopupMode(QToolButton::InstantPopup);
    FilterButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    LoadSaveButton = new QToolButton(LoginListGroupBox);
    LoadSaveButton->setText(QStringLiteral("Load/Save Logins"));
    LoadSaveButton->setPopupMode(QToolButton::InstantPopup);
    // Leaves Enter to the Login button. An auto-default button would take over as the default when
    // it has the focus.
    for (QPushButton *b : {NewButton, EditButton, DeleteButton})
        b->setAutoDefault(false);

    FindPanel = new QWidget(LoginListGroupBox);
    FindPanel->setObjectName(QStringLiteral("FindPanel"));
    FindEdit = new QLineEdit(FindPanel);
    FindEdit->setObjectName(QStringLiteral("FindEdit"));
    FindEdit->setPlaceholderText(QStringLiteral("Search (F3 finds the next)"));
    FindEdit->setClearButtonEnabled(true);
    QAction *findButton = FindEdit->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                              QLineEdit::TrailingPosition);
    findButton->setToolTip(QStringLiteral("Find next (F3)"));
    CloseFindButton = new QToolButton(FindPanel);
    CloseFindButton->setObjectName(QStringLiteral("CloseFindButton"));
    CloseFindButton->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    CloseFindButton->setToolTip(QStringLiteral("Close the search"));
    CloseFindButton->setAutoRaise(true);
    auto *findLayout = new QHBoxLayout(FindPanel);
    findLayout->setContentsMargins(0, 0, 0, 0);
    findLayout->addWidget(new QLabel(QStringLiteral("Search:"), FindPanel));
    findLayout->addWidget(FindEdit, 1);
    findLayout->addWidget(CloseFindButton);
    FindPanel->hide();

    auto *listButtons = new QHBoxLayout;
    listButtons->addWidget(NewButton);
    listButtons->addWidget(EditButton);
    listButtons->addWidget(DeleteButton);
    listButtons->addStretch();
    listButtons->addWidget(FilterButton);
    listButtons->addWidget(LoadSaveButton);
    auto *listLayout = new QVBoxLayout(LoginListGroupBox);
    listLayout->addLayout(listButtons);
    listLayout->addWidget(LoginListTree, 1);
    listLayout->addWidget(FindPanel);

    // ---- Dialog buttons ----
    LoginButton = new QPushButton(QStringLiteral("Login"), this);
    LoginButton->setObjectName(QStringLiteral("LoginButton"));
    CloseButton = new QPushButton(QStringLiteral("Close"), this);
    HelpButton = new QPushButton(QStringLiteral("&Help"), this);
    OptionsButton = new QPushButton(QStringLiteral("&Options..."), this);
    LoginButton->setDefault(true);
    for (QPushButton *b : {CloseButton, HelpButton, OptionsButton})
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(HelpButton);
    buttons->addWidget(OptionsButton);
    buttons->addStretch();
    buttons->addWidget(LoginButton);
    buttons->addWidget(CloseButton);

    auto *main = new QVBoxLayout(this);
    main->addWidget(LoginGroupBox);
    main->addWidget(LoginListGroupBox, 1);
    main->addLayout(buttons);
    resize(720, 580);

    // Must follow the creation of FilterButton and LoadSaveButton, since BuildMenus attaches a
    // menu to both.
    BuildMenus();

    connect(LoginButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpButton, &QPushButton::clicked, this, [this] { ShowLoginHelp(QStringLiteral("LoginWindow"), this); });
    connect(OptionsButton, &QPushButton::clicked, this, [this] { Guarded([this] { ShowOptions(); }); });
    connect(NewButton, &QPushButton::clicked, this, [this] { Guarded([this] { NewLoginItem(); }); });
    connect(EditButton, &QPushButton::clicked, this, [this] { Guarded([this] { EditLoginItem(); }); });
    connect(DeleteButton, &QPushButton::clicked, this, [this] { Guarded([this] { DeleteLoginItems(); }); });
    connect(Database, &TEditWithButton::buttonClicked, this, [this] { Guarded([this] { EditDatabase(); }); });
    connect(CloseFindButton, &QToolButton::clicked, this, &TKeyfoldFormEx::CloseFindPanel);
    connect(findButton, &QAction::triggered, this, &TKeyfoldFormEx::FindNext);
    // A changed search text starts afresh from the top visible row instead of going on after the
    // last hit.
    connect(FindEdit, &QLineEdit::textChanged, this, [this] { FFindHit = false; });
    // Sends the key and focus events of the search field through eventFilter before the field
    // handles them, which is how Enter and Esc get another meaning there.
    FindEdit->installEventFilter(this);

    // A user's edit of these fields detaches the simple login from the list.
    connect(UserName, &QLineEdit::textEdited, this, &TKeyfoldFormEx::DetachSimpleLogin);
    connect(Database->Edit(), &QLineEdit::textEdited, this, &TKeyfoldFormEx::DetachSimpleLogin);
    connect(ProtocolComboBox, &QComboBox::activated, this, [this] {
        // The choice detaches the login only while the box has the focus. The setCurrentIndex call
        // in ShowLoginItem does not send activated, so showing a profile does not come this way.
        if (ProtocolComboBox->hasFocus())
            DetachSimpleLogin();
    });

    // The selection, not the current row: a mouse press makes its row
    // current before it selects it.
    connect(LoginListTree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TKeyfoldFormEx::ShowSelectedLoginItem);
    connect(LoginListTree, &QTreeView::doubleClicked, this, [this] {
        if (GetSelectedIndex(LoginListTree) < 0)
            return;
        // A double click logs in at once if a password is present. Otherwise it moves the focus to
        // the password field, so the user can type it. The profile itself was already shown when
        // the first click selected its row.
        if (!Password->text().isEmpty())
            accept();
        else
            Password->setFocus();
    });
    connect(LoginListTree->header(), &QHeaderView::sectionClicked, this, &TKeyfoldFormEx::HeaderClicked);
    connect(LoginListTree, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        ListPopupMenu->popup(LoginListTree->viewport()->mapToGlobal(pos));
    });

    // First of three steps: showEvent starts the fade-in and done() resets it.
    PrepareFormFadeIn(this);
    // The placement is shared by both programs (common key).
    const QString placement = CommonStorage().ReadString(CommonKey(QStringLiteral("Placements")),
                                                         QStringLiteral("KeyfoldFormEx"), QString());
    // A stored placement wins. Without one, the form is centred on the main form if there is one,
    // and otherwise Qt chooses the position.
    if (!placement.isEmpty())
        SetFormStateEx(this, placement, fsoSize | fsoMaximized | fsoCenterOnMainForm);
    else if (QWidget *mainForm = MainForm())
        CenterFormOnForm(this, mainForm, true);
    BuildListColumns();
}

// Stands here because destroying FLocalLoginItem needs the full TLoginItem type, which this file
// includes.
TKeyfoldFormEx::~TKeyfoldFormEx() = default;

QString TKeyfoldFormEx::CommonKey(const QString &ASection) const
{
    return FOLApp.GetCommonKey(ASection);
}

// Falls back to the program's own storage when there is no common one. The result is dereferenced,
// so at least one of the two must exist.
IOLStorage &TKeyfoldFormEx::CommonStorage() const
{
    return FOLApp.CommonStorage() ? *FOLApp.CommonStorage() : *FOLApp.Storage();
}

// Wraps commands that are started from signals. An exception, such as "Please clear filter
// first.", becomes a message box instead of passing through Qt's event loop. The steps after the
// throwing one are skipped, so a command should put the step that may fail before those that rely
// on it. A return inside the passed lambda leaves just the lambda, not the method that called
// Guarded.
void TKeyfoldFormEx::Guarded(const std::function<void()> &ACommand)
{
    try {
        ACommand();
    } catch (const std::exception &) {
        ShowMessageDialog(CurrentExceptionMessage(), mtError, mbOK, mbOK, this);
    }
}

// Creates the actions once and shares them between the context menu and the Filter button's menu.
// The filter submenus stay empty at this point and get their entries when their parent menu is
// about to open.
void TKeyfoldFormEx::BuildMenus()
{
    ListPopupMenu = new QMenu(this);
    SearchAction = new QAction(QStringLiteral("&Search"), this);
    SearchAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    SearchAction->setShortcutContext(Qt::WindowShortcut);
    connect(SearchAction, &QAction::triggered, this, &TKeyfoldFormEx::ShowFindPanel);
    FindNextAction = new QAction(QStringLiteral("Find Next"), this);
    FindNextAction->setShortcut(QKeySequence(Qt::Key_F3));
    FindNextAction->setShortcutContext(Qt::WindowShortcut);
    connect(FindNextAction, &QAction::triggered, this, &TKeyfoldFormEx::FindNext);
    // An action that sits in a closed popup menu alone would not react to its shortcut. Adding it
    // to the dialog makes Ctrl+F, F3 and, further down, Ctrl+Up and Ctrl+Down work while the
    // dialog is active.
    addAction(SearchAction);
    addAction(FindNextAction);

    auto *pin = new QAction(QStringLiteral("Pin Toggle"), this);
    connect(pin, &QAction::triggered, this, [this] { Guarded([this] { PinToggle(); }); });
    auto *clear = new QAction(QStringLiteral("C&lear Filter"), this);
    connect(clear, &QAction::triggered, this, [this] { Guarded([this] { ClearFilter(); }); });
    auto *autosize = new QAction(QStringLiteral("Autosize all columns"), this);
    connect(autosize, &QAction::triggered, this, [this] { AutosizeColumns(-1); });
    auto *reload = new QAction(QStringLiteral("Reload Custom Sort"), this);
    connect(reload, &QAction::triggered, this, [this] { Guarded([this] { ReloadCustomSort(); }); });
    MoveUpAction = new QAction(QStringLiteral("Move selection up"), this);
    MoveUpAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Up));
    MoveUpAction->setShortcutContext(Qt::WindowShortcut);
    connect(MoveUpAction, &QAction::triggered, this, [this] { Guarded([this] { MoveSelectionUp(); }); });
    MoveDownAction = new QAction(QStringLiteral("Move Selection Down"), this);
    MoveDownAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Down));
    MoveDownAction->setShortcutContext(Qt::WindowShortcut);
    connect(MoveDownAction, &QAction::triggered, this, [this] { Guarded([this] { MoveSelectionDown(); }); });
    addAction(MoveUpAction);
    addAction(MoveDownAction);

    const QStringList filterCaptions{QStringLiteral("Filter by DB Type"), QStringLiteral("Filter by Username"),
                                     QStringLiteral("Filter by Category"), QStringLiteral("Filter by database")};
    const QList<int> filterItems = FilterMenuViewItems();
    // The menus list Username before Category; the submenus are kept in
    // view-item order of FilterMenuViewItems.
    auto addFilterMenus = [&](QMenu *parent, QList<QMenu *> &menus) {
        const int order[] = {0, 1, 2, 3};
        for (int i : order) {
            QMenu *sub = parent->addMenu(filterCaptions.at(i));
            menus.append(sub);
            connect(sub, &QMenu::triggered, this, &TKeyfoldFormEx::FilterChosen);
        }
        parent->addAction(clear);
    };
    Q_UNUSED(filterItems);

    ListPopupMenu->addAction(SearchAction);
    ListPopupMenu->addAction(pin);
    ListPopupMenu->addSeparator();
    addFilterMenus(ListPopupMenu, FPopupFilterMenus);
    ListPopupMenu->addSeparator();
    ListPopupMenu->addAction(autosize);
    ListPopupMenu->addAction(reload);
    ListPopupMenu->addAction(MoveUpAction);
    ListPopupMenu->addAction(MoveDownAction);
    // Only the menu being opened is filled: the distinct values are counted
    // afresh each time.
    connect(ListPopupMenu, &QMenu::aboutToShow, this, [this] { FillFilterMenuSet(FPopupFilterMenus); });

    auto *filterMenu = new QMenu(FilterButton);
    addFilterMenus(filterMenu, FFilterMenus);
    FilterButton->setMenu(filterMenu);
    // Filling happens on the parent menu, before a submenu can be opened, so that "-Selected-" is
    // offered according to the selection at that time.
    connect(filterMenu, &QMenu::aboutToShow, this, [this] { FillFilterMenuSet(FFilterMenus); });

    auto *loadSave = new QMenu(LoadSaveButton);
    QMenu *listIO = loadSave->addMenu(QStringLiteral("Login List Import/Export"));
    connect(listIO->addAction(QStringLiteral("Export Login List to File...")), &QAction::triggered, this,
            [this] { Guarded([this] { ExportLoginList(); }); });
    connect(listIO->addAction(QStringLiteral("Import Login list from File...")), &QAction::triggered, this,
            [this] { Guarded([this] { ImportLoginList(); }); });
    QMenu *allIO = loadSave->addMenu(QStringLiteral("All Options Import/Export"));
    connect(allIO->addAction(QStringLiteral("Export all options to file...")), &QAction::triggered, this,
            [this] { Guarded([this] { ExportAllOptions(); }); });
    connect(allIO->addAction(QStringLiteral("Import all options from file...")), &QAction::triggered, this,
            [this] { Guarded([this] { ImportAllOptions(); }); });
    LoadSaveButton->setMenu(loadSave);
}

// Sets a first width from the caption and records the least width for AutosizeColumns. A caption
// of 50 pixels gives a column of 81 and a minimum of 80. The list is cleared first, because its
// positions must match the column numbers.
void TKeyfoldFormEx::BuildListColumns()
{
    const QFontMetrics metrics(LoginListTree->header()->font());
    FColumnsAutosizeMinWidth.clear();
    for (int column = 0; column < kViewItemCount; ++column) {
        const int captionWidth = metrics.horizontalAdvance(ViewItemCaption(TViewItem(column)));
        LoginListTree->header()->resizeSection(column, captionWidth + 31);
        FColumnsAutosizeMinWidth.append(captionWidth + 30);
    }
}

// Fits one column to its contents, or all of them when AIndex is negative.
void TKeyfoldFormEx::AutosizeColumns(int AIndex)
{
    for (int column = 0; column < kViewItemCount; ++column) {
        if (AIndex >= 0 && column != AIndex)
            continue;
        LoginListTree->resizeColumnToContents(column);
        const int width = LoginListTree->header()->sectionSize(column);
        // The width is at least the recorded minimum and at most 200, and the upper limit wins.
        // With a minimum of 80, contents of 60 give 80, contents of 120 give 120 and contents of
        // 350 give 200.
        LoginListTree->header()->resizeSection(
            column, std::min(200, std::max(width, FColumnsAutosizeMinWidth.value(column))));
    }
}

void TKeyfoldFormEx::showEvent(QShowEvent *event)
{
    // Comes first because the focus choice below depends on the loaded user name, password and
    // FocusUsername. It runs on each show, but restores the last login and the sort order just the
    // first time.
    LoadLoginSettings();
    // Focus goes where typing is most likely needed: to the user name if it is empty or the option
    // asks for it, otherwise to the password. Selecting the text lets the user type over it.
    if (UserName->text().isEmpty() || LoginOptions.FocusUsername) {
        UserName->setFocus();
        UserName->selectAll();
    } else {
        Password->setFocus();
        if (!Password->text().isEmpty())
            Password->selectAll();
    }
    ApplyLoginTreeLook(LoginListTree);
    QDialog::showEvent(event);
    StartFormFadeIn(this, 100);
}

// Accepting, rejecting and closing the window all end here, so the settings are saved after Close
// as well as after Login. A failed settings write is shown to the user, while a failed placement
// write is dropped. In both cases the dialog still closes.
void TKeyfoldFormEx::done(int r)
{
    Guarded([this] { SaveLoginSettings(); });
    // The placement write takes no lock, as the options writes.
    try {
        CommonStorage().WriteString(CommonKey(QStringLiteral("Placements")), QStringLiteral("KeyfoldFormEx"),
                                    GetFormStateEx(this));
    } catch (const std::exception &) {
    }
    ResetFormFadeIn(this);
    QDialog::done(r);
}

void TKeyfoldFormEx::LoadLoginSettings()
{
    if (optionSet(FOLOpt, QStringLiteral("NoOptions")))
        OptionsButton->setEnabled(false);
    if (optionSet(FOLOpt, QStringLiteral("limit")))
        LoadSaveButton->setEnabled(false);
    // Changes ForceNoPasswords just when the option is present; otherwise the value it already has
    // stays in force.
    if (FOLOpt && FOLOpt->Exists(QStringLiteral("NoPasswordSaving")))
        ForceNoPasswords = FOLOpt->GetBooleanOption(QStringLiteral("NoPasswordSaving"));

    TRegWriteLockScope lock;
    // Without the lock nothing is read and FirstTimeOpenedForInstance stays true, so the next show
    // tries the whole first load again.
    if (!lock.Acquired())
        return;
    Guarded([this] {
        IOLStorage &common = CommonStorage();
        const QString options = CommonKey(QStringLiteral("Options"));
        LoginOptions.FocusUsername = textToBool(common.ReadString(options, QStringLiteral("SetFocusToUsername"), QStringLiteral("0")));
        LoginOptions.AllowPasswordSaving =
            textToBool(common.ReadString(options, QStringLiteral("AllowPasswordSaving"), QStringLiteral("1")));
        // Applied after the stored value is read, so that the forced setting wins. The result then
        // goes to FList, whose AllowPasswordSaving() is what the other methods ask.
        if (ForceNoPasswords)
            LoginOptions.AllowPasswordSaving = false;
        FList.UserPasswordSaving = LoginOptions.AllowPasswordSaving;
        LoginOptions.AutoAddLogins = textToBool(common.ReadString(options, QStringLiteral("AutoAddLogins"), QStringLiteral("1")));
        FList.CustomSorting = textToBool(common.ReadString(options, QStringLiteral("CustomSorting"), QStringLiteral("0")));

        // What follows restores the last session. On a later show it would overwrite the fields
        // and the sort order the user has set in the meantime, so it is skipped.
        if (!FirstTimeOpenedForInstance)
            return;
        const int sortColumn = FOLApp.ReadInteger(kLoginSection, QStringLiteral("SortColumn"), 1);
        // A stored number outside 0 to kViewItemCount - 1 is not cast to a column but replaced by
        // viFavorite. The direction is made valid in the same way: 1 stays 1 and everything else
        // becomes -1.
        FList.SortColumn = sortColumn >= 0 && sortColumn < kViewItemCount ? TViewItem(sortColumn) : viFavorite;
        FList.SortDirection = FOLApp.ReadInteger(kLoginSection, QStringLiteral("SortDirection"), 1) == 1 ? 1 : -1;
        if (optionSet(FOLOpt, QStringLiteral("ReadOnly"))) {
            // Disabling the box also protects the tick: ShowLoginItem leaves a disabled box alone,
            // so a profile without read-only cannot remove it.
            ReadOnlyCheckbox->setChecked(true);
            ReadOnlyCheckbox->setEnabled(false);
        }
        try {
            FLocalLoginItem->SetAsString(FOLApp.ReadString(kLoginSection, QStringLiteral("LastLogin"), QString()));
        } catch (const std::exception &) {
            // A damaged last login is forgotten rather than half shown.
            FLocalLoginItem->Clear();
        }
        // From here CurrentLoginItem points to the form's own copy, which is not an entry of
        // FList. Code that needs the listed profile has to look it up by name, as NotifyGoodLogin
        // does.
        ShowLoginItem(FLocalLoginItem.get());
        FList.SortEx();
        RefreshLoginList();

        const QStringList widths =
            FOLApp.ReadString(kLoginSection, QStringLiteral("ColWidths"), QString()).split(u',', Qt::SkipEmptyParts);
        QList<int> numbers;
        for (const QString &w : widths) {
            bool ok = false;
            const int n = w.trimmed().toInt(&ok);
            // Stops at the first bad word, which leaves fewer numbers than words. With "50,x,70"
            // there are three words but one number, so the count test below fails and the columns
            // are fitted instead. Widths above 1000 are cut to 1000.
            if (!ok || n < 0)
                break;
            numbers.append(std::min(n, 1000));
        }
        // A list that does not fit (or holds a word that is no number) is
        // replaced by widths fitted to the contents.
        if (numbers.size() == kViewItemCount && widths.size() == kViewItemCount) {
            for (int column = 0; column < kViewItemCount; ++column)
                LoginListTree->header()->resizeSection(column, numbers.at(column));
        } else {
            AutosizeColumns(-1);
        }
        const int row = FLocalLoginItem->KeyName().isEmpty() ? -1 : FList.GetIndexOfLoginItem(FLocalLoginItem->KeyName());
        // The row is only marked: the simple login keeps the last login
        // as it was used (its own read-only and auto-commit choice).
        FShowingItem = true;
        if (row >= 0)
            SelectIndex(LoginListTree, row, true, true);
        FShowingItem = false;
    });
    // Reached after the guarded block even if that block reported an error, so a failed first load
    // is not repeated on the next show.
    FirstTimeOpenedForInstance = false;
}

// Takes its own lock and does nothing when it can't get it. Sort column, direction and widths go
// to the program's own settings, whereas the custom sorting flag goes to the common storage.
// Widths are capped at 1000, the same limit LoadLoginSettings applies when reading.
void TKeyfoldFormEx::SaveLoginSettings()
{
    TRegWriteLockScope lock;
    if (!lock.Acquired())
        return;
    FOLApp.WriteInteger(kLoginSection, QStringLiteral("SortColumn"), int(FList.SortColumn));
    FOLApp.WriteInteger(kLoginSection, QStringLiteral("SortDirection"), FList.SortDirection);
    QStringList widths;
    for (int column = 0; column < kViewItemCount; ++column)
        widths.append(QString::number(std::min(LoginListTree->header()->sectionSize(column), 1000)));
    FOLApp.WriteString(kLoginSection, QStringLiteral("ColWidths"), widths.join(u','));
    CommonStorage().WriteString(CommonKey(QStringLiteral("Options")), QStringLiteral("CustomSorting"),
                                boolText(FList.CustomSorting));
    FList.SaveCustomSort();
}

// Writes the three options to the section that LoadLoginSettings reads, as "1" or "0", both of
// which textToBool understands. A new option needs a line in both methods, with the same name.
void TKeyfoldFormEx::WriteLoginOptions()
{
    IOLStorage &common = CommonStorage();
    const QString options = CommonKey(QStringLiteral("Options"));
    common.WriteString(options, QStringLiteral("SetFocusToUsername"), boolText(LoginOptions.FocusUsername));
    common.WriteString(options, QStringLiteral("AllowPasswordSaving"), boolText(LoginOptions.AllowPasswordSaving));
    common.WriteString(options, QStringLiteral("AutoAddLogins"), boolText(LoginOptions.AutoAddLogins));
}

// Makes AItem the current profile and copies it into the fields. The pointer is kept but not
// owned, so the item has to stay alive until another is shown or the login is detached. Null
// detaches the simple login and leaves the typed fields as they are.
void TKeyfoldFormEx::ShowLoginItem(TLoginItem *AItem)
{
    CurrentLoginItem = AItem;
    if (!AItem) {
        DetachSimpleLogin();
        return;
    }
    FShowingItem = true;
    LoginGroupBox->setTitle(QStringLiteral("Login: ") + escapeAmpersands(AItem->KeyName()));
    // The comparison ignores case. A type that the list does not contain gives -1 and leaves the
    // box empty.
    ProtocolComboBox->setCurrentIndex(ProtocolComboBox->findText(AItem->Protocol, Qt::MatchFixedString));
    UserName->setText(AItem->Username);
    Password->setText(safePassword(*AItem));
    Database->setText(AItem->Database);
    // The box is disabled when the ReadOnly option forces it on, and then the profile has no say.
    if (ReadOnlyCheckbox->isEnabled())
        ReadOnlyCheckbox->setChecked(AItem->ReadOnly);
    AutoCommitCheckBox->setChecked(AItem->AutoCommit);
    const TColor color = ColorNameToColor(AItem->BGColor(), clNone);
    if (color == clNone) {
        ColorPanel->hide();
    } else {
        ColorPanel->setText(QStringLiteral("Tab Color: ") + TabColorNames().value(ColorNameToIndex(AItem->BGColor())));
        QPalette p = ColorPanel->palette();
        // The tab colour comes from the profile and not from the theme, so the text colour is
        // fixed to black as well. A theme's light text could otherwise be unreadable on it.
        p.setColor(QPalette::Window, TColorToQColor(color));
        p.setColor(QPalette::WindowText, Qt::black);
        ColorPanel->setPalette(p);
        ColorPanel->show();
    }
    FShowingItem = false;
}

// Turns the fields into a login of their own without clearing them. FShowingItem must be false, or
// the call does nothing. Clearing the selection raises selectionChanged, but ShowSelectedLoginItem
// then finds no selected row and returns, so the two methods don't call each other in a loop.
void TKeyfoldFormEx::DetachSimpleLogin()
{
    if (FShowingItem)
        return;
    CurrentLoginItem = nullptr;
    LoginGroupBox->setTitle(QStringLiteral("Simple Login"));
    ColorPanel->hide();
    // The fields are no profile of the list now: no row stays marked as if
    // Login would use it.
    LoginListTree->selectionModel()->clearSelection();
}

void TKeyfoldFormEx::ReadLoginFields(TLoginItem &AItem) const
{
    // Starts from a copy of the current profile, so parts that have no field in the simple login
    // come along as far as the text form holds them. The visible fields then go on top, in this
    // order, so that what the user sees wins. The profile itself is not changed.
    if (CurrentLoginItem)
        AItem.SetAsString(CurrentLoginItem->AsString());
    AItem.Protocol = ProtocolComboBox->currentText();
    AItem.Username = UserName->text();
    if (FList.AllowPasswordSaving())
        AItem.SetLoginPassword(Password->text());
    AItem.Database = Database->text();
    AItem.ReadOnly = ReadOnlyCheckbox->isChecked();
    AItem.AutoCommit = AutoCommitCheckBox->isChecked();
}

void TKeyfoldFormEx::ShowSelectedLoginItem()
{
    if (FShowingItem)
        return;
    // Only a highlighted row is shown (and logged on to): the list also
    // makes a row current without highlighting it, when it takes the focus.
    const int row = GetSelectedIndexes(LoginListTree).value(0, -1);
    if (row < 0 || row >= FList.Count())
        return;
    TLoginItem *item = FList.GetLoginItem(row);
    // Re-selecting the profile already shown keeps what the user typed.
    if (item != CurrentLoginItem)
        ShowLoginItem(item);
}

// Brings the tree in line with FList after its contents or order changed. FShowingItem covers the
// whole refresh, because rebuilding the rows and selecting again would otherwise look like a
// choice by the user and reload the fields. On return the flag is false, even if the caller had
// set it.
void TKeyfoldFormEx::RefreshLoginList()
{
    FShowingItem = true;
    FModel->Refresh();
    QHeaderView *header = LoginListTree->header();
    // A custom order belongs to no column, so section -1 removes the arrow from the header.
    if (FList.CustomSorting)
        header->setSortIndicator(-1, Qt::AscendingOrder);
    else
        header->setSortIndicator(int(FList.SortColumn),
                                 FList.SortDirection == 1 ? Qt::AscendingOrder : Qt::DescendingOrder);
    SelectCurrentLoginItem(false);
    FShowingItem = false;
    LoginListTree->viewport()->update();
}

// Looks up the row afresh, because sorting or filtering may have moved or hidden the profile. A
// profile without a row leaves the selection unchanged. Scrolling is a separate choice, so that a
// mere refresh does not ask for it.
void TKeyfoldFormEx::SelectCurrentLoginItem(bool AScroll)
{
    const int row = CurrentLoginItem ? FList.GetIndexOfLoginItem(CurrentLoginItem) : -1;
    if (row < 0)
        return;
    SelectIndex(LoginListTree, row, true, false);
    if (AScroll)
        ScrollToIndex(LoginListTree, GetSelectedIndexes(LoginListTree).value(0, row), true);
}

// Fits the columns when the list holds exactly one row, as after adding the first profile. With
// more rows the widths are left as the user set them.
void TKeyfoldFormEx::AutosizeIfSingleRow()
{
    if (FList.Count() == 1)
        AutosizeColumns(-1);
}

void TKeyfoldFormEx::HeaderClicked(int AColumn)
{
    if (AColumn < 0 || AColumn >= kViewItemCount)
        return;
    const auto cursor = TempCursor();
    // Saved before CustomSorting is cleared and the list is sorted by column, since SortEx then
    // replaces the order the user arranged by hand.
    FList.SaveCustomSort();
    const TViewItem item = TViewItem(AColumn);
    // A different column, or a change from custom sorting, starts with direction 1. A repeated
    // click on the sorted column flips the sign: 1 becomes -1 and the next click gives 1 again.
    // The old SortColumn is needed for this test, so it is replaced afterwards.
    FList.SortDirection = item != FList.SortColumn || FList.CustomSorting ? 1 : -FList.SortDirection;
    FList.SortColumn = item;
    FList.CustomSorting = false;
    FList.SortEx();
    RefreshLoginList();
}

// ---- Find ----

void TKeyfoldFormEx::ShowFindPanel()
{
    FindPanel->show();
    FindEdit->setFocus();
    // Selects the previous search text so that new typing replaces it.
    FindEdit->selectAll();
}

void TKeyfoldFormEx::CloseFindPanel()
{
    FindPanel->hide();
    // Gives Enter back to the Login button here, without relying on the field's focus-out event.
    SetFindDefaults(false);
    LoginListTree->setFocus();
}

void TKeyfoldFormEx::SetFindDefaults(bool AFindHasFocus)
{
    // While searching, Enter searches and Esc closes the search, not the
    // dialog.
    LoginButton->setDefault(!AFindHasFocus);
}

// Gives the search field its own keys: Enter and Down find the next row, Up does nothing and Esc
// closes the panel. Returning true stops the event, so these keys reach neither the field nor the
// dialog. Focus events are just observed and go on to the base class.
bool TKeyfoldFormEx::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FindEdit) {
        switch (event->type()) {
        case QEvent::FocusIn:
            // Coming back to the field starts a new search from the top visible row, since the
            // user may have scrolled or selected another row in between.
            FFindHit = false;
            SetFindDefaults(true);
            break;
        case QEvent::FocusOut:
            SetFindDefaults(false);
            break;
        case QEvent::ShortcutOverride: {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Escape) {
                // Claims Esc before it can act as a shortcut elsewhere. Qt then delivers it as a
                // normal key press, which the KeyPress case below handles.
                event->accept();
                return true;
            }
            break;
        }
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(event);
            switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Down:
                FindNext();
                return true;
            case Qt::Key_Up:
                return true;
            case Qt::Key_Escape:
                CloseFindPanel();
                return true;
            default:
                break;
            }
            break;
        }
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TKeyfoldFormEx::FindNext()
{
    const int rows = FModel->rowCount();
    // With fewer than two rows there is no next row to go to.
    if (rows < 2)
        return;
    int start;
    if (FFindHit) {
        // Goes on below the selected row. If the selection is gone, -1 + 1 gives 0 and the search
        // starts with the first row.
        start = GetSelectedIndexes(LoginListTree).value(0, -1) + 1;
    } else {
        // The point just inside the view's corner finds the top visible row. An empty spot there
        // gives row 0.
        const QModelIndex top = LoginListTree->indexAt(QPoint(1, 1));
        start = top.isValid() ? top.row() : 0;
    }
    const QString text = FindEdit->text().toUpper();
    for (int row = std::max(0, start); row < rows; ++row) {
        // Both sides are in upper case, so case does not matter. An empty search text is contained
        // in every row, so F3 then simply steps down the list.
        if (FList.GetLoginItem(row)->GetAsSearchableString().toUpper().contains(text)) {
            SelectIndex(LoginListTree, row, true, true);
            FFindHit = true;
            return;
        }
    }
    // Passed the end: the next search starts at the top visible row again.
    FFindHit = false;
}

// ---- Filters ----

QMenu *TKeyfoldFormEx::FilterMenu(int AViewItem) const
{
    // The position of the view item is also the position of its submenu. A view item without a
    // filter menu gives null, so the caller has to test for it.
    const int i = FilterMenuViewItems().indexOf(AViewItem);
    return i < 0 ? nullptr : FFilterMenus.value(i);
}

void TKeyfoldFormEx::FillFilterMenus()
{
    FillFilterMenuSet(FFilterMenus);
    FillFilterMenuSet(FPopupFilterMenus);
}

void TKeyfoldFormEx::FillFilterMenuSet(const QList<QMenu *> &AMenus)
{
    const QList<int> items = FilterMenuViewItems();
    // Stops at the shorter of the two lists, so a set with fewer submenus is not read past its
    // end.
    for (int i = 0; i < items.size() && i < AMenus.size(); ++i)
        FillFilterMenu(AMenus.at(i), items.at(i));
}

void TKeyfoldFormEx::FillFilterMenu(QMenu *AMenu, int AViewItem)
{
    // Removes the entries of the previous opening; without this they would be listed twice.
    // "-Selected-" comes first, and just while a row is selected, as it takes its value from that
    // row. An empty value gets its own kind and is shown as "-Empty-".
    AMenu->clear();
    if (GetSelectedIndex(LoginListTree) >= 0)
        NewFilterMenuItem(AMenu, AViewItem, fkSelected, QString());
    QStringList values;
    FList.FillLoginStringList(TViewItem(AViewItem), values);
    for (const QString &value : values)
        NewFilterMenuItem(AMenu, AViewItem, value.isEmpty() ? fkEmpty : fkValue, value);
}

void TKeyfoldFormEx::NewFilterMenuItem(QMenu *AMenu, int AViewItem, int AKind, const QString &AValue)
{
    // The value travels in the entry's data, so that "&", "-" or a value
    // that reads like a special entry filters as typed.
    const QString caption = AKind == fkSelected ? QStringLiteral("-Selected-")
                                                : FilterEntryCaption(ViewItemText(TViewItem(AViewItem), AValue));
    QString filterValue = AValue;
    if (AKind == fkValue && AValue.size() > 36)
        filterValue = AValue.left(36) + QStringLiteral("...");
    QAction *action = AMenu->addAction(caption);
    action->setData(QVariantList{AKind, AViewItem, filterValue});
}

void TKeyfoldFormEx::FilterChosen(QAction *AAction)
{
    const QVariantList data = AAction->data().toList();
    // The filter entries carry exactly three values: kind, view item and text. An action without
    // such data is ignored.
    if (data.size() != 3)
        return;
    Guarded([&] {
        const int kind = data.at(0).toInt();
        const auto item = TViewItem(data.at(1).toInt());
        QString value = data.at(2).toString();
        if (kind == fkSelected) {
            const int row = GetSelectedIndex(LoginListTree);
            if (row < 0)
                return;
            // Read at the moment of the click and trimmed, so the filter uses the value of the row
            // that is selected now.
            value = FList.GetLoginItem(row)->GetViewItemValue(item).trimmed();
        }
        FList.SetFilter(item, value);
        LoginListGroupBox->setTitle(QStringLiteral("Login List (Filtered by %1 = %2)")
                                        .arg(ViewItemCaption(item), escapeAmpersands(ViewItemText(item, value))));
        RefreshLoginList();
    });
}

void TKeyfoldFormEx::ClearFilter()
{
    // The filter, the title and the tree have to change together. Otherwise the title would go on
    // naming a filter that no longer applies.
    FList.ClearFilter();
    LoginListGroupBox->setTitle(QStringLiteral("Login List"));
    RefreshLoginList();
}

// ---- Order ----

void TKeyfoldFormEx::MoveSelectionUp()
{
    // With a filter on, the visible rows are just part of the list, so a move by one visible row
    // would have no clear place in the full order. Guarded shows the exception's text to the user.
    if (FList.IsFiltered())
        throw Exception(QStringLiteral("Please clear filter first."));
    QList<int> rows = GetSelectedIndexes(LoginListTree);
    if (rows.isEmpty())
        return;
    FList.MoveItemsUp(rows);
    RefreshLoginList();
    // RefreshLoginList selects just the current profile, so the moved rows are selected again
    // afterwards. The view scrolls to the first of them, the leading end of an upward move.
    SelectIndexes(LoginListTree, rows);
    ScrollToIndex(LoginListTree, rows.first(), true);
}

void TKeyfoldFormEx::MoveSelectionDown()
{
    if (FList.IsFiltered())
        throw Exception(QStringLiteral("Please clear filter first."));
    QList<int> rows = GetSelectedIndexes(LoginListTree);
    if (rows.isEmpty())
        return;
    FList.MoveItemsDown(rows);
    RefreshLoginList();
    SelectIndexes(LoginListTree, rows);
    // The last row leads a downward move, so that is the one kept in view.
    ScrollToIndex(LoginListTree, rows.last(), true);
}

void TKeyfoldFormEx::ReloadCustomSort()
{
    // Loads the order into FList first; the refresh then shows it.
    FList.LoadCustomSort();
    RefreshLoginList();
}

void TKeyfoldFormEx::PinToggle()
{
    for (TLoginItem *item : FList.GetLoginItems(GetSelectedIndexes(LoginListTree))) {
        // Toggles between 0 and 1, and a negative value counts as not pinned, so -1 becomes 1.
        // With several rows selected, each profile is flipped by itself, which can pin one and
        // unpin another.
        item->Favorite = item->Favorite <= 0 ? 1 : 0;
        FList.SaveModifiedItem(item->KeyName(), item);
    }
    // Sorting waits until the loop is done, as one sort covers the changes to all selected
    // profiles.
    FList.SortEx();
    RefreshLoginList();
    AutosizeIfSingleRow();
}

// ---- Profile editor ----

bool TKeyfoldFormEx::RunEditor(TKeyfoldEditForm &AEditor)
{
    // When a runner is set, it decides the result instead of the modal loop, and it gets the
    // filled editor. The callers handle both ways alike.
    if (FEditorRunner)
        return FEditorRunner(AEditor);
    return AEditor.exec() == QDialog::Accepted;
}

// Does what new, single and multiple editing have in common, and must run before the fields are
// filled. The database types are copied in the same order as in this dialog, so an index in one
// list is valid in the other. DisablePassword is called here too, which spares the callers from
// greying the field themselves.
void TKeyfoldFormEx::PrepareEditor(TKeyfoldEditForm &AEditor, const QString &ACaptionSuffix)
{
    AEditor.setWindowTitle(AEditor.windowTitle() + ACaptionSuffix);
    for (int i = 0; i < ProtocolComboBox->count(); ++i)
        AEditor.ProtocolComboBox->addItem(ProtocolComboBox->itemText(i));
    QStringList categories;
    FList.FillLoginStringList(viCategory, categories);
    // Profiles without a category yield an empty entry, which would be a blank line in the list.
    // The index is set to -1 after sorting, so that a new profile does not start with the first
    // category.
    categories.removeAll(QString());
    AEditor.CategoryComboBox->addItems(categories);
    AEditor.CategoryComboBox->model()->sort(0);
    AEditor.CategoryComboBox->setCurrentIndex(-1);
    if (!FList.AllowPasswordSaving())
        AEditor.DisablePassword();
}

void TKeyfoldFormEx::NewLoginItem()
{
    QPointer<TKeyfoldEditForm> editor = new TKeyfoldEditForm(FConnManager, this);
    PrepareEditor(*editor, QStringLiteral(" - New Login Item"));
    // The index can be passed on directly, because PrepareEditor copied the list entry by entry.
    editor->ProtocolComboBox->setCurrentIndex(ProtocolComboBox->currentIndex());
    editor->UsernameEdit->setText(UserName->text());
    if (FList.AllowPasswordSaving())
        editor->PasswordEdit->setText(Password->text());
    editor->DatabaseEdit->setText(Database->text());
    editor->ColorComboBox->setCurrentIndex(0);
    editor->AutoCommitCheckBox->setChecked(true);
    editor->IsolationLevelComboBox->setCurrentIndex(int(tiReadCommitted));
    editor->AutoScriptEdit->clear();
    editor->SetColorSample();
    // The editor may be destroyed while its modal loop runs, so the pointer is tested again before
    // it is read.
    const bool ok = RunEditor(*editor) && editor;
    if (!ok) {
        delete editor.data();
        return;
    }
    auto item = std::make_unique<TLoginItem>();
    editor->ReadIntoItem(*item);
    delete editor.data();
    if (item->KeyName().isEmpty())
        item->SetKeyName(item->Protocol + u' ' + item->Username);
    TLoginItem *added = FList.AddLoginItem(std::move(item));
    FList.SortEx();
    // The added profile becomes current before the refresh, because RefreshLoginList selects the
    // row of CurrentLoginItem. Sorting comes earlier still, so that the row is already the final
    // one. Scrolling is last, as it needs that selection.
    ShowLoginItem(added);
    RefreshLoginList();
    AutosizeIfSingleRow();
    ScrollToIndex(LoginListTree, GetSelectedIndex(LoginListTree), true);
}

void TKeyfoldFormEx::EditLoginItem()
{
    const QList<int> rows = GetSelectedIndexes(LoginListTree);
    // No selection and a multiple selection are dealt with first, so the code below works on
    // exactly one profile.
    if (rows.isEmpty()) {
        ShowMessageDialog(QStringLiteral("Please select a login item first."), mtInformation, mbOK, mbOK, this);
        return;
    }
    if (rows.size() > 1) {
        EditMultipleLoginItems(rows);
        return;
    }
    TLoginItem *item = FList.GetLoginItem(rows.first());
    QPointer<TKeyfoldEditForm> editor = new TKeyfoldEditForm(FConnManager, this);
    PrepareEditor(*editor, QStringLiteral(" - Editing existing Login Item"));
    editor->FillFromItem(*item, FList.AllowPasswordSaving());
    const bool ok = RunEditor(*editor) && editor;
    if (!ok) {
        delete editor.data();
        return;
    }
    const QString oldKeyName = item->KeyName();
    // The profile leaves the list before it is changed, and this method owns it until AddLoginItem
    // takes it back. The old name is saved above, as ReadIntoItem overwrites it. If the editor was
    // cancelled, this point is not reached and the list stays untouched. Editing the same object
    // keeps the parts the editor does not show, such as Favorite.
    std::unique_ptr<TLoginItem> owned = FList.Delete(item, false);
    editor->ReadIntoItem(*owned);
    delete editor.data();
    if (owned->KeyName().isEmpty())
        owned->SetKeyName(owned->Protocol + u' ' + owned->Username);
    TLoginItem *added = FList.AddLoginItem(std::move(owned));
    // The stored order follows the name the profile really got (a clash
    // gives it a suffix).
    if (FList.CustomSorting && added->KeyName() != oldKeyName)
        FList.ChangeLoginItemKeyName(added->KeyName(), oldKeyName);
    FList.SortEx();
    // The add may have changed the name, so the fields and the title are filled from the returned
    // item rather than from the editor.
    ShowLoginItem(added);
    RefreshLoginList();
    AutosizeIfSingleRow();
    ScrollToIndex(LoginListTree, GetSelectedIndex(LoginListTree), true);
}

// Changes just the fields the user touched. They start with "No change", and after OK those that
// still hold it are skipped. If three profiles are selected and only the comment is set to "test",
// all three get that comment and keep the rest. A field that is emptied differs from the marker,
// so it clears the value in the selected profiles.
void TKeyfoldFormEx::EditMultipleLoginItems(const QList<int> &AIndexes)
{
    QPointer<TKeyfoldEditForm> editor = new TKeyfoldEditForm(FConnManager, this);
    PrepareEditor(*editor, QStringLiteral(" - Editing Multiple Items"));
    const bool passwords = FList.AllowPasswordSaving();
    editor->TestConnectButton->setEnabled(false);
    for (QWidget *w : {static_cast<QWidget *>(editor->NameEdit), static_cast<QWidget *>(editor->NameLabel),
                       static_cast<QWidget *>(editor->NameComment), static_cast<QWidget *>(editor->ProtocolComboBox),
                       static_cast<QWidget *>(editor->ProtocolLabel)})
        w->hide();
    editor->UsernameEdit->setText(kNoChange);
    if (passwords)
        editor->PasswordEdit->setText(kNoChange);
    editor->DatabaseEdit->setText(kNoChange);
    editor->CategoryComboBox->setCurrentText(kNoChange);
    editor->CommentEdit->setText(kNoChange);
    // Inserted in front, so the colour names move down by one place: "Default" is now at position
    // 1. The code below therefore works with the text and not with the position.
    editor->ColorComboBox->insertItem(0, kNoChange);
    editor->ColorComboBox->setCurrentIndex(0);
    // The third state means "leave as it is". A plain box could not tell an untouched box from one
    // that was cleared on purpose.
    editor->ReadOnlyCheckBox->setTristate(true);
    editor->ReadOnlyCheckBox->setCheckState(Qt::PartiallyChecked);
    // Neither applies to several profiles at once.
    editor->AutoCommitCheckBox->setEnabled(false);
    editor->DBPropsEdit->setEnabled(false);
    for (QWidget *w : {static_cast<QWidget *>(editor->IsolationLevelComboBox),
                       static_cast<QWidget *>(editor->IsolationLabel), static_cast<QWidget *>(editor->AutoScriptEdit),
                       static_cast<QWidget *>(editor->AutoScriptLabel)})
        w->setEnabled(false);
    if (!passwords) {
        editor->PasswordEdit->hide();
        editor->PasswordLabel->hide();
        editor->PasswordComment->hide();
        editor->PasswordNote->hide();
    }
    const bool ok = RunEditor(*editor) && editor;
    if (!ok) {
        delete editor.data();
        return;
    }
    if (ShowMessageDialog(QStringLiteral("Change multiple login items?"), mtConfirmation, mbYes | mbNo, mbYes, this)
        != mrYes) {
        delete editor.data();
        return;
    }
    // The values are copied out so that the editor can be deleted before the profiles are changed
    // and saved.
    const QString userName = editor->UsernameEdit->text();
    const QString password = editor->PasswordEdit->text();
    const QString database = editor->DatabaseEdit->text();
    const QString category = editor->CategoryComboBox->currentText();
    const QString comment = editor->CommentEdit->text();
    const QString color = editor->ColorComboBox->currentText();
    const Qt::CheckState readOnly = editor->ReadOnlyCheckBox->checkState();
    delete editor.data();
    for (TLoginItem *item : FList.GetLoginItems(AIndexes)) {
        if (userName != kNoChange)
            item->Username = userName;
        // When passwords may not be saved, the field is empty and not "No change". The first test
        // keeps that empty text from wiping the stored passwords.
        if (passwords && password != kNoChange)
            item->SetPassword(password);
        if (database != kNoChange)
            item->Database = database;
        if (category != kNoChange)
            item->Category = category;
        if (comment != kNoChange)
            item->Comment = comment;
        if (color != kNoChange)
            item->SetBGColor(color);
        if (readOnly != Qt::PartiallyChecked)
            item->ReadOnly = readOnly == Qt::Checked;
        // Saved under its existing name, since the name cannot be changed here. This happens even
        // if no field of the profile was changed.
        FList.SaveModifiedItem(item->KeyName(), item);
    }
    FList.SortEx();
    RefreshLoginList();
}

void TKeyfoldFormEx::DeleteLoginItems()
{
    const QList<int> rows = GetSelectedIndexes(LoginListTree);
    if (rows.isEmpty()) {
        ShowMessageDialog(QStringLiteral("Please select a login item first."), mtInformation, mbOK, mbOK, this);
        return;
    }
    const QString question = rows.size() == 1 ? QStringLiteral("Delete selected item?")
                                              : QStringLiteral("Delete %1 selected items?").arg(rows.size());
    // "No" is the preselected answer, so a hasty Enter deletes nothing.
    if (ShowMessageDialog(question, mtConfirmation, mbYes | mbNo, mbNo, this) != mrYes)
        return;
    // The row numbers are turned into profiles before the first deletion. Deleting by number would
    // go wrong, since the rows below move up each time: after row 2 is removed, the old row 3 is
    // row 2.
    for (TLoginItem *item : FList.GetLoginItems(rows)) {
        if (item == CurrentLoginItem)
            DetachSimpleLogin();
        FList.Delete(item, true);
    }
    LoginListTree->selectionModel()->clearSelection();
    RefreshLoginList();
}

// ---- Options, database field, import and export ----

void TKeyfoldFormEx::ShowOptions()
{
    QPointer<TKeyfoldOptionsForm> form = new TKeyfoldOptionsForm(FConnManager, this);
    form->FocusUsername->setChecked(LoginOptions.FocusUsername);
    // A forced setting is shown unticked and greyed out, so the user sees that it is off and
    // cannot turn it on.
    if (ForceNoPasswords) {
        form->AllowPasswordSaving->setChecked(false);
        form->AllowPasswordSaving->setEnabled(false);
    } else {
        form->AllowPasswordSaving->setChecked(LoginOptions.AllowPasswordSaving);
    }
    form->AutoAddLogins->setChecked(LoginOptions.AutoAddLogins);
    form->SetProtocol(ProtocolComboBox->currentText());
    const bool ok = form->exec() == QDialog::Accepted && form;
    if (!ok) {
        delete form.data();
        return;
    }
    // Read while the form still exists, because it is deleted before the values are used.
    const bool focus = form->FocusUsername->isChecked();
    const bool allow = form->AllowPasswordSaving->isChecked();
    const bool autoAdd = form->AutoAddLogins->isChecked();
    try {
        // Done before the options change: if it throws, the form is freed, LoginOptions keeps its
        // old values and the error goes on to Guarded, which shows it.
        form->SaveLibraryChanges();
    } catch (...) {
        delete form.data();
        throw;
    }
    delete form.data();
    LoginOptions.FocusUsername = focus;
    if (!ForceNoPasswords) {
        LoginOptions.AllowPasswordSaving = allow;
        // The list has its own copy of this setting, so both must change together.
        FList.UserPasswordSaving = allow;
    }
    LoginOptions.AutoAddLogins = autoAdd;
    WriteLoginOptions();
}

void TKeyfoldFormEx::EditDatabase()
{
    // The dialog for the database text depends on the selected type. If it throws, the field keeps
    // its text.
    Database->setText(FConnManager.BuildConnectString(this, ProtocolComboBox->currentText(), Database->text()));
}

void TKeyfoldFormEx::ExportLoginList()
{
    TSaveFileDialogManager dialog;
    dialog.UseEncoding = false;
    dialog.FileTypeList = QStringLiteral("CSV Files|*.csv|All Files|*.*");
    dialog.DefaultExtension = QStringLiteral("csv");
    dialog.FileName = QStringLiteral("LoginListExport.csv");
    // The tests run from left to right, so nothing is exported after a cancelled dialog. The
    // message appears just when a file was written and a saved password is among the profiles.
    if (!dialog.Execute(this) || !FList.ExportToFile(dialog.FileName) || !FList.HoldsSavedPassword())
        return;
    ShowMessageDialog(QStringLiteral("The file holds saved passwords: they can be read by anyone who can read the "
                                     "file.\r\n%1").arg(QDir::toNativeSeparators(dialog.FileName)),
                      mtInformation, mbOK, mbOK, this);
}

void TKeyfoldFormEx::ImportLoginList()
{
    TOpenFileDialogManager dialog;
    dialog.UseEncoding = false;
    dialog.FileTypeList = QStringLiteral("CSV Files|*.csv|All Files|*.*");
    dialog.DefaultExtension = QStringLiteral("csv");
    dialog.FileName = QStringLiteral("LoginListExport.csv");
    if (!dialog.Execute(this))
        return;
    // The filter goes before the import, so that the new profiles are not hidden by it. The title
    // is reset here as well, because FList.ClearFilter does not reach the dialog.
    FList.ClearFilter();
    LoginListGroupBox->setTitle(QStringLiteral("Login List"));
    FList.ImportFromFile(dialog.FileName);
    FList.SortEx();
    RefreshLoginList();
    AutosizeColumns(-1);
    // Records that were passed over are named, so none is lost unseen.
    if (!FList.Warnings().isEmpty())
        ShowMessageDialog(FList.Warnings().join(QStringLiteral("\r\n")), mtWarning, mbOK, mbOK, this);
}

namespace {

TOptionsStores optionsStores(TOlvarinAppManager &AApp)
{
    TOptionsStores stores;
    stores.Storage = AApp.Storage();
    stores.RegKey = AApp.RegKey();
    // Uses the same fallback as CommonStorage(): without a common storage the program's own takes
    // its place.
    stores.CommonStorage = AApp.CommonStorage() ? AApp.CommonStorage() : AApp.Storage();
    stores.CommonRegKey = AApp.CommonRegKey();
    stores.AppName = AApp.AppName();
    return stores;
}

} // namespace

void TKeyfoldFormEx::ExportAllOptions()
{
    // The local object keeps the cursor until the method ends. The leading "::" in the call
    // selects the free function, since the bare name would find this method.
    const auto cursor = TempCursor();
    ::ExportAllOptions(optionsStores(FOLApp), this);
}

void TKeyfoldFormEx::ImportAllOptions()
{
    bool imported;
    {
        // The inner block ends the cursor object's life before the message box opens. The message
        // asks for a restart and is left out if nothing was imported.
        const auto cursor = TempCursor();
        imported = ::ImportAllOptions(optionsStores(FOLApp), this);
    }
    if (imported)
        ShowMessageDialog(QStringLiteral("Please exit this application and restart to see changes."), mtInformation,
                          mbOK, mbOK, this);
}

// ---- After a good login ----

void TKeyfoldFormEx::NotifyGoodLogin()
{
    Guarded([this] {
        // Both the user's option and the list must allow saving. A login typed by hand has no
        // current profile and skips this part.
        if (CurrentLoginItem && LoginOptions.AllowPasswordSaving && FList.AllowPasswordSaving()) {
            // Only a profile of the list is stored. The last-login copy
            // stands for the profile of its name: that one takes the new
            // password, and nothing else of the copy (its read-only and
            // auto-commit boxes are one login's choice).
            TLoginItem *listed = FList.GetLoginItem(CurrentLoginItem->KeyName());
            if (CurrentLoginItem->KeyName().isEmpty())
                listed = nullptr;
            // A password the stored form cannot hold leaves the stored one.
            if (listed && Password->text() != safePassword(*listed)
                && TLoginItem::CanStorePassword(Password->text())) {
                // safePassword gives empty text for a damaged password, so a typed one differs
                // from it and replaces it.
                listed->SetPassword(Password->text());
                FList.SaveModifiedItem(listed->KeyName(), listed);
                if (CurrentLoginItem != listed)
                    CurrentLoginItem->SetPassword(Password->text());
            }
        }
        // Adds a profile for a login typed by hand. User name and database must both be filled,
        // and a profile with the same pair prevents a second one, so logging in again the same way
        // adds nothing.
        if (LoginOptions.AutoAddLogins && !CurrentLoginItem && !UserName->text().isEmpty()
            && !Database->text().isEmpty() && !FList.FindLoginItem(UserName->text(), Database->text())) {
            auto item = std::make_unique<TLoginItem>();
            ReadLoginFields(*item);
            item->SetKeyName(ProtocolComboBox->currentText() + u' ' + UserName->text());
            if (!FList.AllowPasswordSaving())
                item->SetPassword(QString());
            item->Comment = QStringLiteral("Auto");
            TLoginItem *added = FList.AddLoginItem(std::move(item));
            FList.SortEx();
            // Makes the new profile current, so the SaveLastLogin call below copies it, name
            // included. The next start can then mark its row in the list.
            ShowLoginItem(added);
            RefreshLoginList();
        }
        // Follows the steps above so that it records their outcome. SaveLastLogin and
        // SaveLoginSettings each take and release their own lock.
        SaveLastLogin();
        SaveLoginSettings();
    });
}

void TKeyfoldFormEx::SaveLastLogin()
{
    // A fresh item is filled from the fields, so neither the current profile nor FLocalLoginItem
    // is changed.
    TLoginItem item;
    ReadLoginFields(item);
    if (!FList.AllowPasswordSaving())
        item.SetPassword(QString());
    TRegWriteLockScope lock;
    // Without the lock the previous last login stays stored, and no message is shown.
    if (!lock.Acquired())
        return;
    FOLApp.WriteString(kLoginSection, QStringLiteral("LastLogin"), item.AsString());
}
