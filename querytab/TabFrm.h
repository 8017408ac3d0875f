#pragma once

#include "export/ExportOptions.h"
#include "querytab/TabPopups.h"
#include "querytab/run/RunState.h"
#include "querytab/script/ScriptRunTypes.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QStackedWidget;
class QStatusBar;
class QToolBar;
class QToolButton;
class TDataGrid;
class TEditorControl;
class TEncoding;
class TExportOptions;
class TFileInfo;
class TGridMgr;
class TGridRangeInfo;
class TGridStrings;
class TLogFile;
class TScriptParser;
class TSProcInfo;
class TSQLFormatterOptions;
class TPicViewForm;
class TStatusPane;
class TTextEditorForm;
class TTextViewForm;
class TVarManager;
class TZAbstractRODataset;
class ITabInfoInterface;
class IRunForms;
class TRunCycle;
class TTabRunHost;

// Image indexes of the main window's image list that a tab shows on its page.
enum TTabImageIndex {
    tabImageNone = -1,
    tabImageModified = 2,
    tabImageReadOnly = 4,
    tabImageReadOnlyDark = 5,
    tabImageBusy = 8,
    tabImageBusyDark = 9,
};

// One query tab page: the SQL editor above, the results (grid, text view,
// log view) below, the status panes at the bottom. The main window makes one
// per tab page (usually the page widget of a QTabWidget), hands it the tab
// information interface and calls TabInitialize.
//
// Options come from the program's option handler (GetAppOptionHandler());
// without one the tab keeps its built-in defaults. Every message and prompt
// goes through the dialog service.
//
// Ownership: the form owns its widgets, GridManager, VarManager, FileInfo,
// the script parser and the pending popup requests. TabInfo and Popups are
// borrowed and must outlive the form (null: not asked). Popups starts as the
// program's shared popup windows (ProgramTabPopups).
//
// Saving: SaveFile and SaveFileAs return 1 (saved, or nothing to do) or 2
// (cancelled). Write errors raise (EFCreateError, EWriteError) with the old
// file left as it was and the editor still modified.
//
// The run cycle (TRunCycle) runs the editor's statements; the run state it
// keeps is the TTabRunState part of the form.
//
// Threads: UI thread only.
class TTabForm : public QWidget, public TTabRunState
{
    Q_OBJECT

public:
    explicit TTabForm(ITabInfoInterface *TabInfo, QWidget *Parent = nullptr);
    ~TTabForm() override;

    // PullOptions(true), the grid to empty mode and autosized, the caret pane.
    void TabInitialize();
    // Applies the options to editor and grid; FirstTime also sets up the
    // editor's base configuration, the splitter and the "-b"/"-f" colours.
    void PullOptions(bool FirstTime);
    void SetSyntaxHighlighting();

    // ---- State
    bool isDirty() const;
    bool isEditingData() const;
    bool isGridInEditMode() const;
    bool isBusy() const { return BusyFlag; }
    // The text of the tab holding the form; empty when it is on no tab page.
    QString GetTabCaption() const;
    bool IsActiveTab() const;

    // ---- Status panes
    // Each text is painted at once, for work that holds the event loop
    // after it; without PaintNow the pane waits for the next paint.
    void SetStatusBarMessageText(const QString &Value, bool Logit, bool PaintNow = true);
    void SetStatusbarAffectedText(const QString &Value, bool Limited, bool PaintNow = true);
    void SetStatusbarTimeText(const QString &Value, bool PaintNow = true);
    // The grid manager's status messages: "EditMode: x" shows " x" unlogged.
    void SpreadStatusMessage(const QString &Message);
    void UpdateCaretPosPanel();
    void UpdateScriptStatusPanel();
    void UpdateTabIcon();
    // The running clock from ScriptStartTickCount to now (TickSource).
    void UpdateTimer();
    // The record-limit prompt of the rows pane.
    void ScriptRecordsAffectedPanelClick();
    void RunningStatusClick();
    // The image index UpdateTabIcon chose last.
    int TabImageIndex() const { return FTabImageIndex; }

