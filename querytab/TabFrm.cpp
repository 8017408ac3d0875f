/*
 * Builds one query tab and keeps its display in step with the options, the editor and the running
 * statement. The constructor makes the widgets first, then the helpers that work on them, and the
 * run cycle last, since it borrows several of those helpers; TabInitialize then applies the
 * options and prepares the grid. PullOptions applies options in layers: theme colours,
 * command-line colours, highlighting, read-only state, and then the tab icon that reflects that
 * state. The status setters show progress in the panes, and SetResultsPage decides whether the
 * visible results page may be switched.
 */
#include "querytab/TabFrm.h"

#include "app/DocMngr.h"
#include "core/app/CmdLineUtils.h"
#include "core/dialogs/Dialogs.h"
#include "core/gui/ColorAdapter.h"
#include "core/gui/FontAdapter.h"
#include "core/io/EncodingMngr.h"
#include "core/log/LogFile.h"
#include "core/options/AppOptionHandler.h"
#include "core/options/ValConvert.h"
#include "core/text/ConvertUtils.h"
#include "db/ZConnTypes.h"
#include "querytab/StatusPane.h"
#include "querytab/TabHighlight.h"
#include "querytab/TabInfoInterface.h"
#include "querytab/TabPopupWindows.h"
#include "querytab/TabRunHost.h"
#include "querytab/run/RunCycle.h"
#include "sql/ScriptParser.h"
#include "sql/editor/EditorControl.h"
#include "sql/editor/SynEditHelper.h"
#include "sql/editor/ThemeUtils.h"
#include "sql/vars/VarMgr.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// These names are the pages' object names too: SetResultsPage finds a page by them and
// CurrentResultsPage returns them.
const QString kShowPage = QStringLiteral("ShowPage");
const QString kTextPage = QStringLiteral("TextPage");
const QString kLogPage = QStringLiteral("LogPage");

// May be null, so each helper below checks it before use.
TBaseOptionHandler *options() { return GetAppOptionHandler(); }

bool boolOption(const char *Name, bool Default)
{
    const TBaseOptionHandler *h = options();
    return h && h->Exists(QLatin1String(Name)) ? h->GetBooleanOption(QLatin1String(Name)) : Default;
}

// Unlike its neighbours it does not ask Exists: the default goes to the handler, and is returned
// here when there is no handler.
int intOption(const char *Name, int Default)
{
    const TBaseOptionHandler *h = options();
    return h ? h->GetIntegerOption(QLatin1String(Name), Default) : Default;
}

QString textOption(const char *Name, const QString &Default = QString())
{
    const TBaseOptionHandler *h = options();
    return h && h->Exists(QLatin1String(Name)) ? h->GetOption(QLatin1String(Name)) : Default;
}

// An option font; a face the system lacks falls back to the platform's fixed
// or general font, as the stored defaults name Windows faces.
QFont fontOption(const char *Name, const QFont &Current, QFontDatabase::SystemFont Fallback)
{
    QFont font = Current;
    const TBaseOptionHandler *h = options();
    // Without a stored option the current font comes back unchanged, with no check that its face
    // is installed.
    if (!h || !h->Exists(QLatin1String(Name)))
        return font;
    TFontDesc desc = FontDescFromQFont(Current);
    h->SetFontFromOption(QLatin1String(Name), desc);
    ApplyFontDesc(desc, font);
    return InstalledFont(font, Fallback);
}

}  // namespace

