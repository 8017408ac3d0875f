/*
 * Builds the options dialog in code and carries option values through it. The constructor makes
 * one scrolling page per topic and binds the option controls by name; SetInterfaceFromOptionList
 * fills them and SetOptionListFromInterface writes them back, so both need OptionHandler to be
 * set. In between, edits change only controls and the dialog's keyword list, apart from
 * RestoreAllDefaults and SaveAsDefaults, which act on the handler at once. Both OK buttons tidy
 * the text fields and check the date and time formats before closing. ShowOptionsDialog runs the
 * whole sequence.
 */
#include "app/options/OptionsDlgEx.h"

#include "app/AppFormats.h"
#include "app/OptionCleanups.h"
#include "app/options/ColorComboBox.h"
#include "app/options/FontButtonEdit.h"
#include "app/options/OptionBinding.h"
#include "app/options/RadioGroup.h"
#include "app/options/WordListEditorFrm.h"
#include "core/dialogs/Dialogs.h"
#include "core/format/DateTimeFormat.h"
#include "core/format/DateTimeParse.h"
#include "core/gui/ColorAdapter.h"
#include "core/gui/DialogPlacement.h"
#include "core/gui/FontAdapter.h"
#include "core/options/BaseOptionHandler.h"
#include "core/text/DelimitedText.h"
#include "grid/HelpPopupFrm.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// These texts are both what the style lists show and what StyleTextToFontStyle compares. The
// binding can also store them in options, so a reworded entry would no longer match a stored
// value.
const QString StyleEntries[] = {QStringLiteral("Normal"), QStringLiteral("Bold"), QStringLiteral("Italic"),
                                QStringLiteral("Bold Italic")};

// The comparison is exact, and a text that matches none, including "Normal" and an empty one,
// gives 0, the plain style.
TFontStyles StyleTextToFontStyle(const QString &text)
{
    if (text == u"Bold")
        return fsBold;
    if (text == u"Italic")
        return fsItalic;
    if (text == u"Bold Italic")
        return fsBold | fsItalic;
    return 0;
}

// Makes a control visible to the option binding: the object name is the option it edits, and a Tag
// above 0 is what OptionBoundControls looks for. Without this call a control is neither filled nor
// stored.
void bind(QWidget *control, const char *name)
{
    control->setObjectName(QLatin1String(name));
    control->setProperty(OptionTagProperty, 1);
}

// A page's rows: a label and a control, or a control over the whole row.
class TPageBuilder
{
public:
    // The builder owns nothing: layout and controls belong to the page, so they outlive the
    // short-lived builder. The filter is the dialog, whose eventFilter handles leaving a text
    // field and the mouse wheel.
    TPageBuilder(QWidget *page, QObject *filter) : FLayout(new QFormLayout(page)), FPage(page), FFilter(filter)
    {
        FLayout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    }

    QCheckBox *check(const char *name, const QString &caption)
    {
        auto *box = new QCheckBox(caption, FPage);
        bind(box, name);
        FLayout->addRow(box);
        return box;
    }
    QSpinBox *spin(const char *name, const QString &caption, int minimum, int maximum)
    {
        auto *spin = new QSpinBox(FPage);
        spin->setRange(minimum, maximum);
        spin->setMaximumWidth(90);
        bind(spin, name);
        spin->installEventFilter(FFilter);
        FLayout->addRow(caption, spin);
        return spin;
    }
    QComboBox *combo(const char *name, const QString &caption, const QStringList &items)
    {
        auto *list = new QComboBox(FPage);
        list->addItems(items);
        bind(list, name);
        list->installEventFilter(FFilter);
        FLayout->addRow(caption, list);
        return list;
    }
    QLineEdit *edit(const char *name, const QString &caption)
    {
        auto *edit = new QLineEdit(FPage);
        bind(edit, name);
        edit->installEventFilter(FFilter);
        FLayout->addRow(caption, edit);
        return edit;
    }
    TColorComboBox *colour(const char *name, const QString &caption)
    {
        auto *box = new TColorComboBox(FPage);
        bind(box, name);
        box->installEventFilter(FFilter);
        FLayout->addRow(caption, box);
        return box;
    }
    TRzFontButtonEdit *font(const char *name, const QString &caption)
    {
        auto *edit = new TRzFontButtonEdit(FPage);
        bind(edit, name);
        FLayout->addRow(caption, edit);
        return edit;
    }
    QPlainTextEdit *memo(const char *name, const QString &caption)
    {
        auto *memo = new QPlainTextEdit(FPage);
        memo->setLineWrapMode(QPlainTextEdit::NoWrap);
        memo->setMinimumHeight(140);
        bind(memo, name);
        FLayout->addRow(new QLabel(caption, FPage));
        FLayout->addRow(memo);
        return memo;
    }
    void row(QWidget *widget) { FLayout->addRow(widget); }
    void row(const QString &caption, QWidget *widget) { FLayout->addRow(caption, widget); }
    void row(QLayout *layout) { FLayout->addRow(layout); }
    QWidget *page() const { return FPage; }

private:
    QFormLayout *FLayout;
    QWidget *FPage;
    QObject *FFilter;
};

// A format counts as good only when its output is not empty and can be read back by a parser built
// from the same format. The parsed date and time are discarded; only the success matters.
QString formatSample(const QString &format, QDate date, QTime time, const TFormatSettings &settings, bool &ok)
{
    const QString text = FormatDateTime(format, date, time, settings);
    QDate d;
    QTime t;
    ok = !text.isEmpty() && TDateTimeParser(format, settings).tryParse(text, d, t);
    return text;
}

} // namespace