    // ---- Results pages ("ShowPage", "TextPage", "LogPage")
    void SetResultsPage(const QString &PageName, bool Force);
    void ToggleBottomPaneView();
    QString CurrentResultsPage() const;
    // Autosizes the grid as option AutoSize says.
    void AutoSizeGrid();
    // Option AutoSize as a number: digits as written, the four names 0 to 3,
    // any other text 2.
    static int AutoSizeOptionValue(const QString &Option);
    // "hh:mm:ss" of a millisecond span; hours go past 99 as needed.
    static QString FormatRunningTime(quint32 Milliseconds);

    // ---- Saving the editor's file
    int SaveFile(bool CalledFromSaveAs);
    int SaveFileAs();
    bool CheckIsReadOnly();
    // The encoding name the save dialog proposes.
    QString ProposedSaveEncodingName() const;

    // ---- Editor commands
    void EditRedo();
    void LanguageCopy();
    void LanguagePaste();
    void BlockIndent();
    void BlockUnindent();
    void BlockComment();
    void BlockUnComment();
    void ToggleSelectedCase();
    void ToggleViewWhitespace();
    void ToggleLinenumbers1Click();
    void FindNextCharMatch();
    void FindPrevCharMatch();
    void FindMatchingBracket();
    void ReformatSQL();

    // ---- Popups
    void StartPopupActivation(TTabPopupKind Kind, QChar TriggerChar, bool Auto);
    void ShowPopupAtCaret(TTabPopupKind Kind, bool Forced);
    // Requests whose delay has not run out.
    int PendingPopupActivations() const;

    // ---- Run prompts and output views
    // Appends a line to the log view and scrolls to it; a view already
    // holding more than LogLineLimit lines loses its first line first, so it
    // keeps at most LogLineLimit + 1.
    // While a run goes on with the log out of sight, lines wait (within the
    // same limit) and go in at once when the log is shown or the run ends.
    void AddLogLine(const QString &Text);
    // Lines waiting for a hidden log go in now.
    void FlushLog();
    // Empties the log, lines waiting for it too.
    void ClearLog();
    // Appends a line to the text view (no limit) and scrolls to it.
    void AddTextViewLine(const QString &Text);
    // The plain-text layouts of a result (querytab/script/OutputLayout.h)
    // with the tab's switches HeadingFlag, NoSeparators and EmbeddedFlag:
    // into the text view (the rows only when the data set is open), and into
    // the spool file LogFile behind the TTITLE line (SpoolTitle,
    // SpoolTitleAlignment), without time stamps; nothing without a spool
    // file. A null data set counts as closed. Every row is read from the
    // first, so the whole result is fetched here (waiting for the connection
    // as any fetch does) and the data set's current row moves. Rows use the
    // grid's column settings (COLUMN formats and null texts) when the data
    // set is the one bound to the grid. A fetch error raises.
    void WriteDataSetToTextView(TZAbstractRODataset *DataSet);
    void WriteDataSetToSpool(TZAbstractRODataset *DataSet);
    // Before a statement with parameters is queued: with ScriptPromptForBindVars
    // and at least one parameter the bind prompt (ShowBindEditor); any answer
    // but OK sets ExitFlag and changes nothing. Unless ExitFlag, the bind
    // variables' values go into the parameters (BindNullText() is NULL).
    void PrepareQueryParams(TZAbstractRODataset *Query);
    // The bind prompt for the query's parameters that take a value (rows of
    // name, direction, type, value); without such a parameter mrOk and no
    // dialog. After OK the rows become the parameters' directions and types
    // and the tab's bind variables. Returns the modal result (1 = OK).
    // Raises the variables' errors for a row they refuse.
    int ShowBindEditor(TZAbstractRODataset *Query);
    // Whether a value typed for a bind variable of that data type name suits
    // it, by the query's edit formats (querytab/script/BindValue.h).
    static bool ValidateBindValue(const TZAbstractRODataset &Query, const QString &DataTypeName,
                                  const QString &Value, QString &ErrorText);
    // The masked one-line prompt of ACCEPT ... HIDE (at most 255 characters,
    // the value proposed and selected), centred on the main form; true and
    // Value replaced on OK, false and Value unchanged otherwise. Through the
    // dialog service.
    bool HiddenInputQuery(const QString &Caption, const QString &Prompt, QString &Value);
    // The defined-variables editor for this tab's variables (nothing while
    // the tab is busy); OK replaces the defined variables.
    void SetScriptVars();
    // Forgets the defined variables and their cached values.
    void ClearDefinedVars();
    // The text that stands for NULL in bind values: the grid's null text,
    // "[null]" when that is empty.
    QString BindNullText() const;

