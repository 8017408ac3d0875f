/*
 * Drives a side panel that lists database objects, shows details of the selected one, offers a
 * grid of SQL keywords, and pastes an entry on a click or key. A refresh clears the views, reloads
 * the schema list and queues a metadata request; objectViewDone later loads the answer into
 * FObjects, which the list model displays, and then refreshes the details. FNaming carries the
 * quoting and alias rules and is rebuilt from the connection before new data is loaded. Changes
 * the code makes to its own controls run under FIgnoreClick or a signal blocker, so that they do
 * not set off the handlers meant for the user.
 */
#include "querytab/sqlbuilder/gui/SQLBuilder.h"

#include "core/app/AppManager.h"
#include "core/dialogs/Dialogs.h"
#include "core/gui/KeyState.h"
#include "core/options/AppOptionHandler.h"
#include "core/text/CaseUtils.h"
#include "db/AliasManager.h"
#include "db/ZConnMngr.h"
#include "db/access/ZConnection.h"
#include "querytab/TabInfoInterface.h"
#include "querytab/sqlbuilder/SQLBuilderTexts.h"
#include "querytab/sqlbuilder/gui/SBListViews.h"
#include "sql/editor/ThemeUtils.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kLocalSettings = QStringLiteral("LocalSettings");
// Key for the share of the keyword grid in the upper splitter; the next key holds the share of the
// object list in the lower one. Both are whole percentages kept in the section above.
const QString kSizer1 = QStringLiteral("SQLBSizer1Percent");
const QString kSizer2 = QStringLiteral("SQLBSizer2Percent");

// The kinds of the "Show:" list, in ordinal order.
constexpr TOzMetaType kShowTypes[] = {zolDatabaseInfo, zolCatalogs, zolSchemas, zolTables, zolSysTables, zolSProcs};

// Holds the hourglass cursor for a scope.
class TWaitCursor
{
public:
    // Override cursors form a stack in Qt, so scopes may nest: objectViewDone holds one while
    // fillObjectListView pushes and pops its own, and the hourglass stays until the outer one
    // ends.
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor a second time and pop an entry that another scope pushed.
    TWaitCursor(const TWaitCursor &) = delete;
    TWaitCursor &operator=(const TWaitCursor &) = delete;
};

// Gives the first pane's part of the splitter as a whole percentage, rounded down. Sizes of 150
// and 450 give 150 * 100 / 600 = 25. A splitter without panes, or whose panes all have size 0,
// gives 0 instead of dividing by zero.
int share(const QSplitter &ASplitter)
{
    const QList<int> sizes = ASplitter.sizes();
    int total = 0;
    for (int s : sizes)
        total += s;
    return total > 0 && !sizes.isEmpty() ? sizes.first() * 100 / total : 0;
}

// Counterpart of share() for a splitter with two panes. A percentage of 25 becomes the sizes 250
// and 750; 0 collapses the first pane, which is how the keyword grid is hidden.
void setShare(QSplitter &ASplitter, int APercent)
{
    // The splitter scales the sizes to its height, so shares will do.
    ASplitter.setSizes({APercent * 10, (100 - APercent) * 10});
}

} // namespace

// The number is fixed at 1000 + 32870 = 33870, inside Qt's range for user events, so a sender can
// post the event without holding the panel's type. event() answers it with a full refresh.
QEvent::Type TSQLBuilder::RefreshEventType()
{
    return QEvent::Type(QEvent::User + 0x8066);
}

// Sets up the controls first, because each later step writes to them. No metadata is requested
// here: the object list stays empty until RefreshSQLBuilder runs, directly or through the refresh
// event.
TSQLBuilder::TSQLBuilder(TZConnManager *AConnManager, ITabInfoInterface *ATabInfo, QWidget *AParent,
                         TBaseOptionHandler *AOptions)
    : QWidget(AParent),
      FConn(AConnManager),
      FTabInfo(ATabInfo),
      FOptions(AOptions),
      FCancelEvent(std::make_shared<TManualResetEvent>())
{
    buildControls();
    updateNaming();
    fillShowTypes();
    checkIdentifierCase();

    // These defaults hold when there is no application manager. Either way the numbers pass
    // through the FromStored functions before they reach a splitter.
    int keywords = 25, objects = 50;
    if (TOlvarinAppManager *app = GetAppManager()) {
        keywords = app->ReadInteger(kLocalSettings, kSizer1, 25);
        objects = app->ReadInteger(kLocalSettings, kSizer2, 50);
    }
    FUpperSplitterSavedPercent = KeywordShareFromStored(keywords);
    setShares(FUpperSplitterSavedPercent, ObjectShareFromStored(objects));

    // Without the guard, ticking the schema or alias box would run the toggled handlers and refill
    // views that have no data yet.
    setIgnoringClicks([this] {
        UseSchemaCheckBox->setChecked(boolOption("SbUseSchema"));
        UseAliasCheckBox->setChecked(boolOption("SbUseAlias"));
        ShowSQLCheckBox->setChecked(boolOption("SbShowSql"));
    });
    // FUpperSplitterSavedPercent keeps the stored share while the grid is collapsed, so ticking
    // the box later brings back that size and not 0.
    if (!ShowSQLCheckBox->isChecked())
        setShare(*UpperSBSplitter, 0);
    // The administrator's policy closes the options dialog here too.
    OptionsItem->setEnabled(!boolOption("NoOptions"));
    setOptionsButtonImage();
    fillKeywordGrid();
}