bool FormatDateSample(const QString &dateFormat, QString &text)
{
    // The sample is made from the derived settings, not from the argument itself, so a blank field
    // shows the default that the derivation supplies.
    const TFormatSettings settings = DeriveProgramFormatSettings(LocaleFormatSettings(), dateFormat, QString());
    bool ok = false;
    text = formatSample(settings.ShortDateFormat, TOptionsDlgEx::SampleDate(), QTime(0, 0), settings, ok);
    // A failed format leaves an empty text, so callers may print it without testing the result, as
    // DateFormatHelp does.
    if (!ok)
        text.clear();
    return ok;
}

bool FormatTimeSample(const QString &timeFormat, QString &text)
{
    // The derivation gets an empty date format, and ZeroDate fills the date argument below, since
    // only the time part is of interest here.
    const TFormatSettings settings = DeriveProgramFormatSettings(LocaleFormatSettings(), QString(), timeFormat);
    bool ok = false;
    text = formatSample(settings.LongTimeFormat, ZeroDate(), TOptionsDlgEx::SampleTime(), settings, ok);
    if (!ok)
        text.clear();
    return ok;
}

TOptionsDlgEx::TOptionsDlgEx(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Options"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(760, 560);

    HelpPopupDlg = new THelpPopupForm(this);
    HelpPopupDlg->hide();

    TopicTree = new QTreeWidget(this);
    TopicTree->setHeaderHidden(true);
    // The user cannot open or close branches, so the code must expand them for Syntax Highlighting
    // to be reachable.
    TopicTree->setItemsExpandable(false);
    TopicTree->setRootIsDecorated(false);
    TopicTree->setMaximumWidth(190);
    Pages = new QStackedWidget(this);

    // General.
    {
        // Each page is built in its own block, and its builder ends with the block. The name given
        // to a control is the option's name, so renaming one detaches it from its stored value.
        TPageBuilder p(newPage(QStringLiteral("General"), QStringLiteral("General")), this);
        p.spin("StartupTabs", QStringLiteral("Tabs opened at start-up:"), 0, 99);
        // Depending on the option's stored text, a list is written back as an index or as the
        // entry's text. Inserting, reordering or rewording entries can therefore change what an
        // existing stored value selects.
        p.combo("TabStyle", QStringLiteral("Tab style:"),
                {QStringLiteral("Notched Right Side"), QStringLiteral("Rounded sides"), QStringLiteral("Slanted sides")});
        p.check("InsertNewTabs", QStringLiteral("Insert new tabs next to the current tab."));
        p.check("TabViewSideBySide", QStringLiteral("Show the editor and the results side by side."));
        p.check("ShowTabIcons", QStringLiteral("Show icons on tabs."));
        p.check("SortTabMenu", QStringLiteral("Sort the tab menu."));
        p.check("AutoSave", QStringLiteral("Auto-save modified tabs."));
        p.edit("AutoSaveDir", QStringLiteral("Auto-save folder:"));
        p.check("ShowTabsStacked", QStringLiteral("Show tabs in several rows."));
        p.check("TabsOnTop", QStringLiteral("Show tabs above the pages."));
        p.check("ScanForVarsDefault", QStringLiteral("Scan new tabs for substitution variables."));
        p.edit("DefaultSpoolDir", QStringLiteral("Default spool folder:"));
        p.edit("DefaultScriptDir", QStringLiteral("Default script folder:"));
        p.combo("DisconnectTransactionAction", QStringLiteral("Open transaction at disconnect:"),
                {QStringLiteral("Ask"), QStringLiteral("Commit"), QStringLiteral("Rollback")});
        p.check("PromptForBindVars", QStringLiteral("Prompt for bind variables."));
    }
    // Editor, with Syntax Highlighting below it.
    QTreeWidgetItem *editorTopic = nullptr;
    {
        TPageBuilder p(newPage(QStringLiteral("Editor"), QStringLiteral("Editor")), this);
        // newPage has just appended this topic, so the last top-level item is the editor's; it
        // becomes the parent of the next page's topic.
        editorTopic = TopicTree->topLevelItem(TopicTree->topLevelItemCount() - 1);
        p.font("EditorFont2", QStringLiteral("Editor font:"))->SetFallback(QFontDatabase::FixedFont);
        p.spin("EditorPercent", QStringLiteral("Editor height (percent):"), 0, 100);
        p.check("UseSpaces", QStringLiteral("Insert spaces for tabs."));
        p.check("ScanOnOpen", QStringLiteral("Convert tabs to spaces when a file is opened."));
        p.spin("TabSize", QStringLiteral("Tab size:"), 1, 64);
        p.check("AllowCursorPastEOL", QStringLiteral("Allow the caret past the end of a line."));
        p.check("AutoIndent", QStringLiteral("Auto indent."));
        p.check("EnhancedHomeKey", QStringLiteral("Enhanced Home key."));
        p.check("AllowTextDragging", QStringLiteral("Allow dragging of text."));
        p.check("ShowLineNumbers", QStringLiteral("Show line numbers."));
        p.check("ShowSpecialChars", QStringLiteral("Show special characters."));
        p.check("ShowBookmarks", QStringLiteral("Show bookmarks."));
        p.check("ShowChangeTracker", QStringLiteral("Show the change tracker."));
        p.check("WordMultiHighlight", QStringLiteral("Highlight other occurrences of the selected word."));
        p.check("UseTypingPopup", QStringLiteral("Show the completion list while typing."));
        p.edit("TypingPopupDelay", QStringLiteral("Typing popup delay (milliseconds):"));
    }
    {
        TPageBuilder p(newPage(QStringLiteral("SyntaxHighlighting"), QStringLiteral("Syntax Highlighting"), editorTopic),
                       this);
        p.check("UseSyntaxHighlighting", QStringLiteral("Use syntax highlighting."));
        QStringList styles(std::begin(StyleEntries), std::end(StyleEntries));
        p.combo("KeyWordStyle", QStringLiteral("Keyword style:"), styles);
        p.combo("CommentStyle", QStringLiteral("Comment style:"), styles);
        p.combo("StringStyle", QStringLiteral("String style:"), styles);
        p.colour("SHKeyWordColor", QStringLiteral("Keyword colour:"));
        p.colour("SHCommentColor", QStringLiteral("Comment colour:"));
        p.colour("SHStringColor", QStringLiteral("String colour:"));
        p.colour("DarkKeywordsColor", QStringLiteral("Keyword colour (dark theme):"));
        p.colour("DarkCommentsColor", QStringLiteral("Comment colour (dark theme):"));
        p.colour("DarkStringsColor", QStringLiteral("String colour (dark theme):"));
        p.check("BraceHighlighting", QStringLiteral("Highlight matching braces."));
        p.colour("BraceFGColor", QStringLiteral("Brace colour:"));

        auto *samples = new QGroupBox(QStringLiteral("Sample"), p.page());
        auto *grid = new QHBoxLayout(samples);
        // The background is set here rather than taken from the theme, so the light and dark
        // colours can be judged side by side whatever theme is running.
        auto sample = [samples](const QString &text, bool dark) {
            auto *label = new QLabel(text, samples);
            label->setContentsMargins(6, 3, 6, 3);
            label->setAutoFillBackground(true);
            QPalette colours = label->palette();
            colours.setColor(QPalette::Window, dark ? QColor(0x1E, 0x22, 0x27) : QColor(Qt::white));
            label->setPalette(colours);
            return label;
        };
        KeywordSample = sample(QStringLiteral("Keywords"), false);
        CommentSample = sample(QStringLiteral("Comments"), false);
        StringSample = sample(QStringLiteral("Strings"), false);
        DarkKeywordSample = sample(QStringLiteral("Keywords"), true);
        DarkCommentSample = sample(QStringLiteral("Comments"), true);
        DarkStringSample = sample(QStringLiteral("Strings"), true);
        for (QLabel *l : {KeywordSample, CommentSample, StringSample, DarkKeywordSample, DarkCommentSample,
                          DarkStringSample})
            grid->addWidget(l);
        p.row(samples);
        EditKeywordsButton = new QPushButton(QStringLiteral("Edit Keywords"), p.page());
        p.row(EditKeywordsButton);
    }
    // DataGrid.
    {
        TPageBuilder p(newPage(QStringLiteral("DataGrid"), QStringLiteral("DataGrid")), this);
        p.font("SpreadFont2", QStringLiteral("Grid font:"));
        p.check("ClearSpreadOnScript", QStringLiteral("Clear the grid when a script runs."));
        p.check("AutoAlign", QStringLiteral("Align columns by their data."));
        p.combo("AutoSize", QStringLiteral("Column sizing:"),
                {QStringLiteral("No Autosize"), QStringLiteral("Autosize Data"),
                 QStringLiteral("Autosize Data and Titles"), QStringLiteral("Autosize Titles Only")});
        p.check("ShowSortButtons", QStringLiteral("Show sort buttons in the titles."));
        p.edit("NullText", QStringLiteral("Text shown for NULL:"));
        p.check("ShowCellEllipses", QStringLiteral("Show ellipses in cells too narrow for their text."));
        p.check("DatagridRetainData", QStringLiteral("Keep the rows of the grid when a statement fails."));
        p.check("FetchBlobs", QStringLiteral("Fetch large objects."));
        p.check("IncrementalFetch", QStringLiteral("Fetch rows as the grid scrolls."));
        // Kept as a member because the help, the samples and the final check all need this field.
        // The sample label below it carries no Tag, so the binding ignores it.
        FDateFormatEdit = p.edit("DefaultDataDateFormat", QStringLiteral("Date format:"));
        GridDateSample = new QLabel(p.page());
        GridDateSample->setObjectName(QStringLiteral("GridDateSample"));
        p.row(QStringLiteral("Date sample:"), GridDateSample);
        FTimeFormatEdit = p.edit("DefaultDataTimeFormat", QStringLiteral("Time format:"));
        GridTimeSample = new QLabel(p.page());
        GridTimeSample->setObjectName(QStringLiteral("GridTimeSample"));
        p.row(QStringLiteral("Time sample:"), GridTimeSample);
        p.check("ShowURLsInBrowser", QStringLiteral("Open web addresses of cells in the browser."));
        p.check("DgLaunchBlobDocs", QStringLiteral("Open documents of large-object cells."));
        for (QLineEdit *edit : {FDateFormatEdit, FTimeFormatEdit}) {
            QAction *help = edit->addAction(style()->standardIcon(QStyle::SP_MessageBoxQuestion),
                                            QLineEdit::TrailingPosition);
            help->setToolTip(QStringLiteral("Format help"));
            // The field pointer is captured by value, since the loop variable is gone by the time
            // the button is pressed.
            connect(help, &QAction::triggered, this, [this, edit] { ToggleFormatHelp(edit); });
        }
    }
    // SQLBuilder.
    {
        TPageBuilder p(newPage(QStringLiteral("SQLBuilder"), QStringLiteral("SQLBuilder")), this);
        p.check("SmartFormatPastes", QStringLiteral("Lay out pasted statements."));
        p.combo("ColumnInfo", QStringLiteral("Column information:"),
                {QStringLiteral("Columns Only"), QStringLiteral("Cols & Primary Key"),
                 QStringLiteral("Cols, PK & Indexes")});
        p.combo("TableCasePastes", QStringLiteral("Case of pasted table names:"),
                {QStringLiteral("Uppercase"), QStringLiteral("Lowercase"), QStringLiteral("Unchanged")});
        p.check("MoveFocusOnPaste", QStringLiteral("Move the focus to the editor after a paste."));
        p.check("RememberSQLBuilderOpen", QStringLiteral("Open the SQL builder when it was open at the last exit."));
        p.combo("KeywordCasePastes", QStringLiteral("Case of pasted keywords:"),
                {QStringLiteral("Uppercase"), QStringLiteral("Lowercase")});
        p.memo("SQLBuilderMemo", QStringLiteral("Keywords of the SQL builder (one a line):"));
        ResetButton = new QPushButton(QStringLiteral("Reset"), p.page());
        p.row(ResetButton);
        p.check("UseMetaManager", QStringLiteral("Load database objects on a second connection."));
    }
    // Menus.
    {
        TPageBuilder p(newPage(QStringLiteral("Menus"), QStringLiteral("Menus")), this);
        p.edit("FavoritesRoot", QStringLiteral("Favorites folder:"));
        p.check("AllowNonSelect", QStringLiteral("Allow non-Select statements to run from the Favorites Menu."));
        p.edit("FavoritesFilters", QStringLiteral("Favorites file extensions:"));
        p.check("FavAsDefault", QStringLiteral("Use favorites directory as default directory."));
        p.spin("MaxMRUFiles", QStringLiteral("Entries of the recent lists:"), 0, 99);
    }
    // File Filters.
    {
        TPageBuilder p(newPage(QStringLiteral("FileFilters"), QStringLiteral("File Filters")), this);
        p.memo("FileFilterList", QStringLiteral("File filters (text|pattern, one a line):"));
        p.spin("FilterDefaultSpinner", QStringLiteral("Default filter:"), 1, 99);
        p.edit("FilterFileExtension", QStringLiteral("Default extension:"));
        p.edit("WorkspaceExtension", QStringLiteral("Workspace extension:"));
        RestoreDefaultsButton = new QPushButton(QStringLiteral("Restore Defaults"), p.page());
        TestButton = new QPushButton(QStringLiteral("Test"), p.page());
        auto *buttons = new QHBoxLayout;
        buttons->addWidget(RestoreDefaultsButton);
        buttons->addWidget(TestButton);
        buttons->addStretch(1);
        p.row(buttons);
    }
    // Advanced Options.
    {
        TPageBuilder p(newPage(QStringLiteral("AdvancedOptions"), QStringLiteral("Advanced Options")), this);
        p.check("SaveWorkspaceLinks", QStringLiteral("Save links to files in workspaces."));
        p.check("WorkspaceSaveFinal", QStringLiteral("Save the workspace when the program closes."));
        p.check("HideBeforeAfterSQL", QStringLiteral("Hide the statements run before and after a query."));
        auto *readOnly = new TRadioGroup(QStringLiteral("Read-only files"),
                                         {QStringLiteral("Allow editing."), QStringLiteral("Don't allow editing."),
                                          QStringLiteral("Prompt the user when they try to edit the file.")},
                                         p.page());
        // The builder has no method for radio groups, so this one is bound by hand. The option
        // stores the index, which makes the order of the three entries significant.
        bind(readOnly, "ReadOnlyFileHandling");
        p.row(readOnly);
        p.check("KeepAlive", QStringLiteral("Keep the connection alive."));
        p.check("DisableShiftEnterHotkey", QStringLiteral("Disable the Shift+Enter key."));
        p.check("ZCacheLobs", QStringLiteral("Cache large objects."));
        p.edit("QuerySelectLimit", QStringLiteral("Row limit of queries (-1 none):"));
        p.edit("VersionCheckURL", QStringLiteral("Version page address:"));
        RestoreAllDefaultsButton = new QPushButton(QStringLiteral("Restore All Defaults"), p.page());
        p.row(RestoreAllDefaultsButton);
    }

    TopicTree->expandAll();
    TopicTree->setCurrentItem(TopicTree->topLevelItem(0));
    connect(TopicTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (item)
            Pages->setCurrentWidget(item->data(0, Qt::UserRole).value<QWidget *>());
    });

    // Field clean-ups and pickers.
    for (const char *name : {"AutoSaveDir", "DefaultSpoolDir", "DefaultScriptDir", "FavoritesRoot"}) {
        // control() searches the pages, so this loop has to follow their construction. The fields
        // go into FFolderEdits, which fieldLeft consults; a new folder field must be added to the
        // list in cleanFields too, or OK will not tidy it.
        auto *edit = control<QLineEdit>(name);
        FFolderEdits.append(edit);
        QAction *pick = edit->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
        pick->setToolTip(QStringLiteral("Select Directory"));
        connect(pick, &QAction::triggered, this, [this, edit] { chooseFolder(edit); });
    }

    // Enabling and samples.
    connect(control<QCheckBox>("UseSpaces"), &QCheckBox::toggled, this, [this] { updateEnabling(); });
    connect(control<QCheckBox>("BraceHighlighting"), &QCheckBox::toggled, this, [this] { updateEnabling(); });
    connect(control<QCheckBox>("UseSyntaxHighlighting"), &QCheckBox::toggled, this, [this] { updateEnabling(); });
    for (const char *name : {"KeyWordStyle", "CommentStyle", "StringStyle"})
        connect(control<QComboBox>(name), &QComboBox::currentIndexChanged, this, [this] {
            // While SetInterfaceFromOptionList fills the controls, each change would otherwise
            // redraw all six samples from half-filled pages; that method redraws them once at the
            // end.
            if (!FFilling)
                UpdateSyntaxSamples();
        });
    for (const char *name : {"SHKeyWordColor", "SHCommentColor", "SHStringColor", "DarkKeywordsColor",
                             "DarkCommentsColor", "DarkStringsColor"})
        connect(control<TColorComboBox>(name), &TColorComboBox::ColorChanged, this, [this] {
            if (!FFilling)
                UpdateSyntaxSamples();
        });
    connect(control<TRzFontButtonEdit>("EditorFont2"), &TRzFontButtonEdit::FontChanged, this, [this] {
        if (!FFilling)
            UpdateSyntaxSamples();
    });

    // Buttons.
    connect(EditKeywordsButton, &QPushButton::clicked, this, &TOptionsDlgEx::EditKeywords);
    connect(ResetButton, &QPushButton::clicked, this, &TOptionsDlgEx::ResetBuilderMemo);
    connect(RestoreDefaultsButton, &QPushButton::clicked, this, &TOptionsDlgEx::RestoreFilterDefaults);
    connect(TestButton, &QPushButton::clicked, this, &TOptionsDlgEx::TestFilters);
    connect(RestoreAllDefaultsButton, &QPushButton::clicked, this, &TOptionsDlgEx::RestoreAllDefaults);
    OkButton = new QPushButton(QStringLiteral("&Ok"), this);
    // Enter in a field presses this button without moving the focus, so accept cannot rely on the
    // field having been tidied.
    OkButton->setDefault(true);
    SaveDefaultsButton = new QPushButton(QStringLiteral("Ok && &Save as Defaults"), this);
    CancelButton = new QPushButton(QStringLiteral("&Cancel"), this);
    connect(OkButton, &QPushButton::clicked, this, &TOptionsDlgEx::accept);
    connect(SaveDefaultsButton, &QPushButton::clicked, this, &TOptionsDlgEx::SaveAsDefaults);
    connect(CancelButton, &QPushButton::clicked, this, &TOptionsDlgEx::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OkButton);
    buttons->addWidget(SaveDefaultsButton);
    buttons->addWidget(CancelButton);
    auto *body = new QHBoxLayout;
    body->addWidget(TopicTree);
    body->addWidget(Pages, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);

    updateEnabling();
}