    // Starts a run of ScriptRunType with ScriptOptions (the run cycle); the
    // run begins in a later event.
    virtual void RunQuery();
    // Asks the running script to stop (see TRunCycle::SQLBreak); true when
    // the tab is not busy.
    virtual bool SQLBreak();

    // ---- Result grid operations (TabFrmResults.cpp)
    // Messages and questions go through the dialog service; the main
    // window's grid actions and context menu call these on the current tab.
    //
    // Puts the grid into edit mode after an edit run: false (and nothing
    // changes) unless the bound result is a query the layer can modify. The
    // query is marked editRequested and bound again; the edit toolbar shows.
    bool EnterEditMode(const QString &StatementText);
    // The edit toolbar's record buttons. Insert moves to the insert row;
    // InsertAtPosition opens an insert at the current row (gmEditInsert
    // only); Accept and Cancel end the open record edit; FinishEditing
    // leaves edit mode (the toolbar hides once the grid browses).
    void InsertRecordClick();
    void InsertAtPositionButtonClick();
    void FirstRecordClick();
    void PreviousRecordClick();
    void NextRecordClick();
    void LastRecordClick();
    void AcceptRecordClick();
    void CancelRecordEditingClick();
    void FinishEditingClick();
    // Turns the selection into a row selection (the current row, the rows of
    // a range, every row for a column selection), asks once and deletes the
    // rows on the server, the last selected first. Reports "EditMode:
    // Deleted %d records." counting only rows really deleted; a delete the
    // server refuses is cancelled in the grid. An error raised by the grid
    // ends the loop after the report and reaches the caller.
    void DeleteRecordClick();
    // 0 clears the local filter, 1 keeps the rows whose cell in the current
    // column shows the current cell's text (or is null, like it). Refused on
    // a transposed grid (1 only) and on cached rows. The comparison is of
    // display texts: a column whose grid format differs from the data set's
    // display text (a number shown as "1,234.00") matches nothing, and then
    // the filter is removed again without a message.
    void FilterGrid(int FilterType);
    // Searches the cell texts (null shown as empty) from the current cell, or
    // from the first data cell when StartFromTop, skipping the last hit.
    // SearchMethod: 0 the current column only, 1 column by column, 2 row by
    // row. At the end of a result with more rows on the server it offers to
    // fetch them ("Fetch Next Block", "Fetch All", "Exit") and searches on;
    // the fetch waits for the connection inside the "Working..." window.
    void FindNextInGrid(const QString &TextToFind, int SearchMethod, bool MatchCase, bool MatchWholeCellOnly,
                        bool StartFromTop);
    // Asks for a record number and moves there, fetching up to it first.
    void GotoRecordNumber();
    // Copies at most DataGridRetainDataSize rows into the grid's own cache
    // and frees the result (for a disconnect); nothing when the result keeps
    // its rows by itself. Raises Exception while a row is being edited; any
    // other failure empties the grid (ClearSpreadsheet).
    void PutDataGridInCachedMode();
    // Clear: drops the display formats of the selected columns (dates get
    // the session's timestamp format) and their stored format setting.
    // Otherwise asks a number or a date format for the selected columns, all
    // numbers or all dates, and applies it (stored as the column's format
    // setting when the dialog says so).
    void FormatColumn(bool Clear);
    void TransposeColumnsRecords();
    // The grid's context menu at a point of the grid's viewport; (-1, -1)
    // for the keyboard. No menu in edit mode. It pops up a menu of its own
    // holding the items of GridPopupMenu whose tag is 0 and, on a column
    // title, those whose tag is 1: the items themselves are not changed
    // (the main window may show the same actions elsewhere). The menu lives
    // until it closes.
    void ResultsGridContextPopup(QPoint MousePos);
    // The property of a GridPopupMenu item that holds its tag (a number;
    // none counts as 0). An action's data() is left to the action table.
    static constexpr const char *GridMenuTagProperty = "GridMenuTag";
    static int GridMenuItemTag(const QAction *Item);
    // The menu ResultsGridContextPopup shows while it is open; null else.
    QMenu *ShownGridPopupMenu() const;
    // The context menu's area of a viewport point: 0 the data, 1 a column
    // title, 2 the top-left cell.
    int GridContextArea(QPoint MousePos) const;
    // The result-grid context menu; null: the option handler's GridPopupMenu
    // (the main window's). Not owned.
    QMenu *GridPopupMenu = nullptr;
    // The edit toolbar's items, in toolbar order.
    QAction *FirstRecSpTBXItem = nullptr;
    QAction *PrevRecSpTBXItem = nullptr;
    QAction *NextRecSpTBXItem = nullptr;
    QAction *LastRecSpTBXItem = nullptr;
    QAction *AddRecSpTBXItem = nullptr;
    QAction *InsertRecSpTBXItem = nullptr;
    QAction *DeleteRecSpTBXItem = nullptr;
    QAction *AcceptRecSpTBXItem = nullptr;
    QAction *CancelRecSpTBXItem = nullptr;
    QAction *DoneEditingSpTBXItem = nullptr;