TSQLBuilder::~TSQLBuilder()
{
    FCurrentObj.reset();
    storeSettings();
}

// Writes the three check boxes to the option handler and the two splitter shares to the
// application manager. It reads live widgets, so it must run before they are destroyed; the
// destructor body is early enough, since Qt deletes child widgets after it.
void TSQLBuilder::storeSettings()
{
    if (TBaseOptionHandler *o = options()) {
        o->SetOption(QStringLiteral("SbUseSchema"), UseSchemaCheckBox->isChecked(), false, true);
        o->SetOption(QStringLiteral("SbUseAlias"), UseAliasCheckBox->isChecked(), false, true);
        o->SetOption(QStringLiteral("SbShowSql"), ShowSQLCheckBox->isChecked(), false, true);
    }
    if (TOlvarinAppManager *app = GetAppManager()) {
        // This runs from the destructor, and an exception that leaves a destructor ends the
        // program.
        try {
            app->WriteInteger(kLocalSettings, kSizer1, keywordShare());
            app->WriteInteger(kLocalSettings, kSizer2, share(*LowerSBSplitter));
        } catch (...) {
            // A store that cannot be written loses the shares, nothing else.
        }
    }
}

// Creates the widgets, then the menus, then the connections. The order matters in several places:
// event filters are live before the build is finished, the model is made before a check box it
// asks about, and the selection model exists in its final form only after setModel.
void TSQLBuilder::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    // The combo panel.
    auto *combos = new QWidget(this);
    auto *grid = new QGridLayout(combos);
    grid->setContentsMargins(2, 2, 2, 2);
    Label1 = new QLabel(QStringLiteral("Schema:"), combos);
    Label2 = new QLabel(QStringLiteral("Show:"), combos);
    // The label has no click signal of its own, so eventFilter watches it for the Alt+click that
    // opens the diagnostics.
    Label2->installEventFilter(this);
    ShowSchemaComboBox = new QComboBox(combos);
    ShowTypeComboBox = new QComboBox(combos);
    OptionsButton = new QToolButton(combos);
    OptionsButton->setPopupMode(QToolButton::InstantPopup);
    ShowSQLCheckBox = new QCheckBox(QStringLiteral("SQL"), combos);
    ShowSQLCheckBox->setToolTip(QStringLiteral("Show SQL Keywords"));
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(ShowSchemaComboBox, 0, 1);
    grid->addWidget(OptionsButton, 0, 2);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(ShowTypeComboBox, 1, 1);
    grid->addWidget(ShowSQLCheckBox, 1, 2);
    grid->setColumnStretch(1, 1);
    layout->addWidget(combos);

    SBMenuPopupMenu = new QMenu(this);
    RefreshItem = SBMenuPopupMenu->addAction(QStringLiteral("Refresh"));
    OptionsItem = SBMenuPopupMenu->addAction(QStringLiteral("Options..."));
    IdentifierCaseMenu = SBMenuPopupMenu->addMenu(QStringLiteral("Identifier Case"));
    IdentifierCaseMenu->menuAction()->setVisible(false);
    // The group is exclusive, as Qt makes it by default, so checking one item unchecks the others.
    // The tags 1 to 3 set below are what checkIdentifierCase and identifierCaseChosen translate to
    // and from the option's text.
    FCaseGroup = new QActionGroup(this);
    const char *cases[] = {"UpperCase", "LowerCase", "Unchanged"};
    for (int tag = 1; tag <= 3; ++tag) {
        QAction *item = IdentifierCaseMenu->addAction(QLatin1String(cases[tag - 1]));
        item->setCheckable(true);
        item->setData(tag);
        FCaseGroup->addAction(item);
    }
    SBMenuPopupMenu->addSeparator();
    StopLoadingItem = SBMenuPopupMenu->addAction(QStringLiteral("Stop Loading"));
    OptionsButton->setMenu(SBMenuPopupMenu);

    UpperSBSplitter = new QSplitter(Qt::Vertical, this);
    UpperSBSplitter->setChildrenCollapsible(true);
    // Making the grid with the splitter as its parent adds it as the first pane, and share()
    // measures the first pane. Creating LowerSBSplitter before it would swap what the stored
    // percentage means.
    SQLStrings = new QTableWidget(UpperSBSplitter);
    SQLStrings->setColumnCount(2);
    SQLStrings->horizontalHeader()->hide();
    SQLStrings->verticalHeader()->hide();
    SQLStrings->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SQLStrings->setSelectionMode(QAbstractItemView::SingleSelection);
    // Key and focus events arrive at the view itself, mouse and wheel events at its viewport, so
    // both need the filter. The object and detail lists below are treated the same way.
    SQLStrings->installEventFilter(this);
    SQLStrings->viewport()->installEventFilter(this);

    LowerSBSplitter = new QSplitter(Qt::Vertical, UpperSBSplitter);
    LowerSBSplitter->setChildrenCollapsible(true);

    auto *objectsPane = new QWidget(LowerSBSplitter);
    auto *objectsLayout = new QVBoxLayout(objectsPane);
    objectsLayout->setContentsMargins(0, 0, 0, 0);
    objectsLayout->setSpacing(2);
    ObjVListView = new TSBObjectView(objectsPane);
    // The model asks for naming and schema display through callbacks, so it sees the current state
    // on each call. UseSchemaCheckBox is created further down, which is why the second callback
    // tests the pointer first.
    FObjectModel = new TSBObjectModel(
        FObjects, [this]() -> const TSBNaming & { return FNaming; },
        [this] { return UseSchemaCheckBox && UseSchemaCheckBox->isChecked() && connected(); }, this);
    ObjVListView->setModel(FObjectModel);
    // Typing in the list searches the captions as they are shown, with the same naming rules and
    // schema setting. A result of -1 means no match, and that is also the answer without a
    // connection.
    ObjVListView->SetIncrementalSearch([this](const QString &AText, int AStart, bool AWrap) {
        return connected() ? FObjects.IncrementalSearch(AText, AStart, AWrap, FNaming, UseSchemaCheckBox->isChecked())
                           : -1;
    });
    ObjVListView->installEventFilter(this);
    ObjVListView->viewport()->installEventFilter(this);
    objectsLayout->addWidget(ObjVListView, 1);
    auto *searchBar = new QHBoxLayout;
    UseSchemaCheckBox = new QCheckBox(QStringLiteral("Use Schema"), objectsPane);
    UseSchemaCheckBox->setToolTip(QStringLiteral("Include schema in table name."));
    TableSearchBtnEdit = new QLineEdit(objectsPane);
    TableSearchBtnEdit->setPlaceholderText(QStringLiteral("TableSearch"));
    TableSearchBtnEdit->setToolTip(QStringLiteral("Search the list above"));
    TableSearchButton = TableSearchBtnEdit->addAction(
        QIcon::fromTheme(QStringLiteral("edit-find"), style()->standardIcon(QStyle::SP_FileDialogContentsView)),
        QLineEdit::TrailingPosition);
    searchBar->addWidget(UseSchemaCheckBox);
    searchBar->addWidget(TableSearchBtnEdit, 1);
    objectsLayout->addLayout(searchBar);

    auto *detailsPane = new QWidget(LowerSBSplitter);
    auto *detailsLayout = new QVBoxLayout(detailsPane);
    detailsLayout->setContentsMargins(0, 0, 0, 0);
    detailsLayout->setSpacing(2);
    DetailsListView = new TSBDetailListView(detailsPane);
    DetailsListView->installEventFilter(this);
    DetailsListView->viewport()->installEventFilter(this);
    detailsLayout->addWidget(DetailsListView, 1);
    auto *aliasBar = new QHBoxLayout;
    UseAliasCheckBox = new QCheckBox(QStringLiteral("Use Alias"), detailsPane);
    UseAliasCheckBox->setToolTip(QStringLiteral("Add table alias to column name (if defined)"));
    AliasEdit = new QLineEdit(detailsPane);
    AliasEdit->setPlaceholderText(QStringLiteral("Alias"));
    AliasEdit->setToolTip(
        QStringLiteral("Type an alias to use it temporarily.  Click the accept button to make it persistent."));
    AliasEdit->installEventFilter(this);
    AliasAcceptButton = AliasEdit->addAction(
        QIcon::fromTheme(QStringLiteral("dialog-ok-apply"), style()->standardIcon(QStyle::SP_DialogApplyButton)),
        QLineEdit::TrailingPosition);
    AliasAcceptButton->setToolTip(QStringLiteral("Save this alias for the selected table."));
    aliasBar->addWidget(UseAliasCheckBox);
    aliasBar->addWidget(AliasEdit, 1);
    detailsLayout->addLayout(aliasBar);
    layout->addWidget(UpperSBSplitter, 1);

    ObjectPopupMenu = new QMenu(this);
    // eventFilter takes this pointer as the sign that the controls are complete, so it has to stay
    // the last one created. A widget made after it could be missing when a filtered event comes
    // in.
    DetailPopupMenu = new QMenu(this);

    // Signals.
    connect(ShowTypeComboBox, &QComboBox::currentIndexChanged, this, [this] { refreshObjectView(); });
    // RefreshSQLBuilder fills this combo itself and then asks for the objects once; without the
    // test each change of index during the filling could queue another request.
    connect(ShowSchemaComboBox, &QComboBox::currentIndexChanged, this, [this] {
        if (!FIgnoreClick)
            refreshObjectView();
    });
    // The clicked signal comes from the user alone, while toggled would also fire on setChecked.
    // The splitter therefore moves only on a real click.
    connect(ShowSQLCheckBox, &QCheckBox::clicked, this, [this] { showSqlClicked(); });
    // The schema is part of the caption, so the display is rebuilt from the data already loaded,
    // without a new request to the server.
    connect(UseSchemaCheckBox, &QCheckBox::toggled, this, [this] {
        if (!FIgnoreClick)
            fillObjectListView();
    });
    connect(UseAliasCheckBox, &QCheckBox::toggled, this, [this] {
        if (!FIgnoreClick)
            refreshDetailView();
    });
    connect(AliasEdit, &QLineEdit::textChanged, this, [this] { aliasTextChanged(); });
    connect(AliasEdit, &QLineEdit::returnPressed, this, [this] { acceptAlias(); });
    connect(AliasAcceptButton, &QAction::triggered, this, [this] { acceptAlias(); });
    connect(TableSearchBtnEdit, &QLineEdit::returnPressed, this, [this] { searchObjects(); });
    connect(TableSearchButton, &QAction::triggered, this, [this] { searchObjects(); });
    connect(RefreshItem, &QAction::triggered, this, [this] { refreshClicked(); });
    connect(OptionsItem, &QAction::triggered, this, [this] {
        if (FTabInfo)
            FTabInfo->ShowOptionsPage(true);
    });
    connect(StopLoadingItem, &QAction::triggered, this, [this] { FCancelEvent->SetEvent(); });
    connect(FCaseGroup, &QActionGroup::triggered, this, [this](QAction *AItem) { identifierCaseChosen(AItem); });
    connect(ObjVListView->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int ASection) { sortObjects(ASection); });
    // setModel gives the view a new selection model, so this connection has to come after it.
    // Replacing the model later would leave the handler attached to the old selection.
    connect(ObjVListView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { objectSelectionChanged(); });
    connect(ObjVListView, &QAbstractItemView::doubleClicked, this, [this] { pasteSelectedObject(); });
    connect(ObjVListView, &TSBObjectView::ContextMenuAsked, this,
            [this](const QPoint &APos) { objectContextMenu(APos); });
    connect(DetailsListView->header(), &QHeaderView::sectionClicked, this,
            [this](int ASection) { sortDetails(ASection); });
    connect(DetailsListView, &QTreeWidget::itemDoubleClicked, this, [this] { pasteSelectedDetails(); });
    connect(DetailsListView, &TSBDetailListView::ContextMenuAsked, this,
            [this](const QPoint &APos) { detailContextMenu(APos); });
    // Alt+click pastes whatever the option says. With single-click paste on, the first click of a
    // double click has already pasted, so the double-click handler below does nothing then.
    connect(SQLStrings, &QTableWidget::cellClicked, this, [this] {
        if (boolOption("SingleClickPaste") || IsAltDown())
            PasteKeyword();
    });
    connect(SQLStrings, &QTableWidget::cellDoubleClicked, this, [this] {
        if (!boolOption("SingleClickPaste"))
            PasteKeyword();
    });
}