TOptionsDlgEx::~TOptionsDlgEx() = default;

// Adds a scrollable page to the stack and its topic to the tree, under parentTopic if one is
// given. The name goes to the scroll area, where ShowPage and CurrentPageName find it; the
// returned inner widget is where the controls belong.
QWidget *TOptionsDlgEx::newPage(const QString &name, const QString &topic, QTreeWidgetItem *parentTopic)
{
    auto *scroll = new QScrollArea(Pages);
    scroll->setObjectName(name);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget(scroll);
    scroll->setWidget(page);
    Pages->addWidget(scroll);
    auto *item = parentTopic ? new QTreeWidgetItem(parentTopic, {topic}) : new QTreeWidgetItem(TopicTree, {topic});
    // This link from topic to page is what the tree's handler and ShowPage follow, so they do not
    // depend on the stack and the tree having the same order.
    item->setData(0, Qt::UserRole, QVariant::fromValue<QWidget *>(scroll));
    return page;
}

// Looks a control up by option name, at all depths below the pages. The name must exist with a
// class that is or derives from T: the assertion is checked in debug builds only, and callers use
// the pointer without a test.
template <class T> T *TOptionsDlgEx::control(const char *name) const
{
    T *found = Pages->findChild<T *>(QLatin1String(name));
    Q_ASSERT(found);
    return found;
}

