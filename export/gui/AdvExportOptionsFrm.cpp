/*
 * Shows the advanced export dialog: a tree of formats, the range of data to export, and one page
 * of options per kind of format. Choosing a tree item goes through SetExportFormat, which turns
 * the page and relabels the dialog; OK reads the controls into FValues, checks them, asks for a
 * target file where the format needs one, and closes with mrOk. FValues is the shared state
 * between LoadOptions, the controls, storeDefaults and SaveOptions. Callers set the row and column
 * maxima and the selection option before LoadOptions, because loading drops or replaces values
 * that those limits do not allow.
 */
#include "export/gui/AdvExportOptionsFrm.h"

#include "core/dialogs/Dialogs.h"
#include "core/dialogs/FileDialogManager.h"
#include "core/gui/DialogPlacement.h"
#include "core/io/EncodingMngr.h"
#include "export/ExportOptionHandler.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Indexes into OptionPages. The order must be the order in which buildPages adds its pages, since
// SetExportFormat passes the value straight to setCurrentIndex.
enum TOptionPage { pgCSV, pgDelimited, pgHTML, pgXML, pgExcel, pgInsert };

// Maps eight formats onto six pages: the three spreadsheet formats share pgExcel, so their
// differences are handled by hiding single controls in SetExportFormat.
TOptionPage pageOf(TExportOptions::TExportFormat format)
{
    switch (format) {
    case TExportOptions::efCSV: return pgCSV;
    case TExportOptions::efDelimited: return pgDelimited;
    case TExportOptions::efHTML: return pgHTML;
    case TExportOptions::efXML: return pgXML;
    case TExportOptions::efExcel:
    case TExportOptions::efCalc:
    case TExportOptions::efDirectExcel: return pgExcel;
    case TExportOptions::efInsertStmts: return pgInsert;
    }
    // Reached for a value outside the cases above, which is possible because the tree handler
    // casts a stored int to the enum.
    return pgCSV;
}

// "Calc (OpenOffice/LibreOffice)" gives "Calc".
QString shortName(TExportOptions::TExportFormat format)
{
    // The cut is made at a space followed by an opening bracket, so a display name without one is
    // returned whole.
    const QString name = ExportFormatInfo(format).DisplayName;
    const qsizetype cut = name.indexOf(QLatin1String(" ("));
    return cut < 0 ? name : name.left(cut);
}

// The box is made without a parent; the layout it is put in hands it to a widget once that layout
// is installed. The same holds for the other control helpers below.
QCheckBox *checkBox(const QString &caption, const QString &name, const QString &hint = {})
{
    auto *box = new QCheckBox(caption);
    box->setObjectName(name);
    box->setToolTip(hint);
    return box;
}

QLineEdit *lineEdit(const QString &name, const QString &hint = {})
{
    auto *edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setToolTip(hint);
    return edit;
}

QComboBox *comboBox(const QString &name, const QStringList &items)
{
    auto *combo = new QComboBox;
    combo->setObjectName(name);
    combo->addItems(items);
    return combo;
}

// The range 1 to 1 is a placeholder: until SetSpecificRangeMaxRows or SetSpecificRangeMaxColumns
// raises the maximum, the box can hold nothing but 1.
QSpinBox *rangeEdit(const QString &name)
{
    auto *spin = new QSpinBox;
    spin->setObjectName(name);
    spin->setGroupSeparatorShown(true);
    spin->setRange(1, 1);
    return spin;
}

// Wraps a filled layout in a widget, because a QStackedWidget takes widgets and not layouts.
// setLayout also makes the new widget the parent of the controls already in the layout.
QWidget *page(QLayout *layout)
{
    auto *w = new QWidget;
    w->setLayout(layout);
    return w;
}

// Item data role in column 0 that holds the TExportFormat as an int, on group headings as well as
// on leaves. buildTree writes it; leafOf and the tree's handler read it.
const int kFormatRole = Qt::UserRole;

} // namespace

