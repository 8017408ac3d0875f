/*
 * Builds the group of settings that import and export share and turns its texts into a transfer
 * specification. The constructor makes the controls with their starting values and tags them for
 * TaggedControls, which can then load and save them by object name. BuildCommonOptions reads the
 * controls afresh on each call, translating list names such as {tab} through DelimiterFromListText
 * and refusing an import without a field delimiter. The group keeps no copy of the settings, so
 * the controls themselves are the only state.
 */
#include "transfer/gui/TransferOptionsGroup.h"

#include "core/dialogs/Dialogs.h"
#include "core/format/NumberParse.h"
#include "core/text/SplitUtils.h"
#include "core/io/EncodingMngr.h"
#include "transfer/TranvexOptions.h"
#include "transfer/gui/TaggedControls.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QVBoxLayout>

using namespace Tranvex;

namespace {

// Makes a stored combo box that also takes free text; NoInsert keeps typed text out of the list.
// The object name doubles as the key of the stored value, so renaming a control loses what was
// saved for it. The text is set after the items because adding them selects the first: the
// qualifier list begins with {none} but has to start with the double quote.
QComboBox *editableList(QWidget *parent, const QString &name, const QStringList &items, const QString &text)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(items);
    box->setEditText(text);
    SetControlTag(box, -1);
    return box;
}

// The validator holds typing to digits but sets no upper limit and accepts an empty field. It does
// not filter text set by code, such as a value loaded from the store. Its parent is the edit,
// which deletes it.
QLineEdit *digitsEdit(QWidget *parent, const QString &name, const QString &text, const QString &hint)
{
    auto *edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    edit->setToolTip(hint);
    SetControlTag(edit, -1);
    return edit;
}

// The icon inside the field is an action owned by the line edit. `button` receives a pointer to
// it, valid for as long as the edit lives, so that a handler can be connected from outside.
QLineEdit *formatEdit(QWidget *parent, const QString &name, const QString &text, const QString &hint,
                      QAction *&button)
{
    auto *edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    edit->setToolTip(hint);
    button = edit->addAction(parent->style()->standardIcon(QStyle::SP_FileDialogDetailedView),
                             QLineEdit::TrailingPosition);
    button->setToolTip(QStringLiteral("Choose a format"));
    SetControlTag(edit, -1);
    return edit;
}

} // namespace

QStringList TransferEncodingNames()
{
    QStringList names;
    SplitCommaText(StandardEncodingNames(), names);
    return names;
}

// Only a text that is a list name as a whole is translated, in either case: "{TAB}" becomes one
// tab character, while "|" or "{tab}{tab}" comes back unchanged. "{none}" is not in the table, so
// a caller that gives it a meaning must test for it first, as BuildCommonOptions does for the
// field delimiter.
QString DelimiterFromListText(const QString &text)
{
    static const QList<QPair<QString, QString>> names = {
        {QStringLiteral("{tab}"), QStringLiteral("\t")},      {QStringLiteral("{comma}"), QStringLiteral(",")},
        {QStringLiteral("{semicolon}"), QStringLiteral(";")}, {QStringLiteral("{space}"), QStringLiteral(" ")},
        {QStringLiteral("{crlf}"), QStringLiteral("\r\n")},   {QStringLiteral("{lfcr}"), QStringLiteral("\n\r")},
        {QStringLiteral("{cr}"), QStringLiteral("\r")},       {QStringLiteral("{lf}"), QStringLiteral("\n")},
    };
    for (const auto &[name, characters] : names) {
        if (text.compare(name, Qt::CaseInsensitive) == 0)
            return characters;
    }
    return text;
}