// The order of construction matters: the run cycle takes references to the run host, VarManager,
// ScriptParser and SProcInfo, so those are made before it, and the grid manager needs the widgets
// of createWidgets.
TTabForm::TTabForm(ITabInfoInterface *TabInfo, QWidget *Parent) : QWidget(Parent), TabInfoInterface(TabInfo)
{
    Popups = ProgramTabPopups();
    // The cast keeps the low 32 bits of the clock, so the count wraps about every 49.7 days; spans
    // have to be taken with that in mind, as UpdateTimer does through TickCountDiff.
    TickSource = [] { return quint32(QDateTime::currentMSecsSinceEpoch()); };
    FileInfo = std::make_unique<TFileInfo>();
    createWidgets();

    VarManager = std::make_unique<TVarManager>();
    createGridManager();
    ScriptParser = std::make_unique<TScriptParser>();
    ExportLastEncoding = TEncoding::ANSI();

    ResultsNotebook->setCurrentWidget(ShowPage);
    // A hidden clock also switches UpdateTimer off, so the pane has to be shown before the running
    // time moves.
    RunningStatus->setVisible(false);
    if (TabInfoInterface) {
        const QList<QIcon> icons = TabInfoInterface->GetImageList(16);
        if (!icons.isEmpty())
            ShowGridViewToolButton->setIcon(icons.value(0));
    }
    AssignSQLHighlighter(*ScriptText);
    // Theme colours before the options: the "-b" and "-f" colours that
    // PullOptions applies win over them.
    ApplyEditorStyleColors(*ScriptText);
    RegisterWordIndicatorSpec(*ScriptText);
    SProcInfo = std::make_unique<TSProcInfo>();
    FRunHost = std::make_unique<TTabRunHost>(*this);
    RunCycle = std::make_unique<TRunCycle>(*this, *FRunHost, *FRunHost, *VarManager, *ScriptParser, *SProcInfo);
    // Goes through tickNow instead of copying TickSource, so a source replaced later on the form
    // reaches the run cycle as well.
    RunCycle->TickSource = [this] { return tickNow(); };

    ScriptText->installEventFilter(this);
    connect(ScriptText, &TEditorControl::StatusChanged, this, &TTabForm::onEditorStatusChanged);
    connect(ScriptText, &QsciScintilla::modificationChanged, this, &TTabForm::onEditorModificationChanged);
    FLastModified = ScriptText->Modified();
    FLastReadOnly = ScriptText->ReadOnly();
}

// The run cycle is reset by hand because it holds a reference to FRunHost, which is declared after
// it and would otherwise be destroyed first. The widgets are still alive throughout this body;
// QWidget's destructor deletes them afterwards.
TTabForm::~TTabForm()
{
    // Pending popup requests die with their timers (children of this form);
    // forgetting them first keeps a late timeout from reaching a half-destroyed form.
    FPopupRequests.clear();
    // A statement still running is stopped; its result is freed when it comes.
    RunCycle.reset();
    // The children outlive this part of the object: nothing they emit while
    // they are destroyed may reach it.
    ScriptText->removeEventFilter(this);
    disconnect(ScriptText, nullptr, this, nullptr);
    releaseGridManager();
}