// Builds all controls first and sets their state last: SetDataToExport and SetExportFormat touch
// the range group, the pages, the group box title and the save check box, so they would meet unset
// pointers if called earlier. ANSI is the encoding first offered to PromptExportFile until a file
// has been chosen.
TExportOptionsForm::TExportOptionsForm(QWidget *parent)
    : QDialog(parent), ExportFileEncoding(TEncoding::ANSI())
{
    setObjectName(QStringLiteral("ExportOptionsForm"));
    setWindowTitle(QStringLiteral("Advanced Export"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    TopicsTreeView = new QTreeWidget;
    TopicsTreeView->setObjectName(QStringLiteral("TopicsTreeView"));
    TopicsTreeView->setHeaderHidden(true);
    TopicsTreeView->setMinimumWidth(160);
    // Building the tree connects its handler but makes no item current, so SetExportFormat does
    // not run before the pages exist.
    buildTree();

    QWidget *rangeGroup = buildRangeGroup();

    FormatGroupBox = new QGroupBox;
    FormatGroupBox->setObjectName(QStringLiteral("FormatGroupBox"));
    OptionPages = new QStackedWidget;
    OptionPages->setObjectName(QStringLiteral("OptionPages"));
    buildPages();
    (new QVBoxLayout(FormatGroupBox))->addWidget(OptionPages);

    // The caption is empty because SetExportFormat writes it with the name of the format.
    SaveAsDefaultCheckBox = checkBox(QString(), QStringLiteral("SaveAsDefaultCheckBox"));
    auto *okButton = new QPushButton(QStringLiteral("OK"));
    okButton->setObjectName(QStringLiteral("OKButton"));
    okButton->setDefault(true);
    auto *cancelButton = new QPushButton(QStringLiteral("Cancel"));
    cancelButton->setObjectName(QStringLiteral("CancelButton"));
    connect(okButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });
    // Cancel goes through the overridden reject, the same way as the Escape key and the window's
    // close button, so all three end with mrCancel.
    connect(cancelButton, &QPushButton::clicked, this, &TExportOptionsForm::reject);

    auto *right = new QVBoxLayout;
    right->addWidget(rangeGroup);
    right->addWidget(FormatGroupBox, 1);
    auto *top = new QHBoxLayout;
    top->addWidget(TopicsTreeView);
    top->addLayout(right, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(SaveAsDefaultCheckBox);
    bottom->addStretch();
    bottom->addWidget(okButton);
    bottom->addWidget(cancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);

    // Starting state for a dialog on which LoadOptions is not called; LoadOptions replaces the row
    // set name, the range choice and the format.
    XMLRowSetNameEdit->setText(QStringLiteral("DATA"));
    SetDataToExport(0);
    SetExportFormat(TExportOptions::efCSV);
}

// Defined here, where TOpenFileDialogManager is a complete type, which the std::unique_ptr in
// FTemplateDialog needs in order to delete it.
TExportOptionsForm::~TExportOptionsForm() = default;

// Fills the tree from a table of groups and connects the selection to SetExportFormat. A format
// must be a leaf here to be shown as selected, since leafOf searches the leaves.
void TExportOptionsForm::buildTree()
{
    struct Node
    {
        // Plain Latin-1 text, converted when the heading item is made.
        const char *Caption;
        // The format that a click on the heading itself stands for; in each group below it is the
        // first leaf.
        TExportFormat Format;
        // The formats listed under the heading, in display order.
        QList<TExportFormat> Leaves;
    };
    const Node groups[] = {
        {"Delimited Formats:", TExportOptions::efCSV, {TExportOptions::efCSV, TExportOptions::efDelimited}},
        {"Spreadsheet Formats:",
         TExportOptions::efExcel,
         {TExportOptions::efExcel, TExportOptions::efDirectExcel, TExportOptions::efCalc}},
        {"MarkUp/Web Formats:", TExportOptions::efHTML, {TExportOptions::efHTML, TExportOptions::efXML}},
        {"SQL Formats:", TExportOptions::efInsertStmts, {TExportOptions::efInsertStmts}},
    };
    for (const Node &group : groups) {
        // Passing the tree as parent adds the item to it and gives it ownership; the leaves below
        // belong to their heading in the same way.
        auto *item = new QTreeWidgetItem(TopicsTreeView, {QString::fromLatin1(group.Caption)});
        // With a format on the heading, the handler needs no special case: a click on "Spreadsheet
        // Formats:" calls SetExportFormat(efExcel), which then moves the highlight to the Excel
        // leaf.
        item->setData(0, kFormatRole, int(group.Format));
        for (TExportFormat format : group.Leaves) {
            auto *leaf = new QTreeWidgetItem(item, {ExportFormatInfo(format).TreeName});
            leaf->setData(0, kFormatRole, int(format));
        }
    }
    TopicsTreeView->expandAll();
    connect(TopicsTreeView, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        // The current item can become null, for instance when leafOf finds nothing to select, and
        // then the format stays as it was.
        if (item)
            SetExportFormat(TExportFormat(item->data(0, kFormatRole).toInt()));
    });
}

// Builds the range controls and returns the group box without a parent; the constructor places it
// in its layout. The labels and spin boxes of the specific range are collected in FRangeWidgets so
// that rangeChosen can show or hide them together.
QWidget *TExportOptionsForm::buildRangeGroup()
{
    auto *group = new QGroupBox(QStringLiteral("Data to Export"));
    AllRadioButton = new QRadioButton(QStringLiteral("All"));
    AllRadioButton->setObjectName(QStringLiteral("AllRadioButton"));
    CurrentSelectionRadioButton = new QRadioButton(QStringLiteral("Current Selection"));
    CurrentSelectionRadioButton->setObjectName(QStringLiteral("CurrentSelectionRadioButton"));
    SpecificRangeRadioButton = new QRadioButton(QStringLiteral("Specific Range"));
    SpecificRangeRadioButton->setObjectName(QStringLiteral("SpecificRangeRadioButton"));
    SpecificRangeRadioButton->setToolTip(QStringLiteral("Use to enter a specific range of data to export."));
    StartRowEdit = rangeEdit(QStringLiteral("StartRowEdit"));
    EndRowEdit = rangeEdit(QStringLiteral("EndRowEdit"));
    StartColumnEdit = rangeEdit(QStringLiteral("StartColumnEdit"));
    EndColumnEdit = rangeEdit(QStringLiteral("EndColumnEdit"));
    IncludeHeadersCheckBox = checkBox(QStringLiteral("Include Headers"), QStringLiteral("IncludeHeadersCheckBox"),
                                      QStringLiteral("Include headers/column titles (does not apply to xml export.)"));
    // A change of choice makes two radio buttons emit toggled, one going off and one going on.
    // Acting on the one going on handles the change once, when the other is already off.
    for (QRadioButton *radio : {AllRadioButton, CurrentSelectionRadioButton, SpecificRangeRadioButton})
        connect(radio, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                rangeChosen();
        });

    auto *grid = new QGridLayout(group);
    grid->addWidget(AllRadioButton, 0, 0);
    grid->addWidget(CurrentSelectionRadioButton, 1, 0);
    grid->addWidget(SpecificRangeRadioButton, 2, 0);
    // The four pairs take grid rows 0 to 3 in columns 1 and 2, beside the three radio buttons and
    // the header check box in column 0.
    const std::pair<const char *, QSpinBox *> edits[] = {
        {"Start Row:", StartRowEdit}, {"End Row:", EndRowEdit},
        {"Start Column:", StartColumnEdit}, {"End Column:", EndColumnEdit}};
    int row = 0;
    for (const auto &[caption, edit] : edits) {
        auto *label = new QLabel(QString::fromLatin1(caption));
        label->setBuddy(edit);
        grid->addWidget(label, row, 1);
        grid->addWidget(edit, row, 2);
        // The label goes in with its edit; otherwise its caption would stay visible when the range
        // is hidden.
        FRangeWidgets << label << edit;
        ++row;
    }
    grid->addWidget(IncludeHeadersCheckBox, 3, 0);
    return group;
}