// All controls are children of the group, so Qt deletes them with it. The values given here are
// what a first start shows, and they remain as defaults when the tagged controls are loaded and
// the store has no value.
TTransferOptionsGroup::TTransferOptionsGroup(QWidget *parent)
    : QGroupBox(QStringLiteral("Options"), parent)
{
    setObjectName(QStringLiteral("OptionsGroup"));
    FieldDelimiterCBox = editableList(this, QStringLiteral("FieldDelimiterCBox"),
                                      {QStringLiteral("{comma}"), QStringLiteral("{semicolon}"),
                                       QStringLiteral("{space}"), QStringLiteral("{tab}"), QStringLiteral("{none}")},
                                      QStringLiteral("{comma}"));
    FieldDelimiterCBox->setToolTip(QStringLiteral("This string will separate the fields in your file.\n"
                                                  "Note that any character can by typed into this\n"
                                                  "field instead of picking from the list."));
    RecordDelimiterCBox = editableList(this, QStringLiteral("RecordDelimiterCBox"),
                                       {QStringLiteral("{crlf}"), QStringLiteral("{cr}"), QStringLiteral("{lf}")},
                                       QStringLiteral("{crlf}"));
    FieldQualifierCBox = editableList(this, QStringLiteral("FieldQualifierCBox"),
                                      {QStringLiteral("{none}"), QStringLiteral("\""), QStringLiteral("'")},
                                      QStringLiteral("\""));
    AlwaysQualifyCheckbox = new QCheckBox(QStringLiteral("Always Qualify Fields"), this);
    AlwaysQualifyCheckbox->setObjectName(QStringLiteral("AlwaysQualifyCheckbox"));
    SetControlTag(AlwaysQualifyCheckbox, -1);
    DefaultDateFormat = formatEdit(this, QStringLiteral("DefaultDateFormat"), QStringLiteral("YYYY-MM-DD"),
                                   QStringLiteral("Default date format without time.  Leave blank to use the "
                                                  "regional default."),
                                   DefaultDateFormatButton);
    DefaultTimeFormat = formatEdit(this, QStringLiteral("DefaultTimeFormat"), QStringLiteral("HH:NN:SS AM/PM"),
                                   QStringLiteral("Default time format.  Leave blank to use the regional default."),
                                   DefaultTimeFormatButton);
    ArraySizeSpinEdit = digitsEdit(this, QStringLiteral("ArraySizeSpinEdit"), QStringLiteral("100"),
                                   QStringLiteral("Number of records to transfer at once."));
    CommitSizeSpinEdit = digitsEdit(this, QStringLiteral("CommitSizeSpinEdit"), QStringLiteral("5000"),
                                    QStringLiteral("Records inserted before a commit occurs."));
    // Not editable, unlike the lists above, so only names from TransferEncodingNames can be chosen
    // and a stored name that is not among them leaves the current item. BuildCommonOptions does
    // not read this box or EnableTruncateTable; code that needs them asks the controls.
    DefaultExportFileEncodingComboBox = new QComboBox(this);
    DefaultExportFileEncodingComboBox->setObjectName(QStringLiteral("DefaultExportFileEncodingComboBox"));
    DefaultExportFileEncodingComboBox->addItems(TransferEncodingNames());
    DefaultExportFileEncodingComboBox->setCurrentText(QStringLiteral("UTF-8"));
    SetControlTag(DefaultExportFileEncodingComboBox, -1);
    EnableTruncateTable = new QCheckBox(QStringLiteral("Enable \"Delete existing data\" choice"), this);
    EnableTruncateTable->setObjectName(QStringLiteral("EnableTruncateTable"));
    EnableTruncateTable->setToolTip(QStringLiteral("Enables the \"Delete data\" choice on the import page."));
    SetControlTag(EnableTruncateTable, -1);
    SaveDefaultsButton = new QPushButton(QStringLiteral("Save Defaults"), this);
    SaveDefaultsButton->setObjectName(QStringLiteral("SaveDefaultsButton"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Field Delimiter:"), FieldDelimiterCBox);
    form->addRow(QStringLiteral("Record Delimiter:"), RecordDelimiterCBox);
    form->addRow(QStringLiteral("Field Qualifier:"), FieldQualifierCBox);
    form->addRow(QString(), AlwaysQualifyCheckbox);
    form->addRow(QStringLiteral("Default Date Format:"), DefaultDateFormat);
    form->addRow(QStringLiteral("Default Time Format:"), DefaultTimeFormat);
    form->addRow(QStringLiteral("Transfer Array Size:"), ArraySizeSpinEdit);
    form->addRow(QStringLiteral("Commit Size:"), CommitSizeSpinEdit);
    form->addRow(QStringLiteral("Default File Encoding:"), DefaultExportFileEncodingComboBox);
    form->addRow(QString(), EnableTruncateTable);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(SaveDefaultsButton, 0, Qt::AlignRight);
}

// Gives the caller a new specification with the settings common to both directions. The import
// check comes before the qualifier check, so a refused import throws without first showing the
// qualifier message, and the partly filled specification is freed by its unique_ptr.
std::unique_ptr<TTranvexOptions> TTransferOptionsGroup::BuildCommonOptions(bool forImport) const
{
    auto options = std::make_unique<TTranvexOptions>();
    options->FLogFilename.clear();
    options->FLogAppend = false;
    options->FDefaultDateFormat = DefaultDateFormat->text();
    options->FDefaultTimeFormat = DefaultTimeFormat->text();

    const QString field = FieldDelimiterCBox->currentText();
    // An empty field counts as {none}. An export then gets an empty delimiter.
    if (field.isEmpty() || field.compare(QLatin1String("{none}"), Qt::CaseInsensitive) == 0) {
        if (forImport)
            throw Exception(QStringLiteral("Field delimiter is not allowed to be {none} on import."));
        options->FFieldDelimiter.clear();
    } else {
        options->FFieldDelimiter = DelimiterFromListText(field);
    }

    const QString qualifier = FieldQualifierCBox->currentText();
    // Tested before the cut to one character below, which would turn "{none}" into "{". Any
    // spelling in upper or lower case is stored as the lower-case form.
    if (qualifier.compare(QLatin1String("{none}"), Qt::CaseInsensitive) == 0) {
        options->FFieldQualifier = QStringLiteral("{none}");
    } else if (qualifier.isEmpty()) {
        // The rest of the specification is still taken from the page: only
        // the qualifier falls back to its default, the double quote.
        ShowMessageDialog(QStringLiteral("Field qualifier is unspecified in Options"), mtInformation, mbOK, mbOK,
                          window());
        options->FFieldQualifier = QStringLiteral("\"");
    } else {
        // A qualifier is a single character, so a typed "ab" gives "a".
        options->FFieldQualifier = qualifier.left(1);
    }

    options->FQualifyAllFields = AlwaysQualifyCheckbox->isChecked();
    // The starting text {crlf} becomes carriage return plus line feed; a typed text such as "#" is
    // used as it stands.
    options->FRecordDelimiter = DelimiterFromListText(RecordDelimiterCBox->currentText());
    // Both numbers are converted only now, so a text that StrToInt rejects with an exception ends
    // the build here, after any qualifier message has been shown.
    options->FTransferArraySize = StrToInt(ArraySizeSpinEdit->text());
    options->FRecordsBeforeCommit = StrToInt(CommitSizeSpinEdit->text());
    // Fixed values: the group has no controls for these two.
    options->FAllowErrors = false;
    options->FRecordLimit = -1;
    return options;
}