// Gives the page's object name, not its caption: "FileFilters" for the topic File Filters. An
// empty stack gives an empty string.
QString TOptionsDlgEx::CurrentPageName() const
{
    return Pages->currentWidget() ? Pages->currentWidget()->objectName() : QString();
}

// Finds the page by object name, ignoring case, and moves tree and stack together. An unknown name
// returns false and leaves the current page showing.
bool TOptionsDlgEx::ShowPage(const QString &pageName)
{
    for (QTreeWidgetItemIterator it(TopicTree); *it; ++it) {
        auto *page = (*it)->data(0, Qt::UserRole).value<QWidget *>();
        if (page && page->objectName().compare(pageName, Qt::CaseInsensitive) == 0) {
            TopicTree->setCurrentItem(*it);
            // Set directly as well, because the tree sends no change signal when the item is
            // already current.
            Pages->setCurrentWidget(page);
            return true;
        }
    }
    return false;
}

QStringList TOptionsDlgEx::TopicTexts() const
{
    QStringList texts;
    for (QTreeWidgetItemIterator it(TopicTree); *it; ++it)
        texts.append((*it)->text(0));
    return texts;
}

// Fills the dialog from the handler and does nothing without one. It runs before the dialog opens
// and again after RestoreAllDefaults, so it has to replace earlier contents completely.
void TOptionsDlgEx::SetInterfaceFromOptionList()
{
    if (!OptionHandler)
        return;
    {
        FFilling = true;
        // The extra keywords have no bound control; they live in this list until
        // SetOptionListFromInterface stores them.
        FKeywordList.clear();
        OptionHandler->FillListOption(QStringLiteral("AddedKeywords"), FKeywordList);
        for (QWidget *c : OptionBoundControls(this))
            SetControlFromOption(c, *OptionHandler);
        FFilling = false;
    }
    if (!OptionHandler->CurrentPageName.isEmpty())
        ShowPage(OptionHandler->CurrentPageName);
    // The samples come after the loop because they read several controls at once: a label needs
    // the editor font, a style and a colour.
    UpdateSyntaxSamples();
    UpdateDateTimeSamples();
    updateEnabling();
}