// Creates the option controls and adds one page per TOptionPage value, in that order. A page
// added, moved or removed here needs the same change in the enum, or formats will open the wrong
// options.
void TExportOptionsForm::buildPages()
{
    // CSV
    CSVAlwaysQualifyCheckBox = checkBox(QStringLiteral("Always qualify fields"), QStringLiteral("CSVAlwaysQualifyCheckBox"),
                                        QStringLiteral("Surrounds all fields with quotes even if they aren't needed."));
    CSVUseSemicolonCheckBox = checkBox(
        QStringLiteral("Use Semicolon instead of comma"), QStringLiteral("CSVUseSemicolonCheckBox"),
        QStringLiteral("Use semicolon instead of a comma (generally useful only if the decimal character is a comma.)"));
    {
        auto *column = new QVBoxLayout;
        column->addWidget(CSVAlwaysQualifyCheckBox);
        column->addWidget(CSVUseSemicolonCheckBox);
        column->addStretch();
        OptionPages->addWidget(page(column));
    }

    // Delimited
    FieldDelimiterComboBox = comboBox(QStringLiteral("FieldDelimiterComboBox"),
                                      {QStringLiteral("<Comma>"), QStringLiteral("<Semi-Colon>"), QStringLiteral("<Space>"),
                                       QStringLiteral("<Tab>"), QStringLiteral("Other")});
    // Holds a free delimiter and is shown while the combo box stands on "Other". The positions of
    // the other entries are matched by the lists in SetFieldDelimiter and readControls, so all
    // three must change together.
    FieldDelimiterEdit = lineEdit(QStringLiteral("FieldDelimiterEdit"));
    FieldQualifierComboBox = comboBox(QStringLiteral("FieldQualifierComboBox"),
                                      {QStringLiteral("None"), QStringLiteral("Double quote"), QStringLiteral("Single quote")});
    RecordDelimiterComboBox = comboBox(QStringLiteral("RecordDelimiterComboBox"),
                                       {QStringLiteral("<crlf>"), QStringLiteral("<cr>"), QStringLiteral("<lf>"),
                                        QStringLiteral("Other")});
    RecordDelimiterEdit = lineEdit(QStringLiteral("RecordDelimiterEdit"));
    DelimAlwaysQualifyCheckBox = checkBox(QStringLiteral("Always qualify fields"), QStringLiteral("DelimAlwaysQualifyCheckBox"),
                                          QStringLiteral("Surrounds all fields with quotes even if they aren't needed."));
    // Index 4 is "Other", the last of the five entries; the record delimiter below has four
    // entries, so its "Other" is index 3.
    connect(FieldDelimiterComboBox, &QComboBox::currentIndexChanged, this,
            [this](int index) { FieldDelimiterEdit->setVisible(index == 4); });
    connect(RecordDelimiterComboBox, &QComboBox::currentIndexChanged, this,
            [this](int index) { RecordDelimiterEdit->setVisible(index == 3); });
    // One option behind two boxes: the delimited page's click carries over.
    connect(DelimAlwaysQualifyCheckBox, &QCheckBox::clicked, CSVAlwaysQualifyCheckBox, &QCheckBox::setChecked);
    // The combo boxes already stood on index 0 when the handlers were connected, so no signal has
    // hidden the edits yet. The explicit hide also survives the later move into the page.
    FieldDelimiterEdit->setVisible(false);
    RecordDelimiterEdit->setVisible(false);
    {
        auto *form = new QFormLayout;
        auto *fieldRow = new QHBoxLayout;
        fieldRow->addWidget(FieldDelimiterComboBox);
        fieldRow->addWidget(FieldDelimiterEdit);
        form->addRow(QStringLiteral("Field Delimiter:"), fieldRow);
        form->addRow(QStringLiteral("Field Qualifier:"), FieldQualifierComboBox);
        auto *recordRow = new QHBoxLayout;
        recordRow->addWidget(RecordDelimiterComboBox);
        recordRow->addWidget(RecordDelimiterEdit);
        form->addRow(QStringLiteral("Record Delimiter:"), recordRow);
        form->addRow(DelimAlwaysQualifyCheckBox);
        OptionPages->addWidget(page(form));
    }

    // HTML
    HTMLPageTitleEdit = lineEdit(QStringLiteral("HTMLPageTitleEdit"));
    HTMLStyleSheetEdit = lineEdit(QStringLiteral("HTMLStyleSheetEdit"));
    HTMLTableClassNameEdit = lineEdit(
        QStringLiteral("HTMLTableClassNameEdit"),
        QStringLiteral("Class name for the Table tag.  The class name will be used in the Embedded Style sheet if "
                       "UseGridAlignment is chekced or a vertical alignment is specified."));
    // The pattern also matches empty text, so the field can be cleared; OKButtonClick refuses an
    // empty name when the chosen options depend on it.
    HTMLTableClassNameEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9_-]*")), HTMLTableClassNameEdit));
    HTMLTableBorderCheckBox = checkBox(QStringLiteral("&Table border"), QStringLiteral("HTMLTableBorderCheckBox"));
    HTMLUseGridAlignmentCheckBox = checkBox(QStringLiteral("&Use grid alignment"), QStringLiteral("HTMLUseGridAlignmentCheckBox"),
                                            QStringLiteral("Sets column alignments to match the grid columns"));
    // The index is cast directly to and from THTMLVAlignOption in readControls and LoadOptions, so
    // the entries must stay in the order of that enum's values.
    HTMLVerticalAlignmentComboBox = comboBox(QStringLiteral("HTMLVerticalAlignmentComboBox"),
                                             {QStringLiteral("Default"), QStringLiteral("Top"), QStringLiteral("Middle"),
                                              QStringLiteral("Bottom")});
    {
        auto *form = new QFormLayout;
        form->addRow(QStringLiteral("&Page Title:"), HTMLPageTitleEdit);
        form->addRow(QStringLiteral("&Style Sheet:"), HTMLStyleSheetEdit);
        form->addRow(QStringLiteral("Table Class Name:"), HTMLTableClassNameEdit);
        form->addRow(HTMLTableBorderCheckBox);
        form->addRow(HTMLUseGridAlignmentCheckBox);
        form->addRow(QStringLiteral("&Vertical Alignment:"), HTMLVerticalAlignmentComboBox);
        OptionPages->addWidget(page(form));
    }

    // XML
    XMLRowSetNameEdit = lineEdit(QStringLiteral("XMLRowSetNameEdit"));
    {
        auto *form = new QFormLayout;
        form->addRow(QStringLiteral("Rowset Name:"), XMLRowSetNameEdit);
        OptionPages->addWidget(page(form));
    }

    // Spreadsheets
    ExcelTemplateEdit = lineEdit(QStringLiteral("ExcelTemplateEdit"),
                                 QStringLiteral("Existing spreadsheet file that you'd like to export data into."));
    // Puts the browse button inside the edit, at its right end in a left-to-right layout. The
    // action belongs to the edit, so no pointer to it is kept.
    QAction *browse = ExcelTemplateEdit->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    connect(browse, &QAction::triggered, this, &TExportOptionsForm::chooseTemplate);
    ExcelWorksheetNameEdit = lineEdit(QStringLiteral("ExcelWorksheetNameEdit"),
                                      QStringLiteral("Name of worksheet in the template file that data will be exported into."));
    ExcelStartCellEdit = lineEdit(QStringLiteral("ExcelStartCellEdit"),
                                  QStringLiteral("Spreadsheet Cell reference for placing data (default is cell A1)"));
    ExcelStartCellEdit->setText(QStringLiteral("A1"));
    ExcelIncludeSQLComboBox = new QComboBox;
    ExcelIncludeSQLComboBox->setObjectName(QStringLiteral("ExcelIncludeSQLComboBox"));
    ExcelIncludeSQLComboBox->setToolTip(QStringLiteral("Options for including the query text along with the results"));
    // Each entry carries its TIncludeSQLOption as item data, and loading and reading go by that
    // data. Entries can therefore be reordered without changing the meaning of stored options,
    // unlike the vertical alignment list.
    const std::pair<const char *, TIncludeSQLOption> includeSQL[] = {
        {"No SQL", isNone}, {"SQL above data", isAboveData}, {"SQL below data", isBelowData}, {"SQL on next sheet", isNextSheet}};
    for (const auto &[text, value] : includeSQL)
        ExcelIncludeSQLComboBox->addItem(QString::fromLatin1(text), int(value));
    ExcelEmptyStringsAsNullCheckBox = checkBox(QStringLiteral("Export empty strings as null"),
                                               QStringLiteral("ExcelEmptyStringsAsNullCheckBox"),
                                               QStringLiteral("Exports null values for empty strings."));
    // Shares the page with Calc and the direct Excel format, but SetExportFormat shows it for
    // efExcel alone.
    ExcelForceCellByCellCheckBox = checkBox(QStringLiteral("Force cell by cell transfer method"),
                                            QStringLiteral("ExcelForceCellByCellCheckBox"),
                                            QStringLiteral("Generally only used if the standard method fails due to large data size."));
    {
        auto *form = new QFormLayout;
        form->addRow(QStringLiteral("Template Filename:"), ExcelTemplateEdit);
        form->addRow(QStringLiteral("Worksheet Name:"), ExcelWorksheetNameEdit);
        form->addRow(QStringLiteral("Starting Cell:"), ExcelStartCellEdit);
        form->addRow(QStringLiteral("Include SQL:"), ExcelIncludeSQLComboBox);
        form->addRow(ExcelEmptyStringsAsNullCheckBox);
        form->addRow(ExcelForceCellByCellCheckBox);
        OptionPages->addWidget(page(form));
    }

    // INSERT statements
    InsertTableNameEdit = lineEdit(QStringLiteral("InsertTableNameEdit"),
                                   QStringLiteral("The name of the table to use in the insert statement.   (Note: this option "
                                                  "is not saved when save as default is selected)."));
    InsertUseDefaultCheckBox = checkBox(QStringLiteral("Use the DEFAULT keyword for null fields"),
                                        QStringLiteral("InsertUseDefaultCheckBox"));
    InsertUppercaseCheckBox = checkBox(QStringLiteral("Uppercase Keywords"), QStringLiteral("InsertUppercaseCheckBox"));
    {
        auto *form = new QFormLayout;
        form->addRow(QStringLiteral("Table Name:"), InsertTableNameEdit);
        form->addRow(InsertUseDefaultCheckBox);
        form->addRow(InsertUppercaseCheckBox);
        OptionPages->addWidget(page(form));
    }
}