// Stacks the splitter (editor above, results below) over the status bar. Widgets made here without
// a parent get one when a layout takes them in, so the form's widget tree owns them all in the
// end.
void TTabForm::createWidgets()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    TabSplitter = new QSplitter(Qt::Vertical, this);
    TabSplitter->setObjectName(QStringLiteral("TabSplitter"));
    ScriptText = new TEditorControl(TabSplitter);
    ScriptText->setObjectName(QStringLiteral("ScriptText"));
    TabSplitter->addWidget(ScriptText);

    ResultsNotebook = new QStackedWidget(TabSplitter);
    ResultsNotebook->setObjectName(QStringLiteral("ResultsNotebook"));

    QWidget *grid = createResultsGrid();
    EditModeToolbar = new QToolBar;
    EditModeToolbar->setObjectName(QStringLiteral("EditModeToolbar"));
    EditModeToolbar->setVisible(false);
    // The grid page has no title, but its edit toolbar still gives it a header row; the toolbar
    // stays hidden until the grid is edited.
    ShowPage = createResultsPage(kShowPage, QString(), grid, EditModeToolbar);

    TextPageMemo = new QPlainTextEdit;
    TextPageMemo->setObjectName(QStringLiteral("TextPageMemo"));
    TextPageMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    SpoolToTextViewCheckBox = new QCheckBox(QStringLiteral("Spool data to text view"));
    SpoolToTextViewCheckBox->setToolTip(
        QStringLiteral("When checked query data will spool to the text window as if it were a spool file."));
    TextPage = createResultsPage(kTextPage, QStringLiteral("  Text View"), TextPageMemo, SpoolToTextViewCheckBox);

    LogMemo = new QPlainTextEdit;
    LogMemo->setObjectName(QStringLiteral("LogMemo"));
    LogMemo->setReadOnly(true);
    LogMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    // A read-only view that grows by a line a statement: no undo history.
    LogMemo->setUndoRedoEnabled(false);
    // The form watches the log as well as the editor, so its eventFilter has to tell the two apart
    // by the watched object.
    LogMemo->installEventFilter(this);
    LogPage = createResultsPage(kLogPage, QStringLiteral("  Log View"), LogMemo, nullptr);
    TabSplitter->addWidget(ResultsNotebook);
    layout->addWidget(TabSplitter, 1);

    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);
    // The object name is set on each pane so that it can be found by name; the status bar is its
    // parent and frees it.
    auto pane = [this](const char *Name) {
        auto *p = new TStatusPane(StatusBar);
        p->setObjectName(QLatin1String(Name));
        return p;
    };
    ScriptTimePanel = pane("ScriptTimePanel");
    ScriptRecordsAffectedPanel = pane("ScriptRecordsAffectedPanel");
    ScriptMessagePanel = pane("ScriptMessagePanel");
    RunningStatus = pane("RunningStatus");
    RunningStatus->setText(QStringLiteral("00:00:00"));
    ScriptStatusPanel = pane("ScriptStatusPanel");
    CaretPosPanel = pane("CaretPosPanel");

    ShowGridViewToolButton = new QToolButton(StatusBar);
    ShowGridViewToolButton->setObjectName(QStringLiteral("ShowGridViewToolButton"));
    ShowGridViewToolButton->setToolTip(QStringLiteral("Changes View"));
    ShowGridViewToolButton->setPopupMode(QToolButton::InstantPopup);
    ResultsPageMenu = new QMenu(this);
    // The menu entries pass Force, because an explicit choice must be able to leave the log view
    // or a text view that is taking spooled data.
    ResultsPageMenu->addAction(QStringLiteral("Show DataGrid"), this, [this] { SetResultsPage(kShowPage, true); });
    ResultsPageMenu->addAction(QStringLiteral("Show Text View"), this, [this] { SetResultsPage(kTextPage, true); });
    ResultsPageMenu->addAction(QStringLiteral("Show Log View"), this, [this] { SetResultsPage(kLogPage, true); });
    ShowGridViewToolButton->setMenu(ResultsPageMenu);

    StatusBar->addWidget(ShowGridViewToolButton);
    StatusBar->addWidget(ScriptTimePanel);
    StatusBar->addWidget(ScriptRecordsAffectedPanel);
    // The stretch of 1 gives the message pane the spare width, so long messages get the room the
    // fitted panes leave.
    StatusBar->addWidget(ScriptMessagePanel, 1);
    // Permanent widgets sit at the right end, and a temporary message of the status bar does not
    // cover them.
    StatusBar->addPermanentWidget(RunningStatus);
    StatusBar->addPermanentWidget(ScriptStatusPanel);
    StatusBar->addPermanentWidget(CaretPosPanel);
    layout->addWidget(StatusBar);

    connect(ScriptRecordsAffectedPanel, &TStatusPane::clicked, this, &TTabForm::ScriptRecordsAffectedPanelClick);
    connect(RunningStatus, &TStatusPane::clicked, this, &TTabForm::RunningStatusClick);
    connect(ScriptStatusPanel, &TStatusPane::clicked, this, &TTabForm::UpdateScriptStatusPanel);
}

// Wraps Content in a page and adds the page to ResultsNotebook. The header row exists only when
// there is a title or an extra widget, with the title at the left and the extra pushed to the
// right by the stretch. The layouts make Content and Extra children of the page, so the caller
// must not delete them.
QWidget *TTabForm::createResultsPage(const QString &Name, const QString &Title, QWidget *Content, QWidget *Extra)
{
    auto *page = new QWidget;
    page->setObjectName(Name);
    auto *box = new QVBoxLayout(page);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    if (!Title.isEmpty() || Extra) {
        auto *bar = new QHBoxLayout;
        if (!Title.isEmpty())
            bar->addWidget(new QLabel(Title, page));
        bar->addStretch(1);
        if (Extra)
            bar->addWidget(Extra);
        box->addLayout(bar);
    }
    box->addWidget(Content, 1);
    ResultsNotebook->addWidget(page);
    return page;
}