// ---------------------------------------------------------------- state

TBaseOptionHandler *TSQLBuilder::options() const
{
    return FOptions ? FOptions : GetAppOptionHandler();
}

// Reads an option that may not be there: no handler or an unknown name counts as false. A missing
// "NoOptions" thus leaves the options dialog available.
bool TSQLBuilder::boolOption(const char *AName) const
{
    TBaseOptionHandler *o = options();
    return o && o->Exists(QLatin1String(AName)) && o->GetBooleanOption(QLatin1String(AName));
}

bool TSQLBuilder::connected() const
{
    return FConn && FConn->Connected();
}

bool TSQLBuilder::isMySQL() const
{
    return FConn && FConn->GetOurProtocol().compare(QLatin1String("MYSQL"), Qt::CaseInsensitive) == 0;
}

bool TSQLBuilder::isFirebird() const
{
    return FConn && FConn->GetOurProtocol().compare(QLatin1String("FIREBIRD"), Qt::CaseInsensitive) == 0;
}

// Refreshes the rules by which FObjects and the caption code spell names. Quote applies the
// connection's current case rule, QuoteUnchanged keeps the case as stored, and without a
// connection both return the name as it is. The callbacks keep a copy of the connection pointer,
// so a changed FConn needs another call.
void TSQLBuilder::updateNaming()
{
    FNaming.MySQL = isMySQL();
    FNaming.Firebird = isFirebird();
    TZConnManager *conn = FConn;
    // The lists hold names as the server's metadata gives them.
    FNaming.Quote = [conn](const QString &AName, TIdentifierKind) {
        return conn ? conn->QuoteStoredName(AName, conn->CaseChange()) : AName;
    };
    FNaming.QuoteUnchanged = [conn](const QString &AName, TIdentifierKind) {
        return conn ? conn->QuoteStoredName(AName, ccUnchanged) : AName;
    };
    FNaming.AliasOf = [this](const TSchemaObject &AObject) { return objectAlias(AObject); };
}