// Searches the leaves and skips the headings, which carry the same format number as their first
// leaf. Returns nullptr when no leaf has the format.
QTreeWidgetItem *TExportOptionsForm::leafOf(TExportFormat format) const
{
    for (int g = 0; g < TopicsTreeView->topLevelItemCount(); ++g) {
        QTreeWidgetItem *group = TopicsTreeView->topLevelItem(g);
        for (int i = 0; i < group->childCount(); ++i)
            if (group->child(i)->data(0, kFormatRole).toInt() == int(format))
                return group->child(i);
    }
    return nullptr;
}

// The single place where the current format changes, whether from the tree, the constructor or
// LoadOptions. readControls does not set CurrentExportFormat, so the value written here is the one
// that OK validates and SaveOptions hands out.
void TExportOptionsForm::SetExportFormat(TExportFormat format)
{
    FValues.CurrentExportFormat = format;
    OptionPages->setCurrentIndex(pageOf(format));
    ExcelForceCellByCellCheckBox->setVisible(format == TExportOptions::efExcel);
    // Hiding the box does not uncheck it: its state is still read, and it is there again when
    // another format is chosen.
    IncludeHeadersCheckBox->setVisible(format != TExportOptions::efInsertStmts);
    const QString name = shortName(format);
    FormatGroupBox->setTitle(QStringLiteral("%1 Options").arg(name));
    SaveAsDefaultCheckBox->setText(QStringLiteral("Save options as default for %1 export").arg(name));
    // Without the blocker, setCurrentItem would emit currentItemChanged and call this method again
    // from within itself. The blocker is released at the end of the scope, so later clicks are
    // reported.
    const QSignalBlocker quiet(TopicsTreeView);
    TopicsTreeView->setCurrentItem(leafOf(format));
}

