/*
 * Holds the main window's commands as one constant table and offers it in three ways: the whole
 * list, a lookup by name, and the category names. The table is built on first use and not changed
 * afterwards, which is what lets the lookup hand out plain pointers to its elements. The name
 * index is filled from the table at the first lookup, so a new row is found without any further
 * change. The category names are written out separately, so a new category has to be added both
 * there and in its rows.
 */
#include "app/MainActionTable.h"

#include <QHash>

namespace {

// Hints are given where the caption alone does not say enough.
const QList<TMainActionEntry> &table()
{
    // A row fills the fields of TMainActionEntry in their declared order, and fields left off at
    // the end keep their defaults. To set a late field, the ones before it must be written out:
    // ScriptScanToggleAction ends in 0, true, true, which gives Tag 0, checkable, and checked at
    // start. ViewMediumIconsAction adds 99 as its GroupIndex. The first six fields are all plain
    // texts, so two swapped ones still compile and show up only at run time. An unused text is
    // written as "" to keep the later ones in their places.
    static const QList<TMainActionEntry> entries = {
        // ---- File
        {"FileNewAction", "File", "&New Tab", "Open a new, empty tab", "Ctrl+N", "document-new"},
        {"FileOpenAction", "File", "&Open...", "Open files into new tabs", "Ctrl+O", "document-open"},
        {"FileSaveAction", "File", "&Save", "Save the current tab", "Ctrl+S", "document-save"},
        {"FileSaveAsAction", "File", "Save &As...", "Save the current tab under a new name", "Ctrl+Shift+S",
         "document-save-as"},
        {"FileCloseTabAction", "File", "&Close Tab", "Close the current tab (Shift: close all tabs)", "Ctrl+F4",
         "window-close"},
        {"FileCloseAllAction", "File", "Close A&ll Tabs", "", "Ctrl+Shift+F4", ""},
        {"FileOpenWorspaceAction", "File", "Open &Workspace...", "Open a saved set of tabs", "Ctrl+W", "folder-open"},
        {"FileSaveWorkspaceAction", "File", "Save Wor&kspace", "Save the open tabs as a workspace", "Ctrl+Shift+W", ""},
        {"FileWorkspaceSaveAsAction", "File", "Save Workspace As...", "", "", ""},
        {"FileCloseWorkspaceAction", "File", "Close Workspace", "", "", ""},
        {"FileLoginAction", "File", "&Login...", "Connect to a database", "Ctrl+L", "network-connect"},
        {"FileLogoutAction", "File", "Disconnect", "Disconnect from the database", "Ctrl+Shift+D", "network-disconnect"},
        {"FilePageSettingsAction", "File", "Page Settings...", "", "", "document-page-setup"},
        {"FilePrintPreviewAction", "File", "Print Preview SQL...", "", "", "document-print-preview"},
        {"PrintPreviewResultsAction", "File", "Print Preview Results...", "", "", "document-print-preview"},
        {"FilePrintSQLAction", "File", "Print SQL...", "", "", "document-print"},
        {"FilePrintResultsAction", "File", "Print Results...", "", "", "document-print"},
        {"FileClearRecentFilesAction", "File", "Clear Recent Files", "", "", "edit-clear"},
        {"FileClearRecentWorkspacesAction", "File", "Clear Recent Workspaces", "", "", "edit-clear"},
        {"FileExitAction", "File", "E&xit", "", "", "application-exit"},

        // ---- Edit
        {"EditUndoAction", "Edit", "&Undo", "", "Ctrl+Z", "edit-undo"},
        {"EditRedoAction", "Edit", "&Redo", "", "Ctrl+Shift+Z", "edit-redo"},
        {"EditCutAction", "Edit", "Cu&t", "", "Ctrl+X", "edit-cut"},
        {"EditCopyAction", "Edit", "&Copy", "", "Ctrl+C", "edit-copy"},
        {"EditGridCopyAction", "Edit", "Copy Selected", "Copy the selected cells", "", "", 0},
        {"EditGridCopyAllAction", "Edit", "Copy All", "Copy every cell of the results", "", "", 1},
        {"EditGridCopySelAction", "Edit", "Copy Selected with Titles", "Copy the selected cells with column titles", "",
         "", 2},
        {"EditGridCopyAllWTAction", "Edit", "Copy All with Titles", "Copy every cell with column titles", "", "", 3},
        {"EditGridCopyTitlesAction", "Edit", "Copy Titles", "Copy the column titles, tab separated", "", "", 4},
        {"EditGridCopyTitlesCommaAction", "Edit", "Copy Titles Comma Separated", "Copy the column titles as CSV", "",
         "", 5},
        {"EditPasteAction", "Edit", "&Paste", "", "Ctrl+V", "edit-paste"},
        {"EditSelectAllAction", "Edit", "Select &All", "", "Ctrl+A", "edit-select-all"},
        {"EditLangAction", "Edit", "Language Copy Options...", "", "", ""},
        {"EditLangCopyAction", "Edit", "Language Copy", "Copy the SQL as source code of a programming language",
         "Ctrl+Shift+C", ""},
        {"EditLangPasteAction", "Edit", "Language Paste", "Paste source code of a programming language as SQL",
         "Ctrl+Shift+V", ""},
        {"EditFindAction", "Edit", "&Find...", "", "Ctrl+F", "edit-find"},
        {"EditFindNextAction", "Edit", "Find &Next", "", "F3", ""},
        {"EditReplaceAction", "Edit", "&Replace...", "", "Ctrl+R", "edit-find-replace"},
        {"EditMultilineReplaceAction", "Edit", "MultiLine Replace...", "Use to replace text that contains linefeeds.",
         "", ""},
        {"EditBlockIndentAction", "Edit", "Block &Indent", "", "Ctrl+I", "format-indent-more"},
        {"EditBlockUnindentAction", "Edit", "Block U&nindent", "", "Ctrl+U", "format-indent-less"},
        {"EditCommentAction", "Edit", "Co&mment", "Comment the selected lines with \"--\"", "Ctrl+-", ""},
        {"EditUncommentAction", "Edit", "Unc&omment", "", "Ctrl+Shift+-", ""},
        {"EditToggleCaseAction", "Edit", "Toggle Cas&e", "", "Ctrl+T", ""},
        {"EditGotoLineNumberAction", "Edit", "&Go to Line Number...", "", "", "go-jump"},
        {"EditReformatSQLAction", "Edit", "Reformat SQL", "Reformats SQL of selection or entire script.  Undoable.",
         "Ctrl+Shift+F", "sql-reformat"},
        {"EditSQLFormatOptionsAction", "Edit", "SQL &Formatter Options...", "", "", ""},
        {"EditSQLFormatCaseOnlyAction", "Edit", "Change Case Only",
         "Change the case of keywords and other words of the selection or entire script", "", ""},

        // ---- Script
        {"ScriptRunAction", "Script", "&Run script", "", "F5", "media-playback-start"},
        {"ScriptRunFromCaretAction", "Script", "Run script from current cursor position",
         "Run script from current cursor position.  Cursor must be at the beginning of a statement.", "F6",
         "media-skip-forward"},
        {"ScriptRunSingleAction", "Script", "Run one statement at current cursor position", "", "F7", "run-single"},
        {"ScriptRunSelectionAction", "Script", "Run Selected Text", "", "Ctrl+F7", "run-selection"},
        {"ScriptRunEditAction", "Script", "Run script and go to edit mode.", "", "Ctrl+E", "run-edit"},
        {"ScriptRunEditSingleAction", "Script", "Run and edit one statement at current cursor position", "",
         "Ctrl+Shift+E", "run-edit-single"},
        {"ScriptScanToggleAction", "Script", "Scan for Variables", "Look for variables in the script before it runs",
         "", "", 0, true, true},
        {"ScriptBindPromptingToggleAction", "Script", "Prompt for Bind Variables", "", "", "", 0, true},
        {"ScriptIgnoreErrorsAction", "Script", "Ignore Errors", "Go on with the script after an error", "", "", 0,
         true},
        {"ScriptAliasListAction", "Script", "Alias List...", "", "", ""},
        {"ScriptPromptVarsEditAction", "Script", "Edit Variables...", "", "", ""},
        {"ScriptPromptVarsClearAction", "Script", "Clear Variables", "", "", ""},
        {"ScriptBindVarsClearAction", "Script", "Clear Bind Variables", "", "", ""},
        {"ScriptStartTransactionAction", "Script", "Start Transaction", "", "", "transaction-start"},
        {"ScriptCommitAction", "Script", "&Commit", "Commit Transaction", "Ctrl+F5", "transaction-commit"},
        {"ScriptRollbackAction", "Script", "&Rollback", "Rollback Transaction", "Ctrl+F6", "transaction-rollback"},
        {"ScriptStopAction", "Script", "Stop Script", "Stop/Abort currently running statement", "",
         "media-playback-stop"},

        // ---- DataGrid
        {"GridShowCellDetailsAction", "DataGrid", "Cell Details...", "", "", ""},
        {"GridTransposeAction", "DataGrid", "Transpose Columns and Records", "", "", ""},
        {"GridAlignLeftAction", "DataGrid", "Align Left", "", "", "format-justify-left", 0},
        {"GridAlignCenterAction", "DataGrid", "Align Center", "", "", "format-justify-center", 1},
        {"GridAlignRightAction", "DataGrid", "Align Right", "", "", "format-justify-right", 2},
        {"GridAutosizeAllAction", "DataGrid", "Autosize Data and Titles", "", "", "", 0},
        {"GridAutosizeDataAction", "DataGrid", "Autosize Data", "", "", "", 1},
        {"GridAutosizeCaptionsAction", "DataGrid", "Autosize Titles", "", "", "", 2},
        {"GridFormatColumnAction", "DataGrid", "Format Column...", "", "", ""},
        {"GridClearFormatAction", "DataGrid", "Clear Format", "", "", ""},
        {"GridFilterLikeCurrentAction", "DataGrid", "Filter Like Selected Cell", "", "", ""},
        {"GridClearFilterAction", "DataGrid", "Clear Filter", "", "", ""},
        {"GridSortAscendingAction", "DataGrid", "Sort Ascending",
         "Sort by the current column (Ctrl: add it to the sort order)", "", "view-sort-ascending"},
        {"GridSortDescendingAction", "DataGrid", "Sort Descending",
         "Sort by the current column (Ctrl: add it to the sort order)", "", "view-sort-descending"},

        // ---- Results
        {"ResultsFetchAllAction", "Results", "Fetch All", "Fetch all records.  Use Escape to cancel.", "F8",
         "fetch-all"},
        {"ResultsGridClearAction", "Results", "Clear Results", "", "", "edit-clear"},
        {"ResultsExportExcelAction", "Results", "Export results to Excel",
         "This will startup Excel or add a new workbook to a running Excel instance.", "Ctrl+Alt+E", ""},
        {"ResultsExportOCalcAction", "Results", "Export results to Calc", "", "", ""},
        {"ResultsExportExcelFileAction", "Results", "Export results to an Excel File",
         "Exports the current results directly to an Excel file.  Excel is not needed.", "", ""},
        {"ResultsExportXMLAction", "Results", "Export results to XML", "", "", ""},
        {"ResultsExportCSVAction", "Results", "Export results to CSV", "", "", ""},
        {"ResultsFindAction", "Results", "Find in Results...", "", "", ""},
        {"ResultsGotoRecordAction", "Results", "Go to Record...", "", "Ctrl+G", ""},
        {"ResultsAdvancedExportAction", "Results", "Advanced Export...", "", "", ""},
        {"ResultsExportBLOBAction", "Results", "Export BLOB to File...", "", "Ctrl+Alt+B", ""},

        // ---- View
        {"ViewBookMarksAction", "View", "Bookmarks", "", "", "", 0, true},
        {"ViewLineNumbersAction", "View", "Line Numbers", "", "", "", 0, true},
        {"ViewEditTrackerAction", "View", "Edit Tracker", "", "", "", 0, true},
        {"ViewIndentGuidesAction", "View", "Indent Guides", "", "", "", 0, true},
        {"ViewSpecialCharsAction", "View", "Special Characters", "", "", "", 0, true},
        {"ViewDBOutputAction", "View", "Database Output", "", "", ""},
        {"ViewSQLBuilderAction", "View", "SQL &Builder", "", "F9", "sql-builder"},
        {"ViewCellDetailsAction", "View", "Cell Details", "", "Ctrl+F11", ""},
        {"ViewToggleGridViewAction", "View", "Toggle Data View", "", "F12", ""},
        {"ViewNextTabAction", "View", "&Next Tab", "", "Ctrl+Tab", "go-next"},
        {"ViewPrevTabAction", "View", "&Previous Tab", "", "Ctrl+Shift+Tab", "go-previous"},
        {"ViewTabNamesAction", "View", "Tab Names...", "", "", ""},
        {"ViewRenameTabAction", "View", "&Rename Tab...", "", "", ""},
        {"ViewToggleSQLPositionAction", "View", "Toggle SQL Position", "Editor above the results, or beside them", "",
         ""},
        {"ViewScratchDataAction", "View", "Scratch Window", "Show the scratch window (Ctrl: without refreshing it)",
         "F11", ""},
        {"ViewGridAction", "View", "Grid", "", "", ""},
        {"ViewTextAction", "View", "Text", "", "", ""},
        {"ViewLogAction", "View", "Log", "", "", ""},
        {"ViewSmallIconsAction", "View", "Small Icons", "", "", "", 0, true, false, 99},
        {"ViewMediumIconsAction", "View", "Medium Icons", "", "", "", 0, true, true, 99},
        {"ViewLargeIconsAction", "View", "Large Icons", "", "", "", 0, true, false, 99},

        // ---- Tools
        {"ToolsEditShortcutsAction", "Tools", "Edit &Shortcuts...", "", "", ""},
        {"ToolsAppOptionsAction", "Tools", "&Options...", "", "", "preferences-system"},

        // ---- Favorites
        {"FavRefreshAction", "Favorites", "Refresh Favorites", "", "", "view-refresh"},
        {"FavOrganizeAction", "Favorites", "Explore Favorites...", "", "", "folder"},
        {"FavAutoRunAction", "Favorites", "Auto Run Favorites", "", "", "", 0, true},
        {"FavOpenIntoCurrentAction", "Favorites", "Open Favorites Into Current Tab", "", "", "", 0, true},

        // ---- Help
        {"HelpAction", "Help", "&Contents", "", "F1", "help-contents"},
        {"HelpShowCommandsAction", "Help", "Script Commands", "", "", ""},
        {"HelpOlvarinWebAction", "Help", "Web Site", "", "", ""},
        {"HelpCheckUpdatesAction", "Help", "Check for &Updates...", "", "", ""},
        {"HelpDiagnosticsAction", "Help", "Diagnostics...", "", "", ""},
        {"HelpResetToolbarsAction", "Help", "Reset Toolbars...", "", "", ""},
        {"HelpAboutAction", "Help", "&About...", "", "", "help-about"},

        // ---- Focus (keyboard only)
        {"FocusLogin2Action", "Focus", "Login", "", "Ctrl+J", ""},
        {"FocusResultsAction", "Focus", "Editor or Results", "", "Ctrl+D", ""},
        {"FocusCloseOtherTabsAction", "Focus", "Close &Other Tabs", "", "", ""},
        {"FocusTab1Action", "Focus", "1", "", "Alt+1", ""},
        {"FocusTab2Action", "Focus", "2", "", "Alt+2", ""},
        {"FocusTab3Action", "Focus", "3", "", "Alt+3", ""},
        {"FocusTab4Action", "Focus", "4", "", "Alt+4", ""},
        {"FocusTab5Action", "Focus", "5", "", "Alt+5", ""},
        {"FocusTab6Action", "Focus", "6", "", "Alt+6", ""},
        {"FocusTab7Action", "Focus", "7", "", "Alt+7", ""},
        {"FocusTab8Action", "Focus", "8", "", "Alt+8", ""},
        {"FocusTab9Action", "Focus", "9", "", "Alt+9", ""},
        {"FocusTab10Action", "Focus", "10", "", "Alt+0", ""},
        {"FocusPrevTabAction", "Focus", "Previous Tab", "", "Ctrl+PgUp", ""},
        {"FocusNextTabAction", "Focus", "Next Tab", "", "Ctrl+PgDown", ""},
        {"FocusPrevMatchAction", "Focus", "Previous Match", "", "Ctrl+[", ""},
        {"FocusNextMatchAction", "Focus", "Next Match", "", "Ctrl+]", ""},
        {"FocusMatchingBracketAction", "Focus", "Matching Bracket", "", "Ctrl+B", ""},
        {"FocusChangeCaptionAction", "Focus", "Change Caption", "", "Ctrl+F1", ""},
        {"FocusEditorAction", "Focus", "Cell Text Editor", "", "Shift+F2", ""},
        {"FocusScriptRunSingleNoMoveAction", "Focus", "Run Statement Without Moving", "", "Shift+F7", ""},
        {"FocusEditModeLoadBlobAction", "Focus", "Load BLOB From File", "", "Ctrl+Shift+B", ""},
        {"FocusPasteCSVAction", "Focus", "Paste CSV", "", "Ctrl+Alt+V", ""},
        {"FocusExploreFileAction", "Focus", "Explore File Folder", "", "", ""},
        {"FocusSuperSelectAction", "Focus", "Select Next Occurrence", "", "Ctrl+M", ""},
        {"FocusSuperSelectAllAction", "Focus", "Select All Occurrences", "", "Ctrl+Shift+M", ""},
        {"FocusReplace2Action", "Focus", "Replace", "", "Ctrl+H", ""},
    };
    // Returned by reference, so the list handed out by MainActionTable and the pointers kept by
    // the name index refer to the same elements. The static list is const and lives until the
    // program ends, and its texts are string literals, so neither an entry nor a text it points to
    // goes away while the program runs.
    return entries;
}

} // namespace

