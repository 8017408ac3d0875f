#pragma once

#include "export/ExportOptions.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TEncoding;
class TOpenFileDialogManager;

// The "Advanced Export" dialog: the export format (a topic tree), the cells
// to export (all, the current selection or a specific range), the options of
// the format, the target file and encoding, and optionally the choices stored
// as the quick export's defaults (through the program's export option
// handler).
//
// The caller sets the range maxima, the encoding and the options
// (LoadOptions), disables the selection choice when the grid has none, runs
// the dialog, and after OK takes the options back (SaveOptions) with
// ExportFilename and ExportFileEncoding. OK validates, asks for the file of a
// file format (a cancelled prompt keeps the dialog open) and stores the
// defaults when the save box is ticked. Questions and errors go through the
// dialog service. UI thread only.
class TExportOptionsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TExportOptionsForm(QWidget *parent = nullptr);
    ~TExportOptionsForm() override;

    using TExportFormat = TExportOptions::TExportFormat;

    // Every option from `options`, the format first; the file name and the
    // encoding are not taken, the four range values only when not 0.
    void LoadOptions(const TExportOptions &options);
    // Every option into `options` but the file name and the encoding.
    void SaveOptions(TExportOptions &options) const;
    // Disabling while "Current Selection" is chosen switches to "All".
    void EnableExportSelectionOption(bool enabled);

    // The end-row (end-column) edit takes the value, which becomes the
    // maximum of both edits of that axis.
    void SetSpecificRangeMaxRows(int value);
    void SetSpecificRangeMaxColumns(int value);
    int SpecificRangeMaxRows() const { return FMaxRows; }
    int SpecificRangeMaxColumns() const { return FMaxColumns; }

    // Shows the format's page, captions and tree leaf.
    void SetExportFormat(TExportFormat format);
    TExportFormat ExportFormat() const { return FValues.CurrentExportFormat; }
    // 0 all, 1 current selection, 2 specific range.
    void SetDataToExport(int value);
    int DataToExport() const { return FValues.DataToExport; }
    // Selects comma, semicolon, blank or TAB, else "Other" with the text.
    void SetFieldDelimiter(const QString &value);
    // Any text but empty, a single or a double quote becomes a double quote.
    void SetFieldQualifier(const QString &value);
    void SetRecordDelimiter(const QString &value);

    // The options as the last OK (or LoadOptions) left them.
    bool IncludeColumnHeaders() const { return FValues.IncludeColumnHeaders; }
    bool AlwaysQualifyFields() const { return FValues.AlwaysQualifyFields; }
    bool CSVUseSemiColon() const { return FValues.CSVUseSemiColon; }
    QString FieldDelimiter() const { return FValues.FieldDelimiter; }
    QString RecordDelimiter() const { return FValues.RecordDelimiter; }
    QString FieldQualifier() const { return FValues.FieldQualifier; }
    bool HTMLTableBorder() const { return FValues.HTMLTableBorder; }
    bool HTMLUseGridAlignment() const { return FValues.HTMLUseGridAlignment; }
    QString HTMLPageTitle() const { return FValues.HTMLPageTitle; }
    THTMLVAlignOption HTMLVerticalAlignment() const { return FValues.HTMLVerticalAlignment; }
    QString HTMLStyleSheet() const { return FValues.HTMLStyleSheet; }
    QString HTMLTableClassName() const { return FValues.HTMLTableClassName; }
    QString XMLRowSetName() const { return FValues.XMLRowSetName; }
    QString ExcelTemplateFilename() const { return FValues.SpreadTemplateFileName; }
    QString ExcelWorksheetName() const { return FValues.SpreadWorksheetName; }
    bool ExcelExportEmptyStringsAsNull() const { return FValues.SpreadExportEmptyStringsAsNull; }
    bool ExcelForceCellByCellTransfer() const { return FValues.SpreadForceCellByCellTransferMethod; }
    QString ExcelStartCell() const { return FValues.SpreadStartCell; }
    TIncludeSQLOption ExcelIncludeSQL() const { return FValues.SpreadIncludeSQL; }
    QString InsertTableName() const { return FValues.InsertTableName; }
    bool InsertUseDefaultForNull() const { return FValues.InsertUseDefaultForNull; }
    bool InsertUppercaseKeywords() const { return FValues.InsertUppercaseKeywords; }
    int SpecificRangeStartColumn() const { return FValues.SpecificRangeStartColumn; }
    int SpecificRangeStartRow() const { return FValues.SpecificRangeStartRow; }
    int SpecificRangeEndRow() const { return FValues.SpecificRangeEndRow; }
    int SpecificRangeEndColumn() const { return FValues.SpecificRangeEndColumn; }

    QString ExportFilename;
    const TEncoding *ExportFileEncoding;   // ANSI until the caller sets another

    // What OK does (the button calls it): validate, ask for the file, store
    // the defaults, close. Returns whether the dialog was closed with OK.
    bool OKButtonClick();
    void reject() override;

    QTreeWidget *TopicsTreeView;
    QRadioButton *AllRadioButton;
    QRadioButton *CurrentSelectionRadioButton;
    QRadioButton *SpecificRangeRadioButton;
    QSpinBox *StartRowEdit;
    QSpinBox *EndRowEdit;
    QSpinBox *StartColumnEdit;
    QSpinBox *EndColumnEdit;
    QCheckBox *IncludeHeadersCheckBox;
    QGroupBox *FormatGroupBox;
    QStackedWidget *OptionPages;
    QCheckBox *CSVAlwaysQualifyCheckBox;
    QCheckBox *CSVUseSemicolonCheckBox;
    QComboBox *FieldDelimiterComboBox;
    QLineEdit *FieldDelimiterEdit;
    QComboBox *FieldQualifierComboBox;
    QComboBox *RecordDelimiterComboBox;
    QLineEdit *RecordDelimiterEdit;
    QCheckBox *DelimAlwaysQualifyCheckBox;
    QLineEdit *HTMLPageTitleEdit;
    QLineEdit *HTMLStyleSheetEdit;
    QLineEdit *HTMLTableClassNameEdit;
    QCheckBox *HTMLTableBorderCheckBox;
    QCheckBox *HTMLUseGridAlignmentCheckBox;
    QComboBox *HTMLVerticalAlignmentComboBox;
    QLineEdit *XMLRowSetNameEdit;
    QLineEdit *ExcelTemplateEdit;
    QLineEdit *ExcelWorksheetNameEdit;
    QLineEdit *ExcelStartCellEdit;
    QComboBox *ExcelIncludeSQLComboBox;
    QCheckBox *ExcelEmptyStringsAsNullCheckBox;
    QCheckBox *ExcelForceCellByCellCheckBox;
    QLineEdit *InsertTableNameEdit;
    QCheckBox *InsertUseDefaultCheckBox;
    QCheckBox *InsertUppercaseCheckBox;
    QCheckBox *SaveAsDefaultCheckBox;

private:
    void buildTree();
    QWidget *buildRangeGroup();
    void buildPages();
    void rangeChosen();
    void chooseTemplate();
    void readControls();
    void storeDefaults() const;
    QTreeWidgetItem *leafOf(TExportFormat format) const;

    TExportOptions FValues;
    int FMaxRows = 0;
    int FMaxColumns = 0;
    std::unique_ptr<TOpenFileDialogManager> FTemplateDialog;
    QList<QWidget *> FRangeWidgets;
};