QString TSQLBuilder::aliasOwner(const QString &ASchema) const
{
    return FConn ? FConn->QuoteStoredName(ASchema) : ASchema;
}

// Looks an alias up under the quoted schema first, then under the bare one if quoting changed the
// name. On MySQL the catalog takes the place of the schema. An empty result means that no alias is
// defined.
QString TSQLBuilder::objectAlias(const TSchemaObject &AObject) const
{
    TAliasMngr *aliases = GetAliasManager();
    if (!aliases)
        return QString();
    const QString schema = FNaming.MySQL ? AObject.Catalog : AObject.Schema;
    const QString alias = aliases->GetAliasFromObject(aliasOwner(schema), AObject.ObjName);
    // An alias stored with the schema as the server gives it, unquoted.
    if (alias.isEmpty() && aliasOwner(schema) != schema)
        return aliases->GetAliasFromObject(schema, AObject.ObjName);
    return alias;
}

// Hands out the event that a new request carries. Requests already queued keep their own shared
// pointer, so replacing a signalled event here leaves them cancelled.
TCancelEvent TSQLBuilder::cancelEvent()
{
    // Once "Stop Loading" signalled the event, the requests that carried it
    // are cancelled; a new request must not inherit that.
    if (FCancelEvent->IsSet())
        FCancelEvent = std::make_shared<TManualResetEvent>();
    return FCancelEvent;
}

