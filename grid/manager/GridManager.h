#pragma once

#include "db/access/ZAbstractRODataset.h"
#include "grid/ColInfo.h"
#include "grid/DataGrid.h"
#include "grid/DataGridInterface.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class TVarManager;

enum TGmDisplayMode { dmEmpty, dmRunning, dmDataSet };

// The texts of one text large-object column by 0-based record index.
class TColumnCache
{
public:
    explicit TColumnCache(int size = 0) { SetSize(size); }
    int GetSize() const { return int(FCacheArray.size()); }
    void SetSize(int size) { FCacheArray.resize(size_t(qMax(0, size))); }
    // Empties every entry, keeping the size.
    void Clear();
    // "Bad Cache Index" outside 0..size-1.
    QString GetCache(int i) const;
    // Ignored outside 0..size-1.
    void SetCache(int i, const QString &text);

private:
    std::vector<QString> FCacheArray;
};

// Binds one result set to a query tab's data grid: sets the grid's columns up
// from the data set's fields and the tab's column settings, answers the
// grid's cell requests by positioning the data set and formatting the field,
// sorts locally on the grid's sort requests and carries out the grid's record
// edits on an editable query.
//
// Ownership: the tab owns the manager, the grid and the data set; the
// manager never frees the data set. DataGrid must outlive the manager's use
// of it; the tab wires the grid's events to the manager (Wire does it).
//
// Cells: a record beyond the rows held is fetched without waiting
// (tryFetchUpTo), so painting never waits for a statement another thread
// runs on the same connection; such a cell stays empty until the rows come.
// Cell errors never escape: they become "#OutOfMemory#" or
// "#Data Error: <message>#", and the first message since the last bind or
// mode change is kept in DataSetError.
//
// Lookup lists of column settings are read once per setting from the data
// set's own connection; the names come from the user's own COLUMN command and
// are used as written (qualified names and expressions stay possible; the
// user may run any SQL anyway). A failed lookup query leaves the list empty
// and is tried again at the next bind.
//
// Export writers and the grid printer read the grid through the
// IOLGridInterface this manager implements: every method forwards to
// DataGrid, in display coordinates, so they see what the user sees (column
// order, transposition, captions, formatted texts) and only the rows the
// grid has. Holding the interface does not keep the manager alive; the tab
// frees it after the last export or print.
//
// Messages to the user go through the dialog service. UI thread only.
class TGridMgr : public IOLGridInterface
{
public:
    using TStatusMsgEvent = std::function<void(void *sender, const QString &message)>;

    TGridMgr();
    ~TGridMgr() override;
    TGridMgr(const TGridMgr &) = delete;
    TGridMgr &operator=(const TGridMgr &) = delete;

    // Sets DataGrid and routes the grid's cell, sort, record-edit and status
    // events to this manager.
    void Wire(TDataGrid *grid);

    // ---- modes and binding
    void SetRunningMode();
    // No rows: the single cell shows Text, or "No records" when Text is empty.
    void SetEmptyMode(const QString &Text = QString());
    // The grid is still the one-cell grid a placeholder mode set up.
    bool PlaceholderShown() const;
    // In those modes, widens the column to the placeholder's text in the
    // grid's font (again after the font changed).
    void FitPlaceholder();
    // Binds a result (or, with none, forgets the bound one, keeping the mode).
    // Edit mode: a TZQuery whose editRequested is set and that canModify(),
    // unless forceBrowseMode. forceRowCount > 0 overrides the row count in browse mode.
    void SetDataSet(TZAbstractRODataset *value, int forceRowCount = -1, bool forceBrowseMode = false);
    TZAbstractRODataset *GetDataSet() const { return FDataSet; }
    // The engine the shown rows came from, as their connection told it when
    // they were bound; kept after that session ends (spUnknown for rows of
    // no connection).
    TZServerProvider SourceProvider() const { return FSourceProvider; }
    bool HasData() const { return FDataSet != nullptr; }
    TGmDisplayMode DisplayMode() const { return FDisplayMode; }
    // newCount >= 0 sets the grid's DataRowCount; realCount (-1: all real)
    // its RealDataRowCount.
    void SetRecordCount(int newCount, int realCount);

    // ---- cells
    QVariant GetGridCellData(int dataCol, int dataRow, bool formatted);
    // The value of one field at the data set's current row.
    void GetFieldData(TZField &field, const TColInfo *colInfo, bool formatted, QVariant &value);
    // The field of a display cell, the data set positioned on its record;
    // null without column information or an open data set.
    TZField *GetCellField(int displayCol, int displayRow);
    QStringList GetFieldClassList() const;
    bool IsFieldaDate(int displayCol) const;
    bool IsFieldaNumber(int displayCol) const;
    bool IsGridRetainingData() const;
    bool IsRowEditing() const;
    int GetEditRow() const;
    // "C" centre, "R" right, anything else left (compared as given).
    void SetSelectedColAlignment(const QString &letter);
    void CopyToClipboard(bool allFlag, TCopyOptions copyOptions);
    void SelectAll();
    // Reads every row from the first; hides the columns without a non-blank text.
    void HideEmptyColumns();
    void Autosize();
    bool Transposed() const;
    void SetTransposed(bool value);