void TTabForm::TabInitialize()
{
    // Options go in before the grid is set up, so that the grid starts out with its font and
    // settings in place.
    PullOptions(true);
    initializeGrid();
    UpdateCaretPosPanel();
}

// ---------------------------------------------------------------- options

void TTabForm::PullOptions(bool FirstTime)
{
    // Called at start-up and again whenever options change, so each step must bear being repeated.
    // What must happen once, the editor's base set-up and the splitter position, depends on
    // FirstTime; a later call leaves the splitter where the user put it.
    applyEditorOptions(FirstTime);
    applyGridOptions();
    FetchSize = boolOption("IncrementalFetch", false) ? 100 : 0;
    ScriptScanForVarsFlag = boolOption("ScanForVarsDefault", true);
    ScriptPromptForBindVars = boolOption("PromptForBindVars", false);
    if (FirstTime) {
        // A percentage outside 0 to 100 is clamped. With a height of 600 and 35 percent the editor
        // gets 210 and the results 390.
        const int percent = qBound(0, intOption("EditorPercent", 35), 100);
        // The splitter may have no useful height before the form is laid out. At least 100 is
        // assumed then, and as QSplitter scales the sizes to the real height, the proportion
        // survives.
        const int total = qMax(100, TabSplitter->height());
        const int top = total * percent / 100;
        TabSplitter->setSizes({top, total - top});
    } else {
        // Options applied again, as after a theme change: the editor takes
        // the palette's colours; the command line's still win.
        ApplyEditorStyleColors(*ScriptText);
        RegisterWordIndicatorSpec(*ScriptText);
    }
    // Has to follow ApplyEditorStyleColors, which would otherwise overwrite the colours given on
    // the command line.
    applyCommandLineColors();
    SetSyntaxHighlighting();
    // The read-only state is settled before the icon is chosen, since UpdateTabIcon reads it from
    // the editor.
    applyReadOnlyHandling();
    UpdateTabIcon();
}

void TTabForm::applyEditorOptions(bool FirstTime)
{
    TEditorControl &e = *ScriptText;
    if (FirstTime)
        SetupScriptEditor(e);
    ApplySelectionOpacity(e);

    // Starts from the editor's present flags, so that flags no option covers keep their setting.
    TSynEditorOptions opts = e.Options();
    TSynEditorScrollOptions scroll = e.ScrollOptions();
    if (boolOption("AllowCursorPastEOL", false)) {
        scroll |= eoScrollPastEol;
    } else {
        // When the caret may not go past the line end, eoKeepCaretX is added so that moving
        // through a short line does not lose the column.
        scroll &= ~TSynEditorScrollOptions(eoScrollPastEol);
        opts |= eoKeepCaretX;
    }
    opts.setFlag(eoAutoIndent, boolOption("AutoIndent", true));
    opts.setFlag(eoTabsToSpaces, boolOption("UseSpaces", true));
    // One option drives both keys, so Home and End cannot differ in behaviour.
    const bool enhancedHome = boolOption("EnhancedHomeKey", false);
    opts.setFlag(eoEnhanceHomeKey, enhancedHome);
    opts.setFlag(eoEnhanceEndKey, enhancedHome);
    opts.setFlag(eoDragDropEditing, boolOption("AllowTextDragging", false));
    e.SetOptions(opts);
    e.SetScrollOptions(scroll);
    // A stored size of 0 or less becomes 1, as a tab must have some width.
    e.SetTabWidth(qMax(1, intOption("TabSize", 2)));

    const bool lineNumbers = boolOption("ShowLineNumbers", false);
    SetEditorGutter(e, boolOption("ShowBookmarks", false), lineNumbers, boolOption("ShowChangeTracker", false));
    e.setIndentationGuides(boolOption("ShowIndentGuides", false));
    const bool special = boolOption("ShowSpecialChars", false);
    e.setWhitespaceVisibility(special ? QsciScintilla::WsVisible : QsciScintilla::WsInvisible);
    e.setEolVisibility(special);

    // The editor, the log and the text view share one font option. Each starts from its own
    // current font, which is what it keeps when the option is missing.
    e.SetEditorFont(fontOption("EditorFont2", e.EditorFont(), QFontDatabase::FixedFont));
    // The log takes a line a statement, each laid out as it comes: text that
    // needs no shaping to be legible is not shaped.
    QFont log = fontOption("EditorFont2", LogMemo->font(), QFontDatabase::FixedFont);
    log.setStyleStrategy(QFont::StyleStrategy(log.styleStrategy() | QFont::PreferNoShaping));
    LogMemo->setFont(log);
    applyGridFont(fontOption("SpreadFont2", font(), QFontDatabase::GeneralFont));
    // The text view lines up columns by blanks: always a fixed-pitch face.
    QFont text = fontOption("EditorFont2", TextPageMemo->font(), QFontDatabase::FixedFont);
    text.setFamily(InstalledFamily(QStringLiteral("Courier New"), QFontDatabase::FixedFont));
    TextPageMemo->setFont(text);
}