// Runs a change with FIgnoreClick set and puts the former value back, also when the change throws.
// Restoring the former value rather than false lets calls nest: an inner call does not switch the
// handlers on again for the rest of the outer one.
void TSQLBuilder::setIgnoringClicks(const std::function<void()> &AChange)
{
    const bool before = FIgnoreClick;
    FIgnoreClick = true;
    try {
        AChange();
    } catch (...) {
        FIgnoreClick = before;
        throw;
    }
    FIgnoreClick = before;
}

// The kind comes from the item's data and not from its position, since the list shows a selection
// of the kinds in its own order. No selection or an ordinal outside the enumeration gives zolNone.
TOzMetaType TSQLBuilder::GetShowType() const
{
    if (ShowTypeComboBox->currentIndex() < 0)
        return zolNone;
    const int ordinal = ShowTypeComboBox->currentData().toInt();
    return IsValidMetaTypeOrdinal(ordinal) ? TOzMetaType(ordinal) : zolNone;
}

int TSQLBuilder::SelectedObjectRow() const
{
    const QModelIndexList rows = ObjVListView->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// Null when nothing is selected. The pointer refers to an entry inside FObjects, so do not keep it
// across a Clear or a reload.
const TSchemaObject *TSQLBuilder::selectedObject() const
{
    return FObjects.At(SelectedObjectRow());
}

// Builds the name for use outside the panel. With HR as the session's schema, an entry from SALES
// gets its schema even if "Use Schema" is off, while an entry from HR follows the check box. If
// either schema is unknown, the check box decides alone.
QString TSQLBuilder::selectedObjectCaption() const
{
    const int row = SelectedObjectRow();
    const TSchemaObject *entry = FObjects.At(row);
    if (!entry)
        return QString();
    // What leaves the panel names an object of another schema than the
    // session's with its schema: the bare name would find the session's
    // object of that name.
    bool otherSchema = false;
    if (FConn) {
        const QString current = FNaming.MySQL ? FConn->Catalog() : FConn->Schema();
        const QString schema = FNaming.MySQL ? entry->Catalog : entry->Schema;
        otherSchema = !current.isEmpty() && !schema.isEmpty() && schema != current;
    }
    return FObjects.Caption(row, FNaming, UseSchemaCheckBox->isChecked() || otherSchema);
}

QString TSQLBuilder::ObjectStatusText() const
{
    return FObjectModel->StatusText();
}

// ---------------------------------------------------------------- refresh

bool TSQLBuilder::event(QEvent *AEvent)
{
    if (AEvent->type() == RefreshEventType()) {
        RefreshSQLBuilder();
        return true;
    }
    return QWidget::event(AEvent);
}

// A panel squeezed below 20 pixels is widened to 50, so that it can be seen and grabbed. The icon
// is chosen again because it depends on the widget's style, which may have changed since the last
// time.
void TSQLBuilder::showEvent(QShowEvent *AEvent)
{
    QWidget::showEvent(AEvent);
    if (width() < 20)
        resize(50, height());
    setOptionsButtonImage();
}

void TSQLBuilder::fillShowTypes()
{
    // The combo's change handler has no FIgnoreClick test and requests data at once, so its
    // signals are blocked while it is filled. Each call also sets the choice back to tables.
    const QSignalBlocker block(ShowTypeComboBox);
    ShowTypeComboBox->clear();
    for (TOzMetaType kind : kShowTypes)
        ShowTypeComboBox->addItem(MetaTypeToDisplayName(kind), MetaTypeToOrdinal(kind));
    ShowTypeComboBox->setCurrentIndex(ShowTypeComboBox->findData(MetaTypeToOrdinal(zolTables)));
}

// Mirrors the stored option in the menu. Any text other than the two exact spellings, such as
// "UPPERCASE" or an empty one, checks the third item, which stands for no change.
void TSQLBuilder::checkIdentifierCase()
{
    TBaseOptionHandler *o = options();
    const QString value = o ? o->GetOption(QStringLiteral("TableCasePastes")) : QString();
    // Compared exactly, as the connection manager's case rule does.
    const int tag = value == QLatin1String("Uppercase") ? 1 : value == QLatin1String("Lowercase") ? 2 : 3;
    for (QAction *item : FCaseGroup->actions())
        item->setChecked(item->data().toInt() == tag);
}

void TSQLBuilder::setOptionsButtonImage()
{
    if (!FTabInfo)
        return;
    const QList<QIcon> images = FTabInfo->GetImageList(16);
    // The dark or light variant is picked by position; if the list is too short for that position,
    // the button keeps the icon it has.
    const int index = GetSynEditStyleKind(this) == 2 ? 3 : 1;
    if (index < images.size())
        OptionsButton->setIcon(images.at(index));
}

// Lays the keywords out in two columns, row by row. Five texts need (5 + 1) / 2 = 3 rows, and the
// last one, index 4, lands in row 2, column 0, with the cell beside it left empty.
void TSQLBuilder::fillKeywordGrid()
{
    QStringList keywords;
    if (TBaseOptionHandler *o = options())
        o->FillListOption(QStringLiteral("SQLBuilderMemo"), keywords);
    const QStringList texts = KeywordGridTexts(keywords, GetKeywordPasteCase());
    SQLStrings->clear();
    SQLStrings->setColumnCount(2);
    SQLStrings->setRowCount(int((texts.size() + 1) / 2));
    for (int i = 0; i < texts.size(); ++i)
        SQLStrings->setItem(i / 2, i % 2, new QTableWidgetItem(texts.at(i)));
    // Half the viewport less 10 pixels, but at least 20: a width of 200 gives 90 per column, a
    // width of 40 would give 10 and is raised to 20.
    const int half = SQLStrings->viewport()->width() / 2 - 10;
    SQLStrings->setColumnWidth(0, std::max(half, 20));
    SQLStrings->setColumnWidth(1, std::max(half, 20));
    SQLStrings->verticalHeader()->setDefaultSectionSize(SQLStrings->fontMetrics().height() + 1);
    SQLStrings->clearSelection();
    // Leaves no current cell, so the first keyword is not marked until the grid receives the focus
    // and eventFilter selects it.
    SQLStrings->setCurrentCell(-1, -1);
}

// Returns the object and detail views to their empty state, sort order included, so the next
// header click sorts upwards. FObjects is emptied before the model is reset, because the reset
// makes the view read it again.
void TSQLBuilder::clearViews()
{
    DetailsListView->clear();
    DetailsListView->setColumnCount(1);
    DetailsListView->setHeaderLabels({QString()});
    FDetails = {};
    FObjects.Clear();
    FObjectModel->Reset();
    FCurrentObj.reset();
    FDetailsSortColumn = -1;
    FDetailsSortAscending = true;
    FObjSortColumn = -1;
    FObjSortAscending = true;
    setIgnoringClicks([this] { AliasEdit->clear(); });
}

void TSQLBuilder::Disconnect()
{
    clearViews();
}

// Rebuilds the panel for the connection as it is now. The parts that need no server come first and
// are refreshed even when disconnected; then the schema list is read and the objects are
// requested. A failure to read the schemas is shown in the object list and ends the refresh there.
void TSQLBuilder::RefreshSQLBuilder()
{
    clearViews();
    updateNaming();
    fillShowTypes();
    checkIdentifierCase();
    setOptionsButtonImage();
    fillKeywordGrid();
    if (!connected())
        return;
    fillShowTypes();

    QStringList schemas;
    try {
        schemas = FConn->GetSchemaList();
    } catch (const Exception &E) {
        showObjectStatus(E.message().left(100));
        return;
    }
    schemas.sort(Qt::CaseInsensitive);
    // The blank first entry lets the user ask with an empty schema name. It is inserted after the
    // sort so that it stays on top.
    schemas.insert(0, QString());
    const QString current = isMySQL() ? FConn->Catalog() : FConn->Schema();
    setIgnoringClicks([&] {
        const QSignalBlocker block(ShowSchemaComboBox);
        ShowSchemaComboBox->clear();
        ShowSchemaComboBox->addItems(schemas);
        // An empty current name must not be looked up, since it would match the blank entry at
        // index 0. With index -1, refreshObjectView takes the session's catalog and schema
        // instead; a name missing from the list ends up there too.
        const int at = current.isEmpty() ? -1 : int(schemas.indexOf(current));
        ShowSchemaComboBox->setCurrentIndex(at);
    });
    // The combo changed with its signals blocked, so the request has to be started here.
    refreshObjectView();
    DetailsListView->parentWidget()->setVisible(true);
}

// Refuses while a tab is running a script. Otherwise the connection's current schema is brought up
// to date first, because RefreshSQLBuilder reads it to preselect the combo.
void TSQLBuilder::refreshClicked()
{
    if (FTabInfo && FTabInfo->IsAnyTabBusy()) {
        ShowMessageDialog(QStringLiteral("A tab is currently running a script, please wait for it to finish."),
                          mtInformation, {mbOK}, mbOK, this);
        return;
    }
    if (connected()) {
        FConn->RefreshCurrentSchema();
        RefreshSQLBuilder();
    }
}

// Empties the lists and queues a request for the chosen kind; the answer arrives in
// objectViewDone. The combo's choice replaces the catalog on MySQL and the schema elsewhere, and
// the other part stays as the session has it.
void TSQLBuilder::refreshObjectView()
{
    FObjects.Clear();
    FObjectModel->Reset();
    DetailsListView->clear();
    if (!connected() || ShowTypeComboBox->currentIndex() < 0)
        return;
    QString catalog = FConn->Catalog();
    QString schema = FConn->Schema();
    if (ShowSchemaComboBox->currentIndex() >= 0) {
        if (isMySQL())
            catalog = ShowSchemaComboBox->currentText();
        else
            schema = ShowSchemaComboBox->currentText();
    }
    // Counts requests under way; objectViewDone takes one off. Every path that queues must add
    // exactly one.
    ++FPending;
    FConn->QueueMetaData(GetShowType(), catalog, schema, QString(),
                         TDoneMethod(this, [this](TWorkItem &AItem) { objectViewDone(AItem); }), cancelEvent());
    showObjectStatus(QStringLiteral("Loading..."));
}

void TSQLBuilder::showObjectStatus(const QString &AText)
{
    FObjectModel->ShowStatus(AText);
    AutoSizeColumns(*ObjVListView);
}

// Receives the answer to refreshObjectView, which is a result set, database information or a
// failure. The views are cleared and the naming renewed before loading, since the load functions
// for tables and procedures use FNaming.
void TSQLBuilder::objectViewDone(TWorkItem &AItem)
{
    --FPending;
    clearViews();
    updateNaming();
    TTaskResultMetaData &result = AItem.MetaDataResult();
    if (result.ResultSet) {
        const TZResultTable &table = *result.ResultSet;
        // Tables and procedures go through fillObjectListView, which prepares the display list.
        // The other kinds are shown as loaded and need just the model reset and the column widths.
        if (result.MetaType == zolTables || result.MetaType == zolSysTables) {
            TWaitCursor wait;
            FObjects.LoadTables(table, result.MetaType, FNaming);
            fillObjectListView();
        } else if (result.MetaType == zolSProcs) {
            FObjects.LoadProcedures(table, FNaming);
            fillObjectListView();
        } else {
            FObjects.LoadResultSet(table, result.MetaType);
            FObjectModel->Reset();
            AutoSizeColumns(*ObjVListView);
        }
    } else if (result.DBInfo) {
        QString client, server;
        if (connected()) {
            client = FConn->ZConn().clientVersion();
            server = FConn->ZConn().serverVersion();
        }
        FObjects.LoadDatabaseDetails(*result.DBInfo, FConn ? FConn->GetOurProtocol() : QString(), client, server);
        FObjectModel->Reset();
        AutoSizeColumns(*ObjVListView);
    } else {
        showObjectStatus(result.ErrorMessage.isEmpty() ? QStringLiteral("Load error") : result.ErrorMessage.left(100));
        showDetailStatus(QStringLiteral("Error"));
    }
    refreshDetailView();
}

// Rebuilds the visible rows from the loaded entries. FillDisplay must run before the model is
// reset, and the columns are measured after that, on the new rows. Painting is off in between, so
// the half-built list does not flicker.
void TSQLBuilder::fillObjectListView()
{
    TWaitCursor wait;
    ObjVListView->setUpdatesEnabled(false);
    FObjects.FillDisplay(GetShowType(), FNaming.Firebird);
    FObjectModel->Reset();
    AutoSizeColumns(*ObjVListView);
    ObjVListView->setUpdatesEnabled(true);
    refreshDetailView();
}

// A click on the column already sorted flips the direction; another column starts upwards. The
// choice is recorded even if the list is empty.
void TSQLBuilder::sortObjects(int AColumn)
{
    // Catalogs and schemas are listed unsorted by columns; a status has no rows.
    if (!FObjectModel->StatusText().isEmpty() || FObjects.Kind() == zolCatalogs || FObjects.Kind() == zolSchemas)
        return;
    if (AColumn == FObjSortColumn) {
        FObjSortAscending = !FObjSortAscending;
    } else {
        FObjSortColumn = AColumn;
        FObjSortAscending = true;
    }
    if (FObjects.Count() == 0)
        return;
    // Row numbers change in the sort, so the selected entry is remembered by its address and
    // looked up again afterwards.
    const TSchemaObject *selected = selectedObject();
    FObjects.Sort(AColumn, FObjSortAscending, FNaming);
    FObjectModel->Repaint();
    // The selection follows its object.
    const int row = FObjects.RowOf(selected);
    if (row >= 0) {
        // The same object stays selected, so its details need no reload; the blocker keeps
        // objectSelectionChanged from running.
        const QSignalBlocker block(ObjVListView->selectionModel());
        ObjVListView->selectRow(row);
    }
}

// The search is given the selected row as its starting point, so pressing the button again
// continues from the last match. Selecting the row found also loads its details through the
// selection handler.
void TSQLBuilder::searchObjects()
{
    if (!connected())
        return;
    const int row =
        FObjects.Search(TableSearchBtnEdit->text(), SelectedObjectRow(), FNaming, UseSchemaCheckBox->isChecked());
    if (row < 0)
        return;
    ObjVListView->selectRow(row);
    ObjVListView->scrollTo(FObjectModel->index(row, 0));
}

// Tables and procedures have details that depend on the row; for the other kinds a change of
// selection leaves the detail view alone.
void TSQLBuilder::objectSelectionChanged()
{
    const TOzMetaType kind = GetShowType();
    if (kind == zolTables || kind == zolSysTables || kind == zolSProcs)
        refreshDetailView();
}

// ---------------------------------------------------------------- options and splitters

int TSQLBuilder::keywordShare() const
{
    return share(*UpperSBSplitter);
}

void TSQLBuilder::setShares(int AKeywordShare, int AObjectShare)
{
    setShare(*UpperSBSplitter, AKeywordShare);
    setShare(*LowerSBSplitter, AObjectShare);
}

// Shows or hides the keyword grid by moving the splitter. Hiding at a share of 30 saves 30 and
// sets 0; the next click sets 30 again. Alt+click returns both splitters to their default shares.
void TSQLBuilder::showSqlClicked()
{
    if (FIgnoreClick)
        return;
    if (IsAltDown()) {
        FUpperSplitterSavedPercent = 25;
        setShares(25, 50);
        // The click has already toggled the box, perhaps to unchecked, while the grid is now
        // visible, so the tick is set to match.
        setIgnoringClicks([this] { ShowSQLCheckBox->setChecked(true); });
        return;
    }
    if (ShowSQLCheckBox->isChecked()) {
        setShare(*UpperSBSplitter, FUpperSplitterSavedPercent);
    } else {
        const int current = keywordShare();
        // If the user has dragged the grid shut, the share is 0. Saving that would make the next
        // tick open nothing, so the older value is kept.
        if (current > 0)
            FUpperSplitterSavedPercent = current;
        setShare(*UpperSBSplitter, 0);
    }
}

// Stores the choice in the exact spelling that checkIdentifierCase compares with, which differs
// from the menu captions, and redraws the list so that its names follow the new case.
void TSQLBuilder::identifierCaseChosen(QAction *AItem)
{
    const int tag = AItem->data().toInt();
    const QString value = tag == 1   ? QStringLiteral("Uppercase")
                          : tag == 2 ? QStringLiteral("Lowercase")
                                     : QStringLiteral("Unchanged");
    if (TBaseOptionHandler *o = options())
        o->SetOption(QStringLiteral("TableCasePastes"), value);
    AItem->setChecked(true);
    fillObjectListView();
}

void TSQLBuilder::showDiagnostics()
{
    ShowMessageDialog(QStringLiteral("Last Item: ") + FLastObjName + QStringLiteral("\nLast Item Catalog: ")
                          + FLastObjCatalog + QStringLiteral("\nLast Item Schema: ") + FLastObjSchema
                          + QStringLiteral("\nLast Tablelist Count: ") + QString::number(FObjects.FullCount()),
                      mtInformation, {mbOK}, mbOK, this);
}

// ---------------------------------------------------------------- events

bool TSQLBuilder::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // Events that arrive while the controls are being made.
    if (!DetailPopupMenu)
        return QWidget::eventFilter(AWatched, AEvent);
    const QEvent::Type type = AEvent->type();
    if (AWatched == Label2 && type == QEvent::MouseButtonPress) {
        if (IsAltDown()) {
            showDiagnostics();
            return true;
        }
        return false;
    }
    if (AWatched == AliasEdit && type == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(AEvent);
        const QString text = key->text();
        // Backspace in an empty field is swallowed. A single printable character goes through if
        // AliasCharAccepted allows it, and that test is told whether it would be the first one.
        // Other keys, such as the arrows, pass.
        if (key->key() == Qt::Key_Backspace)
            return AliasEdit->text().isEmpty();
        if (text.size() == 1 && text.at(0).isPrint())
            return !AliasCharAccepted(text.at(0), AliasEdit->text().isEmpty());
        return false;
    }
    if (AWatched == SQLStrings) {
        // Entering the grid by keyboard selects the first keyword, so Space or Enter has something
        // to paste. Leaving it drops the selection, which also frees the wheel again.
        if (type == QEvent::FocusIn && SQLStrings->selectedItems().isEmpty() && SQLStrings->rowCount() > 0)
            SQLStrings->setCurrentCell(0, 0);
        else if (type == QEvent::FocusOut)
            SQLStrings->clearSelection();
        else if (type == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(AEvent)->key();
            if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
                PasteKeyword();
                return true;
            }
        }
        return false;
    }
    // While a keyword is selected the wheel is swallowed, so the selected cell cannot scroll out
    // of sight.
    if (AWatched == SQLStrings->viewport() && type == QEvent::Wheel)
        return !SQLStrings->selectedItems().isEmpty();
    if (AWatched == ObjVListView && type == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(AEvent)->key();
        if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
            pasteSelectedObject();
            return true;
        }
        return false;
    }
    // The press before this release has already moved the selection, so the paste takes the row
    // under the mouse. False is returned so that the view still sees the release and finishes its
    // own click handling.
    if (AWatched == ObjVListView->viewport() && type == QEvent::MouseButtonRelease && IsAltDown()) {
        pasteSelectedObject();
        return false;
    }
    if (AWatched == DetailsListView && type == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(AEvent)->key();
        // Unlike in the object list, Space does not paste here and goes on to the view.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            pasteSelectedDetails();
            return true;
        }
        return false;
    }
    if (AWatched == DetailsListView->viewport() && type == QEvent::MouseButtonRelease && IsAltDown()) {
        pasteSelectedDetails();
        return false;
    }
    return QWidget::eventFilter(AWatched, AEvent);
}