// Writes to the handler in memory, with no check of its own; the ways here run cleanFields and
// checkFormats first. Disabled controls are written too, so greyed-out settings keep their values.
void TOptionsDlgEx::SetOptionListFromInterface()
{
    if (!OptionHandler)
        return;
    for (QWidget *c : OptionBoundControls(this))
        SetOptionFromControl(c, *OptionHandler);
    OptionHandler->SetOption(QStringLiteral("AddedKeywords"), StringsToCommaText(FKeywordList));
    OptionHandler->CurrentPageName = CurrentPageName();
}

// Dependent controls follow their check box. The brace colour depends on its own box only, so it
// stays available when syntax highlighting is off.
void TOptionsDlgEx::updateEnabling()
{
    control<QCheckBox>("ScanOnOpen")->setEnabled(control<QCheckBox>("UseSpaces")->isChecked());
    control<TColorComboBox>("BraceFGColor")->setEnabled(control<QCheckBox>("BraceHighlighting")->isChecked());
    const bool syntax = control<QCheckBox>("UseSyntaxHighlighting")->isChecked();
    for (const char *name : {"KeyWordStyle", "CommentStyle", "StringStyle"})
        control<QComboBox>(name)->setEnabled(syntax);
    for (const char *name : {"SHKeyWordColor", "SHCommentColor", "SHStringColor", "DarkKeywordsColor",
                             "DarkCommentsColor", "DarkStringsColor"})
        control<TColorComboBox>(name)->setEnabled(syntax);
}

