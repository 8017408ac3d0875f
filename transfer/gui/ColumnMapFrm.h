#pragma once

#include "core/settings/StorageInterface.h"
#include "sql/vars/GridStrings.h"

#include <QDialog>
#include <QHash>
#include <QStringList>

#include <memory>
#include <vector>

class QPushButton;
class TColInfo;
class TDataGrid;
class TDBTableInfo;
class TZConnection;

namespace Tranvex {
class TDelimRecordReader;
class TTranvexOptions;
}

// Table column name -> date/time format text, as chosen in earlier mappings
// of the same run of the program.
using TColumnFormatCache = QHash<QString, QString>;

// "Map to database": one row per column of the source file with its label
// ("File Col 1(name)" with the header's name), a sample of the first record
// (cut to 30 characters), the proposed table column (by header name, else by
// position) and a date/time format (the cache's for that column). The table
// column is picked from a list that only takes the table's columns or the
// empty entry; the format is typed or chosen in the format dialog behind the
// cell's ellipsis.
//
// The rows live in GridStrings() (columns 0 label, 1 sample, 2 table column,
// 3 format); every finished row edit is written there. Headers and samples
// come from the import's own reader, so the dialog splits and decodes the
// file exactly as the import will. The dialog's size is stored through the
// application manager when there is one. UI thread only.
class TColMapForm : public QDialog
{
    Q_OBJECT

public:
    explicit TColMapForm(QWidget *parent = nullptr);
    ~TColMapForm() override;

    // Fills the rows from the reader (rewound first) for the table, and sets
    // up the grid. `cache` is read here and not kept. Raises the reader's
    // record errors.
    void Setup(const TDBTableInfo &table, Tranvex::TDelimRecordReader &reader,
               const Tranvex::TTranvexOptions &options, const TColumnFormatCache &cache);

    TGridStrings &GridStrings() { return FSal; }
    const QStringList &ColNameList() const { return FColNameList; }

    // The settings the format dialog keeps its history in (default: none).
    IOLStoragePtr FormatStorage;
    QString FormatRegPath;

    TDataGrid *MapGrid;
    QPushButton *OkButton;
    QPushButton *CancelButton;

    // Opens the format dialog for the current row (the ellipsis of the
    // format column).
    void EditFormat();
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void SetupGrid();
    void FinishRecordEdit(int recordNumber, const std::vector<std::unique_ptr<TColInfo>> &colList,
                          bool wasCanceled, bool &allow);
    void StoreOpenEdit();
    void FocusChanged(QWidget *old, QWidget *now);

    TGridStrings FSal{4};
    QStringList FColNameList;
    QStringList FColHeaders;
    QStringList FDataSamples;
    const TDBTableInfo *FTable = nullptr;
    bool FEditingFormat = false;
};

// Runs the mapping of the import file (read through `reader`) onto `table`
// (as written on the import page) above `parent`. On OK the specification's
// FColumnNameList gets each row's table column ("-IGNORE-" for none) and
// FColumnFormatList each row's format, the cache each row's format under its
// column name; true. False on Cancel, with nothing changed. Raises "Could not
// load columns from table.  Please check the table name." for a table
// without columns (no dialog then), the server's errors and the reader's.
bool MapImportColumns(TZConnection &session, const QString &table, Tranvex::TDelimRecordReader &reader,
                      Tranvex::TTranvexOptions &options, TColumnFormatCache &cache, QWidget *parent,
                      const IOLStoragePtr &formatStorage, const QString &formatRegPath);