    // ---- sorting and record editing
    void SortButtonClicked(TDataGrid *sender, Qt::KeyboardModifiers shift, int dataCol, TSortDir sortDir,
                           bool &clearSelections, bool &allow);
    // Items "NAME" ASC|DESC joined by ";": `fieldName` appended in the asked
    // direction, or its direction flipped when present.
    static QString BuildSortIndexFieldNames(const QString &current, const QString &fieldName, bool ascending);
    void StartRecordEdit(TDataGrid *sender, TEditType editType, TEditContext context, int recordNumber, bool &allow);
    void FinishRecordEdit(TDataGrid *sender, TEditType editType, TEditContext context, int recordNumber,
                          const TColInfoList &colList, bool wasCanceled, bool &allow);
    void FinishEditMode();
    void CancelEditing();
    // The ellipsis of the current cell's column: a file for a BLOB column
    // (loaded when the edit is posted), else the lookup pick list.
    void ColumnEllipsisClick();
    // "yyyymmdd[...]" and "yyyy-mm-dd[ time]" first, then the user's locale
    // formats, then ISO text; raises EConvertError when none fits.
    static QDateTime ParseEditDateTime(const QString &text);
    // The same, with the digits of a fraction past the milliseconds (0 to
    // 999), which a QDateTime cannot hold.
    static QDateTime ParseEditDateTime(const QString &text, int &microseconds);

    // ---- what export and printing read (IOLGridInterface)
    bool IsTransposed() override;
    QFont GetGridFont() override;
    int GetRowCount() override;
    int GetDataRowCount() override;
    int GetColCount() override;
    int GetColWidths(int col) override;
    TAlignment GetColAlignment(int col) override;
    QString GetHeading(int displayCol) override;
    TAlignment GetHeadingAlignment(int col) override;
    // idtString while transposed: a display column is then one record of
    // fields of every type.
    TOLInterfaceDataType GetColDataType(int displayCol) override;
    int GetColMaxLength(int col, int maxRowsToCheck) override;
    QVariant GetCellData(int displayCol, int displayRow, bool formatted) override;
    QString GetCellText(int displayCol, int displayRow) override;
    QString GetFieldName(int col) override;
    QVariant GetInsertStmtText(int col, int row, bool &doQuoting) override;

    // ---- settings of the tab
    TDataGrid *DataGrid = nullptr;
    TVarManager *VarManager = nullptr;
    TStatusMsgEvent OnStatusMessage;
    bool AutoAlign = true;
    TAutoSizeType AutoSizeType = astBoth;
    bool FetchBlobs = false;
    bool BlobsAsHex = true;
    bool CacheClobs = false;
    bool AutoFetching = false;
    // The option "ShowSortButtons" as the tab reads it.
    bool ShowSortButtonsOption = true;
    QString DataSetError;
    TDataGrid::TGridDisplayState GridDisplayState;

    // For tests: how many lookup queries ran.
    int LookupQueriesRun() const { return FLookupQueries; }

private:
    void SetPlaceholderMode(TGmDisplayMode mode);
    // The widths FitPlaceholder measured, by text, in the grid's font.
    struct TPlaceholderFit
    {
        QFont Font;
        QHash<QString, int> Widths;
    } FPlaceholderFit;
    void SetupGridColumns(bool editMode, int forceRowCount);
    void FillLookupList(class TColSettingsObj &settings);
    void Status(const QString &message);
    void ReloadAlwaysShownEditor();
    TZField *FieldOfDisplayCol(int displayCol) const;
    // The column information of a display cell: its column's, or its row's
    // while transposed; null for the heading and record-number cells.
    const TColInfo *ColInfoOfCell(int displayCol, int displayRow) const;
    // A typed date, time or time stamp into its field; `displayFormat` is its
    // column's own format (empty: none), read with `displayLocale`.
    static void ApplyDateText(TZField &field, const QString &value, bool onUpdate, const QString &displayFormat,
                              const TFormatSettings &displayLocale);

    TGmDisplayMode FDisplayMode = dmEmpty;
    QString FEmptyText;   // the empty mode's text; empty: "No records"
    TZAbstractRODataset *FDataSet = nullptr;
    TZServerProvider FSourceProvider = spUnknown;
    std::vector<std::unique_ptr<TColumnCache>> FCacheList;
    QHash<int, TColumnCache *> FFieldCache;   // field index -> its CLOB cache
    int FLookupQueries = 0;
};