    // ---- Results (the grid's rows beyond the first batch)
    // Fetches until the result holds Rows rows (all for a negative count)
    // inside the cancellable "Working..." window; false when the user
    // cancelled (the rows fetched so far stay).
    bool FetchNext(int Rows);
    // Leaves grid edit mode and empties the grid, freeing its result.
    // Raises Exception while a row is being edited.
    void ClearSpreadsheet();
    // The grid scrolled: while the result has more rows, the display grows
    // by AutoFetchStep and rows are fetched up to the bottom of the view.
    void ResultsGridTopLeftChanged();
    // The display row count after scrolling to Bottom of Count rows: +100
    // within 100 rows of the end up to 1000, +300 within 200 up to 2500, +500
    // within 300 up to 10000, +1000 within 500 above; else Count.
    static int AutoFetchStep(int Count, int Bottom);
    // Rows fetched between two checks of the "Working..." window.
    static constexpr int kFetchBatchRows = 100;

    // ---- Cell detail and export (TabFrmCellDetail.cpp, TabFrmExport.cpp)
    // Exports the grid as ExpOptions asks, through the writer of its format,
    // with the hourglass: the cells of ExpOptions.GridRangeInfo when set,
    // else the whole grid. CSV, delimited and INSERT exports read every BLOB
    // (as hexadecimal text): the grid manager's FetchBlobs and BlobsAsHex are
    // on while they run and restored afterwards, also after an error. Writer
    // errors (EExportError, file errors, EEncodingError for text ANSI cannot
    // hold) reach the caller; a file export never leaves a half-written file.
    // Live Excel raises its "not available on this platform" message. The
    // whole grid means every row of the result: the rows still to fetch are
    // fetched first, and a fetch the user stops raises Exception and writes
    // nothing.
    void ExportAdvanced(const TExportOptions &ExpOptions);
    // The whole grid in ExportType with the stored export defaults: the file
    // is asked for (cancel: nothing happens); the encoding is the one SET
    // ENCODING named, else UTF-8 with byte-order mark, but ANSI for CSV.
    // Without data the information "No data to export.". Errors as
    // ExportAdvanced.
    void ExportQuick(TExportOptions::TExportFormat ExportType);
    // The Advanced Export dialog over ExportOptions (made and loaded from the
    // stored defaults on first use); OK exports the chosen cells.
    void ExportAdvancedButtonClick();
    // The cells an advanced export covers by Options.DataToExport: 0 the
    // whole grid (one more column when transposed), 1 the grid's selection
    // (each selected column or row a range of its own), 2 the specific range
    // of Options. The real row and column counts bound 0 and 1.
    std::unique_ptr<TGridRangeInfo> ExportRangeOf(const TExportOptions &Options) const;
    // The options of the advanced export; null before its first use.
    std::unique_ptr<TExportOptions> ExportOptions;
    // Runs the Advanced Export dialog instead of exec() when set (tests):
    // gets the prepared dialog, returns the modal result.
    std::function<int(class TExportOptionsForm &Dialog)> ExportDialogHook;