// Each sample combines three sources: face and size from the editor font, style from a list,
// colour from a colour box. The three style lists serve six labels, because a dark sample shares
// its style with the light one and differs in colour.
void TOptionsDlgEx::UpdateSyntaxSamples()
{
    const TFontDesc base = control<TRzFontButtonEdit>("EditorFont2")->SelectedFont();
    struct Sample
    {
        QLabel *label;
        const char *colour;
        const char *style;
    };
    const Sample samples[] = {
        {KeywordSample, "SHKeyWordColor", "KeyWordStyle"},  {CommentSample, "SHCommentColor", "CommentStyle"},
        {StringSample, "SHStringColor", "StringStyle"},     {DarkKeywordSample, "DarkKeywordsColor", "KeyWordStyle"},
        {DarkCommentSample, "DarkCommentsColor", "CommentStyle"}, {DarkStringSample, "DarkStringsColor", "StringStyle"},
    };
    for (const Sample &s : samples) {
        QComboBox *styleList = control<QComboBox>(s.style);
        // A stored style that matched no entry leaves the list at -1. The first entry, Normal, is
        // then selected and becomes the value that OK writes. Signals are blocked because
        // currentIndexChanged would call this method again from inside the loop.
        if (styleList->currentIndex() < 0) {
            const QSignalBlocker quiet(styleList);
            styleList->setCurrentIndex(0);
        }
        TFontDesc desc = base;
        // Overrides the style of the editor font, so a bold editor font does not make every sample
        // bold.
        desc.Style = StyleTextToFontStyle(styleList->currentText());
        QFont font = s.label->font();
        ApplyFontDesc(desc, font);
        s.label->setFont(InstalledFont(font, QFontDatabase::FixedFont));
        QPalette colours = s.label->palette();
        // System colours are resolved against the dialog's palette, not the label's, whose text
        // colour this method may have changed on an earlier run.
        const QColor text = TColorToQColor(control<TColorComboBox>(s.colour)->SelectedColor(), palette());
        if (text.isValid())
            colours.setColor(QPalette::WindowText, text);
        s.label->setPalette(colours);
    }
}

// Runs when a format field is left, on filling, on showing and before OK, but not on each
// keystroke, so a half-typed format is not reported as invalid.
void TOptionsDlgEx::UpdateDateTimeSamples()
{
    QString text;
    GridDateSample->setText(FormatDateSample(FDateFormatEdit->text(), text) ? text
                                                                            : QStringLiteral("Invalid date format"));
    GridTimeSample->setText(FormatTimeSample(FTimeFormatEdit->text(), text) ? text
                                                                            : QStringLiteral("Invalid time format"));
}

// The samples go through the same formatter as the fields, so the help shows what the program
// really produces. The heading spells the sample date out as plain text and has to be changed
// together with SampleDate().
QString TOptionsDlgEx::DateFormatHelp()
{
    QString samples;
    for (const QString &f : {QStringLiteral("mm/dd/yyyy"), QStringLiteral("dd/mm/yyyy"), QStringLiteral("dd-mmm-yyyy")}) {
        QString text;
        FormatDateSample(f, text);
        samples += QStringLiteral("  %1\t%2\n").arg(f, text);
    }
    return QStringLiteral("Use these format specifiers to make a complete date format string.\n"
                          "Leave the field blank to use the default from your control panel regional settings.\n\n"
                          "  d\tDay without a leading zero (1-31)\n"
                          "  dd\tDay with a leading zero (01-31)\n"
                          "  ddd\tShort day name (Sun-Sat)\n"
                          "  dddd\tFull day name (Sunday-Saturday)\n"
                          "  m\tMonth without a leading zero (1-12)\n"
                          "  mm\tMonth with a leading zero (01-12)\n"
                          "  mmm\tShort month name (Jan-Dec)\n"
                          "  mmmm\tFull month name (January-December)\n"
                          "  yy\tYear as two digits (00-99)\n"
                          "  yyyy\tYear as four digits (0000-9999)\n\n"
                          "Samples for 15 March 1967:\n")
           + samples.chopped(1);
}

// Minutes are written n, as m stands for the month in the date formats. The two samples show the
// same time on the 24-hour and the 12-hour clock.
QString TOptionsDlgEx::TimeFormatHelp()
{
    QString samples;
    for (const QString &f : {QStringLiteral("hh:nn:ss"), QStringLiteral("hh:nn am/pm")}) {
        QString text;
        FormatTimeSample(f, text);
        samples += QStringLiteral("  %1\t%2\n").arg(f, text);
    }
    return QStringLiteral("Use these format specifiers to make a complete time format string. \n"
                          "Leave the field blank to use the default from your control panel regional settings.\n\n"
                          "  h\tHour without a leading zero (0-23)\n"
                          "  hh\tHour with a leading zero (00-23)\n"
                          "  n\tMinute without a leading zero (0-59)\n"
                          "  nn\tMinute with a leading zero (00-59)\n"
                          "  s\tSecond without a leading zero (0-59)\n"
                          "  ss\tSecond with a leading zero (00-59)\n"
                          "  am/pm\t12-hour clock followed by am or pm\n"
                          "  a/p\t12-hour clock followed by a or p\n\n"
                          "The am/pm or a/p specifier may be written in any case (AM/PM, A/P)\n"
                          "and is shown in the case written.\n\n"
                          "Samples for 14:11:59:\n")
           + samples.chopped(1);
}