// Takes 0 for all data, 1 for the current selection and 2 for a specific range; other values count
// as 0.
void TExportOptionsForm::SetDataToExport(int value)
{
    // A saved choice of 1 falls back to all data when there is no selection to export, so
    // EnableExportSelectionOption must be called before LoadOptions for this to take effect on
    // loading.
    if (value == 1 && !CurrentSelectionRadioButton->isEnabled())
        value = 0;
    QRadioButton *radio = value == 1 ? CurrentSelectionRadioButton
                          : value == 2 ? SpecificRangeRadioButton
                                       : AllRadioButton;
    radio->setChecked(true);
    // setChecked emits no toggled signal when the button is already checked, so the call is made
    // directly to bring FValues and the range controls into line. After a real change it merely
    // runs twice.
    rangeChosen();
}

// Derives DataToExport from the radio buttons and shows the range controls for value 2. Like the
// format, this value is kept up to date here and is not set by readControls.
void TExportOptionsForm::rangeChosen()
{
    FValues.DataToExport = CurrentSelectionRadioButton->isChecked() ? 1 : SpecificRangeRadioButton->isChecked() ? 2 : 0;
    const bool specific = FValues.DataToExport == 2;
    for (QWidget *w : std::as_const(FRangeWidgets)) {
        w->setEnabled(specific);
        w->setVisible(specific);
    }
}

// Disabling the option while it is chosen moves the choice to all data. Enabling it again does not
// bring the earlier choice back.
void TExportOptionsForm::EnableExportSelectionOption(bool enabled)
{
    CurrentSelectionRadioButton->setEnabled(enabled);
    if (!enabled && CurrentSelectionRadioButton->isChecked())
        SetDataToExport(0);
}

// Sets the upper limit for both row edits and proposes the last row as the end. Call it before
// LoadOptions: a later call would overwrite the loaded end row.
void TExportOptionsForm::SetSpecificRangeMaxRows(int value)
{
    FMaxRows = value;
    // An empty grid gives 0, below the minimum of 1, so the limit is held at 1. The end row then
    // shows 1 as well, because setValue clamps, while FMaxRows keeps the 0.
    StartRowEdit->setMaximum(std::max(value, 1));
    EndRowEdit->setMaximum(std::max(value, 1));
    EndRowEdit->setValue(value);
}

// Does for columns what SetSpecificRangeMaxRows does for rows, with the same floor of 1 and the
// same need to run before LoadOptions.
void TExportOptionsForm::SetSpecificRangeMaxColumns(int value)
{
    FMaxColumns = value;
    StartColumnEdit->setMaximum(std::max(value, 1));
    EndColumnEdit->setMaximum(std::max(value, 1));
    EndColumnEdit->setValue(value);
}

// Selects the matching entry, or "Other" with the text in the edit. A semicolon is found at index
// 1 and clears the edit; "|" is not found, so the combo box goes to index 4 and the edit shows
// "|". An empty value also counts as "Other".
void TExportOptionsForm::SetFieldDelimiter(const QString &value)
{
    const QStringList known = {QStringLiteral(","), QStringLiteral(";"), QStringLiteral(" "), QStringLiteral("\t")};
    const qsizetype index = known.indexOf(value);
    FieldDelimiterComboBox->setCurrentIndex(index < 0 ? 4 : int(index));
    FieldDelimiterEdit->setText(index < 0 ? value : QString());
    FValues.FieldDelimiter = value;
}