// The list is in section order, and each section's rows stand together. Tag does not identify a
// row by itself: 0, 1 and 2 occur in the copy actions of the grid, in the Align actions and in the
// Autosize actions, and most other rows have 0 as well. It has a meaning only among actions of one
// such family. GroupIndex works across rows too: the three icon sizes share 99, and only the
// medium one starts checked, so that the group begins with a single choice.
const QList<TMainActionEntry> &MainActionTable()
{
    return table();
}

// Finds a row through a hash index instead of walking the table. The match is exact, including
// letter case and the odd spellings: "FileOpenWorspaceAction" finds its row, while
// "FileOpenWorkspaceAction" and "fileopenworspaceaction" give null. The pointer leads into the
// shared table, so the caller must not delete it and may keep it while the program runs. Changing
// a Name in the table therefore breaks every caller that still asks for the old spelling, and the
// compiler does not notice.
const TMainActionEntry *FindMainActionEntry(const QString &name)
{
    // The index is built once, by the first call, and C++ guarantees that this happens only once
    // even when threads race for it. Because the lambda calls table(), the list is complete before
    // the index is. Static objects are destroyed in the reverse order of their completion, so at
    // exit the index goes first and never holds pointers into a list that is already gone.
    static const QHash<QString, const TMainActionEntry *> byName = [] {
        QHash<QString, const TMainActionEntry *> out;
        // The loop variable has to be a reference: its address is stored, and the address of a
        // copy would be invalid after each round. Names have to be unique as well. QHash::insert
        // replaces the value of a key it already holds, so with two rows of one name only the
        // later could be looked up, while MainActionTable would still list both. The key is
        // converted from Latin-1, which suits the plain ASCII names used here.
        for (const TMainActionEntry &e : table())
            out.insert(QLatin1String(e.Name), &e);
        // Handing the hash out of the lambda does not disturb the stored pointers, as they lead to
        // elements of the list and not to anything inside the hash.
        return out;
    }();
    // An unknown name, the empty one included, gives the null passed as the default, so a caller
    // has to test the result before reading a field. The lookup adds nothing to the index, so
    // asking for missing names does not make it grow.
    return byName.value(name, nullptr);
}

// Gives the category names in the order in which their sections appear in the table. The list is
// not derived from the rows: a row whose Category is missing here is still returned by
// MainActionTable and FindMainActionEntry, but code that goes through the table category by
// category would pass it over. Each call builds a new list, so a caller may change its copy
// freely.
QList<QString> MainActionCategories()
{
    // Each text must equal the Category of its rows letter for letter, such as "DataGrid" without
    // a space. These are keys for comparing; a friendlier wording for display belongs with the
    // code that shows it.
    return {QStringLiteral("File"),      QStringLiteral("Edit"),   QStringLiteral("Script"),
            QStringLiteral("DataGrid"),  QStringLiteral("Results"), QStringLiteral("View"),
            QStringLiteral("Tools"),     QStringLiteral("Favorites"), QStringLiteral("Help"),
            QStringLiteral("Focus")};
}