// Both colours start as the editor's current ones because SetEditorColors takes a pair: with "-b"
// alone, the present font colour is handed back along with the new background. Without either
// switch the editor is not touched and the theme's colours stay.
void TTabForm::applyCommandLineColors()
{
    const TOLCLManager &cl = CLManager();
    auto colorOf = [&cl](const char *Switch, QColor &Out) {
        if (!cl.CLParamExists(QLatin1String(Switch)))
            return false;
        // Text that is no colour counts as a missing switch.
        TColor value;
        if (!TryStringToColor(cl.CLParamValue(QLatin1String(Switch)), value))
            return false;
        Out = TColorToQColor(value, QGuiApplication::palette());
        return Out.isValid();
    };
    QColor background = ScriptText->EditorColor();
    QColor foreground = ScriptText->FontColor();
    const bool b = colorOf("b", background);
    const bool f = colorOf("f", foreground);
    if (b || f)
        ScriptText->SetEditorColors(background, foreground);
}

void TTabForm::applyReadOnlyHandling()
{
    // "1" makes the editor follow the file's read-only flag and "0" makes it writable. Any other
    // value, the default "2" included, leaves the editor's state as it is.
    const QString handling = textOption("ReadOnlyFileHandling", QStringLiteral("2"));
    if (handling == u"1")
        ScriptText->SetReadOnly(FileInfo->FileReadOnly());
    else if (handling == u"0")
        ScriptText->SetReadOnly(false);
}

void TTabForm::SetSyntaxHighlighting()
{
    // With highlighting off the colour and style options are not read, and the switched-off
    // settings still go to the editor so that earlier highlighting is replaced.
    TTabHighlightSettings s;
    s.Enabled = boolOption("UseSyntaxHighlighting", true);
    if (s.Enabled) {
        const bool dark = isDarkTheme();
        const TBaseOptionHandler *h = options();
        auto color = [h](const char *Name, TColor Default) {
            return h && h->Exists(QLatin1String(Name)) ? h->GetColorOption(QLatin1String(Name)) : Default;
        };
        auto style = [h](const char *Name, unsigned Default) {
            return h && h->Exists(QLatin1String(Name)) ? unsigned(h->GetFontStyleOption(QLatin1String(Name)))
                                                       : Default;
        };
        // Dark and light themes have separate colour options, so a change made for one does not
        // affect the other; the font styles below are shared by both.
        s.KeywordColor = dark ? color("DarkKeywordsColor", TColor(0xF0CAA6)) : color("SHKeyWordColor", clMaroon);
        s.CommentColor = dark ? color("DarkCommentsColor", TColor(0xC0DCC0)) : color("SHCommentColor", clGreen);
        s.StringColor = dark ? color("DarkStringsColor", TColor(0xF0FBFF)) : color("SHStringColor", clBlue);
        s.KeywordStyle = style("KeywordStyle", 1);
        s.CommentStyle = style("CommentStyle", 2);
        s.StringStyle = style("StringStyle", 0);
        const QColor brace = TColorToQColor(color("BraceFGColor", TColor(0xFF00FF)), QGuiApplication::palette());
        // An invalid stored colour keeps the brace colour used before, at first the magenta set in
        // the class.
        if (brace.isValid())
            BraceFGColor = brace;
        UseOlBraceHighlighting = boolOption("BraceHighlighting", true);
    }
    ApplyTabHighlighting(*ScriptText, s);
    // Runs with highlighting off too, and then uses the last brace colour.
    ScriptText->SetIndicatorColor(eiMatchedBracket, BraceFGColor, 255);
}