// Knows three outcomes: empty text gives none, a single quote gives itself, and anything else
// becomes a double quote, in the combo box as well as in FValues.
void TExportOptionsForm::SetFieldQualifier(const QString &value)
{
    const int index = value.isEmpty() ? 0 : value == u"'" ? 2 : 1;
    FieldQualifierComboBox->setCurrentIndex(index);
    FValues.FieldQualifier = index == 0 ? QString() : index == 2 ? QStringLiteral("'") : QStringLiteral("\"");
}

// Works like SetFieldDelimiter with three known values: "\n" is found at index 2, while an unknown
// text selects index 3 and goes into the edit. The list must keep the order of the combo box.
void TExportOptionsForm::SetRecordDelimiter(const QString &value)
{
    const QStringList known = {QStringLiteral("\r\n"), QStringLiteral("\r"), QStringLiteral("\n")};
    const qsizetype index = known.indexOf(value);
    RecordDelimiterComboBox->setCurrentIndex(index < 0 ? 3 : int(index));
    RecordDelimiterEdit->setText(index < 0 ? value : QString());
    FValues.RecordDelimiter = value;
}

// Copies the options into the controls, then reads them back. The format and the range choice go
// through their setters, which also update what is visible. File name, encoding and the other
// fields that SaveOptions preserves have no control here and are not taken.
void TExportOptionsForm::LoadOptions(const TExportOptions &options)
{
    SetExportFormat(options.CurrentExportFormat);
    SetDataToExport(options.DataToExport);
    IncludeHeadersCheckBox->setChecked(options.IncludeColumnHeaders);
    CSVAlwaysQualifyCheckBox->setChecked(options.AlwaysQualifyFields);
    // setChecked does not emit clicked, so the connection between the two boxes does not carry
    // this value over and both must be set.
    DelimAlwaysQualifyCheckBox->setChecked(options.AlwaysQualifyFields);
    CSVUseSemicolonCheckBox->setChecked(options.CSVUseSemiColon);
    SetFieldDelimiter(options.FieldDelimiter);
    SetRecordDelimiter(options.RecordDelimiter);
    SetFieldQualifier(options.FieldQualifier);
    HTMLTableBorderCheckBox->setChecked(options.HTMLTableBorder);
    HTMLUseGridAlignmentCheckBox->setChecked(options.HTMLUseGridAlignment);
    HTMLPageTitleEdit->setText(options.HTMLPageTitle);
    HTMLVerticalAlignmentComboBox->setCurrentIndex(int(options.HTMLVerticalAlignment));
    HTMLStyleSheetEdit->setText(options.HTMLStyleSheet);
    HTMLTableClassNameEdit->setText(options.HTMLTableClassName);
    XMLRowSetNameEdit->setText(options.XMLRowSetName);
    ExcelTemplateEdit->setText(options.SpreadTemplateFileName);
    ExcelWorksheetNameEdit->setText(options.SpreadWorksheetName);
    ExcelEmptyStringsAsNullCheckBox->setChecked(options.SpreadExportEmptyStringsAsNull);
    ExcelForceCellByCellCheckBox->setChecked(options.SpreadForceCellByCellTransferMethod);
    ExcelStartCellEdit->setText(options.SpreadStartCell);
    // findData gives -1 for a value that is not in the list; the combo box is then left without a
    // selection, and readControls reads 0 from it.
    ExcelIncludeSQLComboBox->setCurrentIndex(ExcelIncludeSQLComboBox->findData(int(options.SpreadIncludeSQL)));
    InsertTableNameEdit->setText(options.InsertTableName);
    InsertUseDefaultCheckBox->setChecked(options.InsertUseDefaultForNull);
    InsertUppercaseCheckBox->setChecked(options.InsertUppercaseKeywords);
    // A range value above its axis's maximum is not taken.
    const auto setRange = [](QSpinBox *edit, int value) {
        // Zero is skipped too, leaving the edit as it stands. With a maximum of 500 rows, a saved
        // end row of 800 is ignored and the edit stays at 500, while 200 is taken.
        if (value != 0 && value <= edit->maximum())
            edit->setValue(value);
    };
    setRange(StartColumnEdit, options.SpecificRangeStartColumn);
    setRange(StartRowEdit, options.SpecificRangeStartRow);
    setRange(EndRowEdit, options.SpecificRangeEndRow);
    setRange(EndColumnEdit, options.SpecificRangeEndColumn);
    // Reading back makes FValues hold what the controls accepted, such as a range value that was
    // not taken, so SaveOptions gives consistent values even before OK.
    readControls();
}