    // ---- Cell detail (TabFrmCellDetail.cpp)
    // The detail of the current cell / of grid cell (ACol, ARow); nothing
    // without data, while the in-place editor is open or for a cell without
    // a field. A BLOB holding a picture goes to the picture viewer, a
    // document (with option DgLaunchBlobDocs) to the desktop from a
    // temporary file deleted at exit; a text cell that is a web address
    // (options ShowURLsInBrowser on, NoURLLaunching off) to the desktop
    // (through ShellOpenFromOutside); anything else to the text viewer.
    // Raises "Blob is not a displayable image." and the desktop's errors.
    void ShowCellDetail();
    void ShowCellDetailAt(int ACol, int ARow);
    // The grid's double click: ShowCellDetail, its errors shown.
    void ResultsGridDblClick();
    // The current cell of the row being edited (an edit is started when
    // none is) in the cell text editor; OK makes the text, its lines joined
    // by the chosen line end, the column's new value. An Oracle BLOB column
    // asks for a file instead. Nothing for a read-only column.
    void ShowTextEditor();
    // Saves the current cell's BLOB to Filename (empty: asked for); the
    // information "Please select a blob field first." for any other cell.
    // Raises the file's error; an existing file is replaced only whole.
    void ExportBlobToFile(const QString &Filename);
    // Marks the current BLOB cell of the row being edited to be loaded from
    // Filename (empty: asked for) when the row is posted. Raises, in this
    // order: not in edit mode, the in-place editor open, no row edited, no
    // column information, not a BLOB column.
    void EditModeLoadBlobToField(const QString &Filename);
    // The main window's shared viewers; unset: the tab's top-level window
    // holds them, made on first use. PicViewerProvider(false) gives the
    // picture viewer only when it exists.
    std::function<TTextViewForm *()> TextViewerProvider;
    std::function<TPicViewForm *(bool Create)> PicViewerProvider;
    // The cell text editor, made on first use; null before.
    TTextEditorForm *CellTextEditor() const { return FCellTextEditor.get(); }
    // Runs the cell text editor instead of exec() when set (tests); returns
    // the modal result.
    std::function<int(TTextEditorForm &Editor)> CellTextEditorHook;

    // ---- Widgets
    TEditorControl *ScriptText = nullptr;
    QSplitter *TabSplitter = nullptr;
    QStackedWidget *ResultsNotebook = nullptr;
    QWidget *ShowPage = nullptr;
    QWidget *TextPage = nullptr;
    QWidget *LogPage = nullptr;
    TDataGrid *ResultsGrid = nullptr;
    QToolBar *EditModeToolbar = nullptr;
    QPlainTextEdit *TextPageMemo = nullptr;
    QCheckBox *SpoolToTextViewCheckBox = nullptr;
    QPlainTextEdit *LogMemo = nullptr;
    QStatusBar *StatusBar = nullptr;
    TStatusPane *ScriptTimePanel = nullptr;
    TStatusPane *ScriptRecordsAffectedPanel = nullptr;
    TStatusPane *ScriptMessagePanel = nullptr;
    TStatusPane *RunningStatus = nullptr;
    TStatusPane *ScriptStatusPanel = nullptr;
    TStatusPane *CaretPosPanel = nullptr;
    QToolButton *ShowGridViewToolButton = nullptr;
    QMenu *ResultsPageMenu = nullptr;

    // ---- Public fields
    struct TGridMgrDeleter
    {
        void operator()(TGridMgr *Manager) const;
    };
    std::unique_ptr<TGridMgr, TGridMgrDeleter> GridManager;
    std::unique_ptr<TVarManager> VarManager;
    std::unique_ptr<TFileInfo> FileInfo;
    std::unique_ptr<TScriptParser> ScriptParser;
    std::unique_ptr<TSProcInfo> SProcInfo;
    ITabInfoInterface *TabInfoInterface = nullptr;
    ITabPopups *Popups = nullptr;
    // The program's formatter options for ReformatSQL (null: the defaults).
    TSQLFormatterOptions *FormatterOptions = nullptr;
    // The editor's context menu (the main window's); null: none.
    QMenu *EditorPopupMenu = nullptr;
    QPointer<QWidget> LastActiveControl;
    bool IsStartupTab = false;
    QString PrintTitle;
    // The run cycle; it lives as long as the form.
    std::unique_ptr<TRunCycle> RunCycle;
    // The forms a run opens; null: the tab's own. Not owned (tests).
    IRunForms *RunForms = nullptr;