// Pressing the button again for the same field closes the help; pressing it for the other field
// replaces the text. Visibility is tested too, because FHelpShownFor keeps its value after the
// popup is hidden elsewhere.
void TOptionsDlgEx::ToggleFormatHelp(QLineEdit *edit)
{
    if (HelpPopupDlg->isVisible() && FHelpShownFor == edit) {
        HelpPopupDlg->hide();
    } else {
        HelpPopupDlg->SetText(edit == FDateFormatEdit ? DateFormatHelp() : TimeFormatHelp());
        HelpPopupDlg->move(edit->mapToGlobal(QPoint(0, edit->height())));
        HelpPopupDlg->raise();
        HelpPopupDlg->show();
        FHelpShownFor = edit;
    }
    // With the focus in the field, leaving it later reaches fieldLeft, which hides the help and
    // refreshes the samples.
    edit->setFocus();
}

void TOptionsDlgEx::chooseFolder(QLineEdit *edit)
{
    QString folder = edit->text();
    // The field is replaced only when the user confirms, and the new text is tidied at once
    // because a change made by code sends no focus event.
    if (SelectFolder(QStringLiteral("Select Directory"), edit->text(), folder, {}, this))
        edit->setText(CleanFolderField(folder));
    edit->setFocus();
}

// Tidies one field according to its name. Focus loss calls it through eventFilter, and cleanFields
// calls it directly; a field with no branch here, such as NullText, is left as typed.
void TOptionsDlgEx::fieldLeft(QLineEdit *edit)
{
    const QString name = edit->objectName();
    if (FFolderEdits.contains(edit))
        edit->setText(CleanFolderField(edit->text()));
    else if (name == u"FilterFileExtension" || name == u"WorkspaceExtension")
        edit->setText(CleanExtensionField(edit->text()));
    else if (name == u"FavoritesFilters")
        edit->setText(CleanFavoritesFiltersField(edit->text()));
    else if (name == u"TypingPopupDelay")
        edit->setText(CleanTypingPopupDelayField(edit->text()));
    else if (edit == FDateFormatEdit || edit == FTimeFormatEdit) {
        HelpPopupDlg->hide();
        UpdateDateTimeSamples();
    }
}

// Repeats the focus-loss work for the fields that fieldLeft rewrites, because the dialog can be
// confirmed while one of them still has the focus. A new branch there needs its name added here.
void TOptionsDlgEx::cleanFields()
{
    for (const char *name : {"AutoSaveDir", "DefaultSpoolDir", "DefaultScriptDir", "FavoritesRoot",
                             "FilterFileExtension", "WorkspaceExtension", "FavoritesFilters", "TypingPopupDelay"})
        fieldLeft(control<QLineEdit>(name));
    UpdateDateTimeSamples();
}

// Both formats are tested up front, but the first failure ends the loop, so the user sees one
// message at a time, the date first. A false result must keep the dialog open.
bool TOptionsDlgEx::checkFormats()
{
    QString text;
    const struct
    {
        QLineEdit *edit;
        bool ok;
        const char *message;
    } checks[] = {
        {FDateFormatEdit, FormatDateSample(FDateFormatEdit->text(), text), "Invalid date format"},
        {FTimeFormatEdit, FormatTimeSample(FTimeFormatEdit->text(), text), "Invalid time format"},
    };
    for (const auto &c : checks) {
        if (c.ok)
            continue;
        ShowMessageDialog(QLatin1String(c.message), mtInformation, mbOK, mbOK, this);
        // The page is brought up before the focus is set, so the user lands on a field that can be
        // seen.
        ShowPage(QStringLiteral("DataGrid"));
        c.edit->setFocus();
        return false;
    }
    return true;
}

// Returning before QDialog::accept leaves the dialog open. The options are not touched here:
// ShowOptionsDialog stores them once exec has reported Accepted.
void TOptionsDlgEx::accept()
{
    cleanFields();
    if (!checkFormats())
        return;
    HelpPopupDlg->hide();
    QDialog::accept();
}

// Esc and the window's close button also end up here through QDialog, so the help popup is hidden
// on these ways out too.
void TOptionsDlgEx::reject()
{
    HelpPopupDlg->hide();
    QDialog::reject();
}

// Unlike plain OK, this transfers the controls to the handler before closing, because saving works
// on the values the handler holds. A failed save leaves the dialog open.
void TOptionsDlgEx::SaveAsDefaults()
{
    cleanFields();
    if (!checkFormats())
        return;
    SetOptionListFromInterface();
    if (OptionHandler) {
        try {
            OptionHandler->SaveToStorage(false);
        } catch (const std::exception &e) {
            // The values stay in the dialog (and in memory): the user can
            // retry or confirm with plain OK.
            ShowMessageDialog(QString::fromUtf8(e.what()), mtError, mbOK, mbOK, this);
            return;
        }
    }
    HelpPopupDlg->hide();
    // Calls the base class directly: the dialog's own accept would tidy and check the fields a
    // second time.
    QDialog::accept();
}

// Edits the dialog's own copy of the list, and Cancel in the editor leaves that copy as it was.
// The option itself changes when SetOptionListFromInterface runs.
void TOptionsDlgEx::EditKeywords()
{
    TWordListEditorForm editor(this);
    editor.WordListLabel->setText(QStringLiteral("Keywords List (prefix with - to remove words.)"));
    editor.CommentLabel->hide();
    editor.SetWords(FKeywordList);
    CenterFormOnForm(&editor, this, true);
    if (editor.exec() == QDialog::Accepted)
        FKeywordList = editor.Words();
}

// Only the memo is refilled, with the default list joined one item a line; the option keeps its
// value until the controls are stored.
void TOptionsDlgEx::ResetBuilderMemo()
{
    if (!OptionHandler)
        return;
    QStringList items;
    OptionHandler->FillListOptionDefault(QStringLiteral("SQLBuilderMemo"), items);
    control<QPlainTextEdit>("SQLBuilderMemo")->setPlainText(items.join(u'\n'));
}