// Copies the controls into FValues, except for CurrentExportFormat and DataToExport, which
// SetExportFormat and rangeChosen maintain. Controls on pages that are not showing are read as
// well, so their settings are kept with the rest.
void TExportOptionsForm::readControls()
{
    TExportOptions &v = FValues;
    v.IncludeColumnHeaders = IncludeHeadersCheckBox->isChecked();
    // Two boxes stand for this one field, so the box on the current format's page decides; for
    // formats with neither box the field becomes false. The boxes themselves are untouched, so
    // switching back to CSV and pressing OK reads the CSV box again.
    v.AlwaysQualifyFields = v.CurrentExportFormat == TExportOptions::efCSV         ? CSVAlwaysQualifyCheckBox->isChecked()
                            : v.CurrentExportFormat == TExportOptions::efDelimited ? DelimAlwaysQualifyCheckBox->isChecked()
                                                                                   : false;
    v.CSVUseSemiColon = CSVUseSemicolonCheckBox->isChecked();
    static const QString delimiters[] = {QStringLiteral(","), QStringLiteral(";"), QStringLiteral(" "), QStringLiteral("\t")};
    const int field = FieldDelimiterComboBox->currentIndex();
    // Indexes 0 to 3 pick from the list, so 3 gives a tab. Index 4, "Other", and -1, no selection,
    // take the text of the edit, which may be empty.
    v.FieldDelimiter = field >= 0 && field < 4 ? delimiters[field] : FieldDelimiterEdit->text();
    const int qualifier = FieldQualifierComboBox->currentIndex();
    v.FieldQualifier = qualifier == 1 ? QStringLiteral("\"") : qualifier == 2 ? QStringLiteral("'") : QString();
    static const QString records[] = {QStringLiteral("\r\n"), QStringLiteral("\r"), QStringLiteral("\n")};
    const int record = RecordDelimiterComboBox->currentIndex();
    v.RecordDelimiter = record >= 0 && record < 3 ? records[record] : RecordDelimiterEdit->text();
    v.HTMLTableBorder = HTMLTableBorderCheckBox->isChecked();
    v.HTMLUseGridAlignment = HTMLUseGridAlignmentCheckBox->isChecked();
    v.HTMLPageTitle = HTMLPageTitleEdit->text();
    // A combo box without a selection reports -1; the lower bound turns that into the first entry
    // instead of an invalid enum value.
    v.HTMLVerticalAlignment = THTMLVAlignOption(std::max(0, HTMLVerticalAlignmentComboBox->currentIndex()));
    v.HTMLStyleSheet = HTMLStyleSheetEdit->text();
    v.HTMLTableClassName = HTMLTableClassNameEdit->text();
    v.XMLRowSetName = XMLRowSetNameEdit->text();
    v.SpreadTemplateFileName = ExcelTemplateEdit->text();
    v.SpreadWorksheetName = ExcelWorksheetNameEdit->text();
    v.SpreadExportEmptyStringsAsNull = ExcelEmptyStringsAsNullCheckBox->isChecked();
    v.SpreadForceCellByCellTransferMethod = ExcelForceCellByCellCheckBox->isChecked();
    // A cleared start cell falls back to A1 here, so FValues does not carry an empty cell
    // reference.
    v.SpreadStartCell = ExcelStartCellEdit->text().isEmpty() ? QStringLiteral("A1") : ExcelStartCellEdit->text();
    v.SpreadIncludeSQL = TIncludeSQLOption(ExcelIncludeSQLComboBox->currentData().toInt());
    v.InsertTableName = InsertTableNameEdit->text();
    v.InsertUseDefaultForNull = InsertUseDefaultCheckBox->isChecked();
    v.InsertUppercaseKeywords = InsertUppercaseCheckBox->isChecked();
    // The four numbers are read whatever the range choice is; they apply when DataToExport is 2.
    // The start is not compared with the end here.
    v.SpecificRangeStartColumn = StartColumnEdit->value();
    v.SpecificRangeStartRow = StartRowEdit->value();
    v.SpecificRangeEndRow = EndRowEdit->value();
    v.SpecificRangeEndColumn = EndColumnEdit->value();
}

// Replaces the caller's options with FValues but carries over six fields that the dialog has no
// control for. A new field of that kind in TExportOptions must be saved and restored here too, or
// it will be overwritten. The controls are not read, so edits show up after OKButtonClick has run;
// the chosen file stays in ExportFilename and ExportFileEncoding.
void TExportOptionsForm::SaveOptions(TExportOptions &options) const
{
    const QString fileName = options.Filename;
    const TEncoding *encoding = options.RequestedEncoding;
    TGridRangeInfo *range = options.GridRangeInfo;
    const bool debug = options.DebugMode;
    const bool close = options.SpreadCloseApplication;
    const bool overwrite = options.SpreadFileOverwriteWarning;
    options = FValues;
    options.Filename = fileName;
    options.RequestedEncoding = encoding;
    options.GridRangeInfo = range;
    options.DebugMode = debug;
    options.SpreadCloseApplication = close;
    options.SpreadFileOverwriteWarning = overwrite;
}