    QString GotoRecNumString = QStringLiteral("1");
    QColor BraceFGColor = QColor(0xFF, 0x00, 0xFF);
    bool UseOlBraceHighlighting = false;
    int GridLastFoundDisplayRow = 0;
    int GridLastFoundDisplayCol = 0;
    const TEncoding *ExportLastEncoding = nullptr;
    int ExportLastFileTypeIndex = 1;

    // The AutoSize number AutoSizeGrid applied last; -1 before the first.
    int LastAutoSizeMode = -1;

    // A 32-bit millisecond tick count (wraps); tests replace it.
    std::function<quint32()> TickSource;
    // Answers the bind prompt instead of the dialog when set (tests): gets
    // the rows (name, direction, type, value) to edit in place and the
    // validation of the query, returns the modal result.
    std::function<int(TGridStrings &Rows,
                      const std::function<bool(const QString &, const QString &, QString &)> &Validate)>
        BindPromptHook;

    // ---- Script commands
    // Takes the EXPORT command's filled request instead of the tab's own
    // export when set (tests).
    std::function<void(const TExportOptions &)> ExportAdvancedHook;

signals:
    // RunQuery with ScriptRunType and ScriptOptions set.
    void RunQueryRequested();
    // Save As wrote the file: it belongs on the recent-files menu and the
    // jump list (the main window keeps those). Not emitted on cancel or error.
    void SavedAs(const QString &FileName);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    // Fetches the rows still to come before an export of every row; raises
    // Exception when the user stops the fetch.
    void fetchAllForExport();
    // The rows pane: the rows the result holds and whether that is all.
    void showRowCount(const TZAbstractRODataset &DataSet);
    friend class TTabRunHost;
    struct TPopupRequest;
    // Lines logged by a run while the log was hidden, and whether they alone
    // passed the limit, so that none of the view's lines stay.
    QStringList FLogPending;
    bool FLogPendingReplaces = false;

    void createWidgets();
    // The grid side lives in a unit of its own: the grid's and the editor's
    // headers cannot meet in one source file.
    QWidget *createResultsGrid();
    void createGridManager();
    // The result grid operations' side of the form (TabFrmResults.cpp).
    void createEditToolbarItems();
    void wireResultsGrid();
    bool findInGrid(const QString &TextToFind, int SearchMethod, bool MatchCase, bool MatchWholeCellOnly,
                    bool StartFromTop);
    void rebindGridDataSet();
    void moveGridRow(int Row);
    void releaseGridManager();
    void initializeGrid();
    void applyGridFont(const QFont &Font);
    QWidget *createResultsPage(const QString &Name, const QString &Title, QWidget *Content,
                               QWidget *Extra);
    void applyEditorOptions(bool FirstTime);
    void applyGridOptions();
    void applyCommandLineColors();
    void applyReadOnlyHandling();
    int writeFile(const TEncoding *Encoding);
    bool editorKeyPress(QKeyEvent &Event);
    void onEditorStatusChanged();
    void onEditorModificationChanged();
    void onPopupTimer(const std::shared_ptr<TPopupRequest> &Request);
    bool editorFocused() const;
    bool popupVisible(TTabPopupKind Kind) const;
    void formatWholeScript(class TOSQLFormatter &Formatter, bool EmptyLineBetween);
    bool isDarkTheme() const;
    quint32 tickNow() const;

    // ---- Cell detail (TabFrmCellDetail.cpp)
    // Stores the editor's word wrap and line end in the settings, then frees it.
    struct TCellTextEditorDeleter
    {
        void operator()(TTextEditorForm *Form) const;
    };
    TTextViewForm *cellTextViewer();
    TPicViewForm *cellPicViewer(bool Create);
    void launchBlobDocument(const QByteArray &Bytes, const QString &Ext);
    std::unique_ptr<TTextEditorForm, TCellTextEditorDeleter> FCellTextEditor;

    int FTabImageIndex = tabImageNone;
    bool FLastModified = false;
    bool FLastReadOnly = false;
    QList<std::shared_ptr<TPopupRequest>> FPopupRequests;
    std::unique_ptr<TTabRunHost> FRunHost;
    QPointer<QMenu> FShownGridPopupMenu;
};