bool TTabForm::isDarkTheme() const { return GetSynEditStyleKind(ScriptText) == 2; }

// An empty TickSource gives 0 instead of the exception that calling an empty std::function raises.
quint32 TTabForm::tickNow() const { return TickSource ? TickSource() : 0; }

// ---------------------------------------------------------------- state

bool TTabForm::isDirty() const { return ScriptText->Modified(); }


// Climbs two levels from the form and gives null, with -1 in Index, when the form has no parent or
// is no page of a tab widget. Callers read that as "on no tab".
static QTabWidget *holdingTabWidget(const QWidget *Form, int *Index)
{
    // A QTabWidget keeps its pages in a stacked widget of its own.
    QWidget *stack = Form->parentWidget();
    auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
    // The parent chain alone is no proof of being a page, so the tab widget is asked for the index
    // too.
    const int index = tabs ? tabs->indexOf(const_cast<QWidget *>(Form)) : -1;
    if (Index)
        *Index = index;
    return index >= 0 ? tabs : nullptr;
}

QString TTabForm::GetTabCaption() const
{
    int index = -1;
    QTabWidget *tabs = holdingTabWidget(this, &index);
    return tabs ? tabs->tabText(index) : QString();
}

// False for a form on no tab, so such a form does not count as active.
bool TTabForm::IsActiveTab() const
{
    int index = -1;
    QTabWidget *tabs = holdingTabWidget(this, &index);
    return tabs && tabs->currentIndex() == index;
}

// ---------------------------------------------------------------- status panes

void TTabForm::SetStatusBarMessageText(const QString &Value, bool Logit, bool PaintNow)
{
    // The suffix is added to a copy for the pane alone; the log below gets the bare message.
    QString text = Value;
    if (ScriptIgnoreErrorsFlag || ScriptIgnoreErrorsTempFlag)
        text += QStringLiteral(" Ignoring Errors.");
    ScriptMessagePanel->setText(text);
    if (PaintNow)
        ScriptMessagePanel->repaint();
    if (Logit)
        AddLogLine(Value);
}

void TTabForm::SpreadStatusMessage(const QString &Message)
{
    // The prefix has ten characters and nine are cut, so its blank stays: "EditMode: Insert" shows
    // as " Insert". These messages stay out of the log, while others are written to it.
    if (Message.startsWith(QStringLiteral("EditMode: ")))
        SetStatusBarMessageText(Message.mid(9), false);
    else
        SetStatusBarMessageText(Message, true);
}

void TTabForm::SetStatusbarAffectedText(const QString &Value, bool Limited, bool PaintNow)
{
    // A script of many statements writes the same text again and again.
    const QColor color = Limited ? QColor(Qt::red) : QGuiApplication::palette().color(QPalette::WindowText);
    QPalette palette = ScriptRecordsAffectedPanel->palette();
    // Colour and text are both compared, since the same text can turn red when a limit takes
    // effect. An unchanged pane is left alone, without even the repaint PaintNow asks for.
    if (palette.color(QPalette::WindowText) == color && ScriptRecordsAffectedPanel->text() == Value)
        return;
    palette.setColor(QPalette::WindowText, color);
    ScriptRecordsAffectedPanel->setPalette(palette);
    ScriptRecordsAffectedPanel->setText(Value);
    if (PaintNow)
        ScriptRecordsAffectedPanel->repaint();
    // An emptied pane keeps its last width, so the panes beside it do not jump between one result
    // and the next.
    if (!Value.isEmpty())
        ScriptRecordsAffectedPanel->FitToCaption();
}