// Hands the settings of the current format to the option handler and has it store them. Settings
// of other formats are left out, even if they were edited in the same session, and so are the
// range choice and its numbers. Without a handler nothing is stored.
void TExportOptionsForm::storeDefaults() const
{
    TExportOptionHandler *handler = GetExportOptionHandler();
    if (!handler)
        return;
    const TExportOptions &v = FValues;
    // Stored for each format, including INSERT statements, where the box is hidden and its last
    // state is used.
    handler->SetOption(QStringLiteral("IncludeColumnHeaders"), v.IncludeColumnHeaders);
    switch (v.CurrentExportFormat) {
    case TExportOptions::efCSV:
        // CSV and delimited text write the same key, so a default saved for one replaces the value
        // saved for the other.
        handler->SetOption(QStringLiteral("AlwaysQualifyFields"), v.AlwaysQualifyFields);
        handler->SetOption(QStringLiteral("CSVUseSemiColon"), v.CSVUseSemiColon);
        break;
    case TExportOptions::efDelimited:
        handler->SetOption(QStringLiteral("AlwaysQualifyFields"), v.AlwaysQualifyFields);
        handler->SetOption(QStringLiteral("FieldDelimiter"), v.FieldDelimiter);
        handler->SetOption(QStringLiteral("RecordDelimiter"), v.RecordDelimiter);
        handler->SetOption(QStringLiteral("FieldQualifier"), v.FieldQualifier);
        break;
    case TExportOptions::efHTML:
        handler->SetOption(QStringLiteral("HTMLPageTitle"), v.HTMLPageTitle);
        handler->SetOption(QStringLiteral("HTMLStyleSheet"), v.HTMLStyleSheet);
        handler->SetOption(QStringLiteral("HTMLTableBorder"), v.HTMLTableBorder);
        handler->SetOption(QStringLiteral("HTMLUseGridAlignment"), v.HTMLUseGridAlignment);
        handler->SetOption(QStringLiteral("HTMLTableClassName"), v.HTMLTableClassName);
        handler->SetOption(QStringLiteral("HTMLVerticalAlignment"), int(v.HTMLVerticalAlignment));
        break;
    case TExportOptions::efXML:
        handler->SetOption(QStringLiteral("XMLRowSetName"), v.XMLRowSetName);
        break;
    case TExportOptions::efExcel:
    case TExportOptions::efCalc:
    case TExportOptions::efDirectExcel:
        // The three spreadsheet formats share one set of keys, so the last one saved sets them
        // all. The key names begin with "Spreadsheet" where the fields begin with "Spread"; they
        // identify the stored values and must not be changed to match the fields.
        handler->SetOption(QStringLiteral("SpreadsheetTemplateFileName"), v.SpreadTemplateFileName);
        handler->SetOption(QStringLiteral("SpreadsheetWorksheetName"), v.SpreadWorksheetName);
        handler->SetOption(QStringLiteral("SpreadsheetExportEmptyStringsAsNull"), v.SpreadExportEmptyStringsAsNull);
        handler->SetOption(QStringLiteral("SpreadsheetForceCellByCellTransferMethod"), v.SpreadForceCellByCellTransferMethod);
        handler->SetOption(QStringLiteral("SpreadsheetStartCell"), v.SpreadStartCell);
        handler->SetOption(QStringLiteral("SpreadsheetIncludeSQL"), int(v.SpreadIncludeSQL));
        break;
    case TExportOptions::efInsertStmts:
        // The table name is left out on purpose, as the hint on its edit tells the user.
        handler->SetOption(QStringLiteral("InsertUppercaseKeywords"), v.InsertUppercaseKeywords);
        handler->SetOption(QStringLiteral("InsertUseDefaultForNull"), v.InsertUseDefaultForNull);
        break;
    }
    handler->SaveToStorage(false);
}

// Reads, validates, asks for the file, stores defaults and closes, in that order. Returns false
// and leaves the dialog open with its contents when a check fails or the file prompt is cancelled.
bool TExportOptionsForm::OKButtonClick()
{
    readControls();
    const TExportOptions &v = FValues;
    // The class name is what ties the embedded style sheet to the table, so both alignment options
    // depend on it. With neither in use, an empty name is accepted.
    if (v.CurrentExportFormat == TExportOptions::efHTML
        && (v.HTMLUseGridAlignment || v.HTMLVerticalAlignment != hvaoDefault) && v.HTMLTableClassName.isEmpty()) {
        ShowMessageDialog(QStringLiteral("A Table Class Name must be specified when either Use Grid Alignment is "
                                         "checked or a Vertical Alignment is specified."),
                          mtError, mbOK, mbOK, this);
        return false;
    }
    if (v.CurrentExportFormat == TExportOptions::efInsertStmts && v.InsertTableName.isEmpty()) {
        ShowMessageDialog(QStringLiteral("A Table Name must be specified when exporting to Insert Statements."), mtError,
                          mbOK, mbOK, this);
        return false;
    }
    // Excel and Calc skip the file prompt; the other formats, efDirectExcel among them, need a
    // target before the dialog can close.
    if (v.CurrentExportFormat != TExportOptions::efExcel && v.CurrentExportFormat != TExportOptions::efCalc) {
        QString fileName;
        // The prompt works on local copies, starting from the last encoding used. Cancelling it
        // therefore leaves ExportFilename and ExportFileEncoding as they were.
        const TEncoding *encoding = ExportFileEncoding;
        if (!PromptExportFile(v.CurrentExportFormat, fileName, encoding, this))
            return false;
        ExportFilename = fileName;
        ExportFileEncoding = encoding;
    }
    // Placed after the checks and the prompt, so an attempt that fails or is cancelled does not
    // change the stored defaults.
    if (SaveAsDefaultCheckBox->isChecked())
        storeDefaults();
    done(mrOk);
    return true;
}

// Overridden so that the dialog's result is mrCancel, matching the mrOk given by OKButtonClick.
void TExportOptionsForm::reject()
{
    done(mrCancel);
}

// Lets the user pick a template, starting from the one in the edit. Cancelling leaves the edit
// unchanged.
void TExportOptionsForm::chooseTemplate()
{
    // Created on first use and kept for the life of the form, so the fields below are set again on
    // each call.
    if (!FTemplateDialog)
        FTemplateDialog = std::make_unique<TOpenFileDialogManager>();
    FTemplateDialog->FileTypeList = QStringLiteral("All Files (*.*)|*.*");
    FTemplateDialog->UseEncoding = false;
    const QString current = ExcelTemplateEdit->text();
    // The current path is split in two: for "t/a.xlsx" the dialog gets the name "a.xlsx" and the
    // absolute path of folder "t". With an empty edit the folder is left empty as well.
    FTemplateDialog->FileName = QFileInfo(current).fileName();
    FTemplateDialog->DefaultFolder = current.isEmpty() ? QString() : QFileInfo(current).absolutePath();
    // File names are case-sensitive here: the name goes in as chosen.
    if (FTemplateDialog->Execute(this))
        ExcelTemplateEdit->setText(FTemplateDialog->FileName);
}