// These defaults are fixed here and not read from the handler, so the button works without one.
// The list, the filter number and the extension form one set, so change them together; the
// workspace extension is left alone.
void TOptionsDlgEx::RestoreFilterDefaults()
{
    control<QPlainTextEdit>("FileFilterList")
        ->setPlainText(QStringLiteral("SQL Files (*.sql)|*.sql\nText Files (*.txt)|*.txt\nAll Files (*.*)|*.*"));
    control<QSpinBox>("FilterDefaultSpinner")->setValue(1);
    control<QLineEdit>("FilterFileExtension")->setText(QStringLiteral("SQL"));
}

// Checks the filter memo as typed and, if it holds together, tries it in an open dialog whose
// answer is thrown away. No option or control changes.
void TOptionsDlgEx::TestFilters()
{
    // Trimming removes blank lines at the ends, which would otherwise add empty parts: "A|*.a"
    // followed by a line break would split into three parts instead of two.
    QStringList lines = control<QPlainTextEdit>("FileFilterList")->toPlainText().trimmed().split(u'\n');
    for (QString &line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    // Line breaks and bars are treated alike. "A|*.a" and "B|*.b" on two lines give four parts,
    // thus two pairs; a lone line "A" without a pattern gives an odd count. An empty memo yields
    // one empty part and is refused as well.
    const QStringList parts = lines.join(u'|').split(u'|');
    TFileDialogRequest request;
    bool broken = parts.size() % 2 != 0;
    for (qsizetype i = 0; !broken && i + 1 < parts.size(); i += 2) {
        if (parts[i].trimmed().isEmpty() || parts[i + 1].trimmed().isEmpty())
            broken = true;
        else
            request.FileTypes.append({parts[i], parts[i + 1]});
    }
    if (broken) {
        ShowMessageDialog(QStringLiteral("There is an error with the filter settings.  Please correct or click "
                                         "\"Restore Defaults\"."),
                          mtError, mbOK, mbOK, this);
        return;
    }
    request.Kind = TFileDialogKind::Open;
    request.FileTypeIndex = control<QSpinBox>("FilterDefaultSpinner")->value();
    request.DefaultExtension = control<QLineEdit>("FilterFileExtension")->text();
    request.Owner = this;
    TFileDialogResult result;
    std::unique_ptr<TFileDialogState> state;
    DialogService().FileDialog(request, result, state);
}

void TOptionsDlgEx::RestoreAllDefaults()
{
    if (!OptionHandler)
        return;
    if (ShowMessageDialog(QStringLiteral("Really reset all options to original settings?"), mtConfirmation,
                          mbYes | mbNo, mbNo, this)
        != mrYes)
        return;
    // A reset makes every option anew, unmodified; the options whose value
    // it changed are marked again, so that applying them after OK reaches
    // the window (recent lists, favourites, formats).
    QHash<QString, QString> before;
    // AddedKeywords has no bound control, so it has to be named here to be compared as well.
    QStringList names{QStringLiteral("AddedKeywords")};
    for (QWidget *c : OptionBoundControls(this))
        names.append(c->objectName());
    // The texts are taken before the reset, since they are needed afterwards to tell which options
    // it changed.
    for (const QString &name : std::as_const(names))
        before.insert(name, OptionHandler->GetOption(name));
    try {
        OptionHandler->ResetOptions();
    } catch (const std::exception &e) {
        ShowMessageDialog(QString::fromUtf8(e.what()), mtError, mbOK, mbOK, this);
    }
    // The loop and the refill also run after a failed reset, so the dialog shows what the handler
    // holds at that point. Setting an option to its own current text looks idle, but the call is
    // made to mark it: an option that went from "4" to "2" is set to "2" again.
    for (const QString &name : std::as_const(names)) {
        const QString now = OptionHandler->GetOption(name);
        if (now != before.value(name))
            OptionHandler->SetOption(name, now, true);
    }
    SetInterfaceFromOptionList();
}

// Sees the events of the controls that TPageBuilder registered. FocusOut is passed on after
// fieldLeft, because the field still has its own work to do when it loses the focus; a wheel event
// that went to the page is swallowed.
bool TOptionsDlgEx::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        if (auto *edit = qobject_cast<QLineEdit *>(watched))
            fieldLeft(edit);
    } else if (event->type() == QEvent::Wheel
               && (qobject_cast<QComboBox *>(watched) || qobject_cast<QSpinBox *>(watched))) {
        // The wheel scrolls the page, not the value under the mouse; a list
        // that is dropped down gets its wheel events itself.
        auto *combo = qobject_cast<QComboBox *>(watched);
        if (!(combo && combo->view()->isVisible())) {
            auto *scroll = qobject_cast<QScrollArea *>(Pages->currentWidget());
            if (scroll) {
                QScrollBar *bar = scroll->verticalScrollBar();
                // A positive delta means the wheel turned away from the user, which scrolls up,
                // hence the minus sign: with the bar at 200, a usual step of -120 moves it to 320.
                // setValue keeps the result within the bar's range.
                bar->setValue(bar->value() - static_cast<QWheelEvent *>(event)->angleDelta().y());
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TOptionsDlgEx::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    TopicTree->expandAll();
    MakeFullyVisible(this);
    UpdateDateTimeSamples();
}

// Runs the dialog modally and returns true when either OK button confirmed it; the handler then
// holds the new values in memory. Without a parent the main form serves as owner and as the place
// to centre on.
bool ShowOptionsDialog(TBaseOptionHandler &options, QWidget *parent)
{
    TOptionsDlgEx dialog(parent ? parent : MainForm());
    CenterFormOnForm(&dialog, parent ? parent : MainForm(), true);
    // The flags are cleared before the dialog opens, because RestoreAllDefaults can set new ones
    // while it runs, and those must survive until the options are applied.
    options.ClearAllModifiedFlags();
    dialog.OptionHandler = &options;
    dialog.SetInterfaceFromOptionList();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.SetOptionListFromInterface();
    return true;
}