void TTabForm::SetStatusbarTimeText(const QString &Value, bool PaintNow)
{
    // The same shortcut as for the affected rows: repeated times cost no repaint or measuring.
    if (ScriptTimePanel->text() == Value)
        return;
    ScriptTimePanel->setText(Value);
    if (PaintNow)
        ScriptTimePanel->repaint();
    if (!Value.isEmpty())
        ScriptTimePanel->FitToCaption();
}

void TTabForm::UpdateCaretPosPanel()
{
    const TBufferCoord caret = ScriptText->CaretXY();
    if (ScriptText->SelAvail()) {
        const int length = int(ScriptText->SelText().size());
        CaretPosPanel->setText(QStringLiteral("%1 : %2 : %3").arg(caret.Line).arg(caret.Char).arg(length));
        CaretPosPanel->setToolTip(
            QStringLiteral("Line: %1, Col: %2 Selected Length: %3").arg(caret.Line).arg(caret.Char).arg(length));
    } else {
        CaretPosPanel->setText(QStringLiteral("%1 : %2").arg(caret.Line).arg(caret.Char));
        CaretPosPanel->setToolTip(QStringLiteral("Line: %1, Col: %2").arg(caret.Line).arg(caret.Char));
    }
    CaretPosPanel->FitToCaption();
}

void TTabForm::UpdateScriptStatusPanel()
{
    const QString encoding = EncodingToName(FileInfo->Encoding());
    QString caption = encoding + u' ';
    // Unsaved changes outrank the read-only mark. The mark comes from the file, not from the
    // editor's own read-only state, which is what UpdateTabIcon looks at, so pane and icon can
    // differ.
    if (ScriptText->Modified())
        caption += QStringLiteral("Modified");
    else if (FileInfo->FileReadOnly())
        caption += QStringLiteral("ReadOnly");
    const QString lineBreak = ScriptText->LineBreak();
    // Stays "None" for a line break that is none of the three below.
    QString style = QStringLiteral("None ");
    if (lineBreak == u"\r\n")
        style = QStringLiteral("CRLF ");
    else if (lineBreak == u"\n")
        style = QStringLiteral("LF ");
    else if (lineBreak == u"\r")
        style = QStringLiteral("CR ");
    ScriptStatusPanel->setText(caption);
    ScriptStatusPanel->setToolTip(encoding + QStringLiteral(" \r\n") + style + u'|');
    // The minimum of 50 pixels keeps the pane easy to click, as a click refreshes it.
    ScriptStatusPanel->FitToCaption(50);
}

void TTabForm::UpdateTabIcon()
{
    int index = -1;
    QTabWidget *tabs = holdingTabWidget(this, &index);
    // On no tab there is nothing to draw, and FTabImageIndex keeps its earlier value.
    if (!tabs)
        return;
    // The first state that applies wins: busy, then read-only, then modified. A busy tab with
    // unsaved text therefore shows the busy image, and with ShowTabIcons off no image is chosen at
    // all.
    int image = tabImageNone;
    if (boolOption("ShowTabIcons", true)) {
        if (BusyFlag)
            image = isDarkTheme() ? tabImageBusyDark : tabImageBusy;
        else if (ScriptText->ReadOnly())
            image = isDarkTheme() ? tabImageReadOnlyDark : tabImageReadOnly;
        else if (ScriptText->Modified())
            image = tabImageModified;
    }
    FTabImageIndex = image;
    const QList<QIcon> icons = TabInfoInterface ? TabInfoInterface->GetImageList(16) : QList<QIcon>();
    // An index beyond the list, as when there is no TabInfo, gives a null icon from value()
    // instead of failing, and tabImageNone removes the icon.
    tabs->setTabIcon(index, image >= 0 ? icons.value(image) : QIcon());
    tabs->update();
}

QString TTabForm::FormatRunningTime(quint32 Milliseconds)
{
    // Part seconds are cut, not rounded: 3725999 ms is 3725 s, which gives 1 hour, 62 % 60 = 2
    // minutes and 5 seconds, "01:02:05". The width of 2 is a minimum, so 100 hours take three
    // digits.
    const quint32 seconds = Milliseconds / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void TTabForm::UpdateTimer()
{
    // isHidden is true when the pane itself was hidden, not when the whole tab is in the
    // background, so the clock of a run in another tab keeps counting.
    if (RunningStatus->isHidden())
        return;
    RunningStatus->setText(FormatRunningTime(TickCountDiff(ScriptStartTickCount, tickNow())));
    RunningStatus->setToolTip(QStringLiteral("Hours : Minutes : Seconds"));
}

void TTabForm::RunningStatusClick()
{
    // A click on the clock only explains how to cancel; the run goes on.
    ShowMessageDialog(QStringLiteral("Please click the Stop button on the toolbar to cancel a running query."),
                      mtInformation, mbOK, mbOK, this);
}

void TTabForm::ScriptRecordsAffectedPanelClick()
{
    // A limit below -1 means the tab has none of its own, so the program's option is shown. OK
    // without a change then stores that number as the tab's own limit, and later changes of the
    // option no longer show here.
    const int shown = QuerySelectLimit < -1 ? intOption("QuerySelectLimit", -1) : QuerySelectLimit;
    QString value = QString::number(shown);
    if (!ShowInputQuery(QStringLiteral("Limit Resultset Size"),
                        QStringLiteral("Enter the recordset size limit for this tab (-1 for unlimited):"), value))
        return;
    int limit = 0;
    // Blanks around the number are accepted; text that is no number leaves the old limit in place.
    if (!ValStrToInt(value.trimmed(), limit)) {
        ShowMessageDialog(QStringLiteral("Must be a number, record limit not changed."), mtInformation, mbOK, mbOK, this);
        return;
    }
    QuerySelectLimit = limit;
}

// ---------------------------------------------------------------- results pages

QString TTabForm::CurrentResultsPage() const
{
    const QWidget *page = ResultsNotebook->currentWidget();
    // An empty result matches none of the page names, so ToggleBottomPaneView then does nothing.
    return page ? page->objectName() : QString();
}

void TTabForm::SetResultsPage(const QString &PageName, bool Force)
{
    // Pages are direct children of the stack, so the search cannot hit a widget inside a page. An
    // unknown name is ignored.
    QWidget *target = ResultsNotebook->findChild<QWidget *>(PageName, Qt::FindDirectChildrenOnly);
    if (!target)
        return;
    const QString current = CurrentResultsPage();
    // Without Force the user's choice of view is respected: the log stays in front, and so does
    // the text view while data is spooled to it. A text view without spooling gives way.
    if (!Force) {
        if (current == kLogPage)
            return;
        if (current == kTextPage && SpoolToTextViewCheckBox->isChecked())
            return;
    }
    ResultsNotebook->setCurrentWidget(target);
}

void TTabForm::ToggleBottomPaneView()
{
    // Goes round from grid to text to log and back to the grid. Force is needed because
    // SetResultsPage would otherwise refuse to leave the log.
    const QString current = CurrentResultsPage();
    if (current == kShowPage)
        SetResultsPage(kTextPage, true);
    else if (current == kTextPage)
        SetResultsPage(kLogPage, true);
    else if (current == kLogPage)
        SetResultsPage(kShowPage, true);
}

int TTabForm::AutoSizeOptionValue(const QString &Option)
{
    // Empty text starts as false, so it passes the number branch and ends at the default of 2.
    bool digits = !Option.isEmpty();
    // isDigit also accepts digits of other scripts; the limit of 128 leaves 0 to 9. One other
    // character is enough to fail, so "-1" is no number here and gives 2, while "3" gives 3.
    for (QChar c : Option)
        digits = digits && c.isDigit() && c.unicode() < 128;
    if (digits)
        return ValStrToIntDef(Option, 2);
    if (Option == u"No Autosize")
        return 0;
    if (Option == u"Autosize Data")
        return 1;
    if (Option == u"Autosize Data and Titles")
        return 2;
    if (Option == u"Autosize Titles Only")
        return 3;
    return 2;
}

