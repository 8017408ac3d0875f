/*
 * A modal dialog edits a set of formatter options and shows their effect on a sample statement.
 * Controls marked by bind are tied to options by object name, and SetFormFromOptions and
 * SetOptionsFromForm copy values either way by walking them. A change in a control goes to
 * RefreshSample, which formats the sample with a temporary option set, so the caller's options
 * stay untouched until ShowSQLFormatterOptions sees Ok or Save as Defaults. FIgnoreClicks silences
 * those reactions while the form is being filled.
 */
#include "sql/editor/SQLFormatterOptionsFrm.h"

#include "core/dialogs/Dialogs.h"
#include "core/gui/DialogPlacement.h"
#include "core/gui/FontAdapter.h"
#include "sql/SQLFormatter.h"
#include "sql/SQLFormatterOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// Dynamic property that marks a control as bound to an option; the copying loops skip controls
// where it is missing or not above 0.
const char *const TagProperty = "Tag";

// Sets a flag for a scope and clears it again however the scope is left.
class TFlagScope
{
public:
    explicit TFlagScope(bool &flag) : FFlag(flag) { FFlag = true; }
    // The flag becomes false rather than its earlier value, so two scopes on the same flag must
    // not nest: the inner one would clear it for the outer.
    ~TFlagScope() { FFlag = false; }
    TFlagScope(const TFlagScope &) = delete;
    TFlagScope &operator=(const TFlagScope &) = delete;

private:
    bool &FFlag;
};

QCheckBox *newCheckBox(const QString &name, const QString &caption, QWidget *parent)
{
    // The name given here is also the option name used to read and write the value, so renaming a
    // box changes which option it edits.
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

// Tells the user about a bound control of a kind the copying loops do not handle; a new kind needs
// a branch in both loops.
void skipping(QWidget *control, QWidget *form)
{
    ShowMessageDialog(QStringLiteral("Skipping component ") + control->objectName(), mtInformation, mbOK, mbOK,
                      form);
}

} // namespace

TSQLFormatterOptionsForm::TSQLFormatterOptionsForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("SQLFormatter Options"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(648, 608);
    setMinimumSize(500, 600);

    // General options.
    GeneralGroup = new QGroupBox(QStringLiteral("General Options"), this);
    KeywordCaseChange = new QComboBox(GeneralGroup);
    KeywordCaseChange->setObjectName(QStringLiteral("KeywordCaseChange"));
    OtherCaseChange = new QComboBox(GeneralGroup);
    OtherCaseChange->setObjectName(QStringLiteral("OtherCaseChange"));
    // The order matters: the item's index is what is stored as the option's integer, so Unchanged
    // is 0, Uppercase 1 and Lowercase 2. Inserting an item in the middle would change the meaning
    // of stored values.
    for (QComboBox *list : {KeywordCaseChange, OtherCaseChange})
        list->addItems({QStringLiteral("Unchanged"), QStringLiteral("Uppercase"), QStringLiteral("Lowercase")});
    EmptyLineBetweenStatements = newCheckBox(QStringLiteral("EmptyLineBetweenStatements"),
                                             QStringLiteral("Add blank line between statements."), GeneralGroup);
    WrapListItems = newCheckBox(QStringLiteral("WrapListItems"), QStringLiteral("Wrap list items at column:"),
                                GeneralGroup);
    WrapLength = new QLineEdit(QStringLiteral("80"), GeneralGroup);
    WrapLength->setObjectName(QStringLiteral("WrapLength"));
    // The pattern accepts digits only, but also an empty field and numbers too large for an int;
    // eventFilter replaces those when the field loses focus.
    WrapLength->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), WrapLength));
    WrapLength->setMaximumWidth(60);
    // Lets eventFilter see the focus leaving; typing alone does not refresh the sample.
    WrapLength->installEventFilter(this);
    DefaultsButton = new QPushButton(QStringLiteral("Defaults"), GeneralGroup);
    DefaultsButton->setToolTip(QStringLiteral("Load defaults"));
    DefaultsButton->setVisible(false);

    auto *general = new QGridLayout(GeneralGroup);
    general->addWidget(new QLabel(QStringLiteral("Keyword Case:"), GeneralGroup), 0, 0);
    general->addWidget(KeywordCaseChange, 0, 1);
    general->addWidget(new QLabel(QStringLiteral("Other Case:"), GeneralGroup), 1, 0);
    general->addWidget(OtherCaseChange, 1, 1);
    general->addWidget(EmptyLineBetweenStatements, 0, 2, 1, 2);
    general->addWidget(WrapListItems, 1, 2);
    general->addWidget(WrapLength, 1, 3);
    general->addWidget(DefaultsButton, 0, 4);
    general->setColumnStretch(4, 1);

    // SELECT, UPDATE and DELETE lists.
    SelectGroup = new QGroupBox(QStringLiteral("Select, Update and Delete statements"), this);
    ListItemsOnSeparateLines = newCheckBox(QStringLiteral("ListItemsOnSeparateLines"),
                                           QStringLiteral("Put columns (and tables) on separate lines"), SelectGroup);
    StartListItemsOnNewLine = newCheckBox(QStringLiteral("StartListItemsOnNewLine"),
                                          QStringLiteral("Start columns (and tables) on new line"), SelectGroup);
    SelectStatementPrefixCommas =
        newCheckBox(QStringLiteral("SelectStatementPrefixCommas"), QStringLiteral("Prefix Commas"), SelectGroup);
    SingleLineWhenOneItem = newCheckBox(QStringLiteral("SingleLineWhenOneItem"),
                                        QStringLiteral("Put single items on same line as clause"), SelectGroup);
    AndOrPositionAtBeginning = newCheckBox(QStringLiteral("AndOrPositionAtBeginning"),
                                           QStringLiteral("Put ANDs and ORs at beginning of line"), SelectGroup);
    auto *select = new QGridLayout(SelectGroup);
    select->addWidget(ListItemsOnSeparateLines, 0, 0, 1, 2);
    select->addWidget(SelectStatementPrefixCommas, 1, 1);
    select->addWidget(StartListItemsOnNewLine, 2, 0, 1, 2);
    select->addWidget(SingleLineWhenOneItem, 3, 0, 1, 2);
    select->addWidget(AndOrPositionAtBeginning, 4, 0, 1, 2);
    // The empty first column indents the Prefix Commas box by 20 pixels under the option above it;
    // the other boxes span both columns.
    select->setColumnMinimumWidth(0, 20);
    select->setColumnStretch(1, 1);

    // INSERT lists.
    InsertGroup = new QGroupBox(QStringLiteral("Insert Statements"), this);
    InsertItemsSeparateLines = newCheckBox(QStringLiteral("InsertItemsSeparateLines"),
                                           QStringLiteral("Put columns (and values) on separate lines"), InsertGroup);
    InsertStartItemsOnNewLine = newCheckBox(QStringLiteral("InsertStartItemsOnNewLine"),
                                            QStringLiteral("Start columns (and values) on new line"), InsertGroup);
    InsertStatementPrefixCommas =
        newCheckBox(QStringLiteral("InsertStatementPrefixCommas"), QStringLiteral("Prefix Commas"), InsertGroup);
    auto *insert = new QGridLayout(InsertGroup);
    insert->addWidget(InsertItemsSeparateLines, 0, 0, 1, 2);
    insert->addWidget(InsertStatementPrefixCommas, 1, 1);
    insert->addWidget(InsertStartItemsOnNewLine, 2, 0, 1, 2);
    insert->setColumnMinimumWidth(0, 20);
    insert->setColumnStretch(1, 1);

    // The sample.
    SampleGroup = new QGroupBox(QStringLiteral("SQL Sample"), this);
    // Holds the statement that RefreshSample formats, even though it is hidden. It is not passed
    // to bind, so its text is never written to an option.
    InputSQLMemo = new QPlainTextEdit(SampleGroup);
    InputSQLMemo->setObjectName(QStringLiteral("InputSQLMemo"));
    InputSQLMemo->setToolTip(QStringLiteral("Input awful SQL"));
    InputSQLMemo->setVisible(false);
    // Mouse events of a text edit go to its viewport, so the filter must sit there to see double
    // clicks.
    InputSQLMemo->viewport()->installEventFilter(this);
    SQLFormatSampleMemo = new QPlainTextEdit(SampleGroup);
    SQLFormatSampleMemo->setObjectName(QStringLiteral("SQLFormatSampleMemo"));
    SQLFormatSampleMemo->setToolTip(QStringLiteral("Output glorious SQL"));
    SQLFormatSampleMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    SQLFormatSampleMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    SQLFormatSampleMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setFamilies({FixedPitchFamily()});
    mono.setPixelSize(13);
    SQLFormatSampleMemo->setFont(mono);
    QPalette palette = SQLFormatSampleMemo->palette();
    palette.setColor(QPalette::Text, Qt::black);
    SQLFormatSampleMemo->setPalette(palette);
    auto *sample = new QVBoxLayout(SampleGroup);
    sample->addWidget(InputSQLMemo);
    sample->addWidget(SQLFormatSampleMemo);

    // Buttons.
    OkButton = new QPushButton(QStringLiteral("&Ok"), this);
    OkButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("&Cancel"), this);
    SaveDefaultsButton = new QPushButton(QStringLiteral("Ok && &Save as Defaults"), this);
    // Each button ends the dialog with its own code, which exec returns and
    // ShowSQLFormatterOptions tells apart: mrOk applies, mrYes applies and saves, mrCancel does
    // neither.
    connect(OkButton, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(SaveDefaultsButton, &QPushButton::clicked, this, [this] { done(mrYes); });
    connect(DefaultsButton, &QPushButton::clicked, this, &TSQLFormatterOptionsForm::loadDefaults);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    buttons->addStretch(1);
    buttons->addWidget(SaveDefaultsButton);

    auto *groups = new QHBoxLayout;
    groups->addWidget(SelectGroup, 1);
    groups->addWidget(InsertGroup, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(GeneralGroup);
    layout->addLayout(groups);
    layout->addWidget(SampleGroup, 1);
    layout->addLayout(buttons);

    // Binding and hints.
    bind(KeywordCaseChange, QStringLiteral("Case change for keywords.  Skips strings and comments."));
    bind(OtherCaseChange, QStringLiteral("Case change for non-keywords.  Skips strings and comments."));
    bind(EmptyLineBetweenStatements, QStringLiteral("Add a blankline between each statement in the script."));
    bind(WrapListItems,
         QStringLiteral("Applies only if columns and tables are not selected to be on separate lines."));
    // The empty hint sets no tooltip, but the call is still needed to mark the field as bound.
    bind(WrapLength, QString());
    bind(ListItemsOnSeparateLines, QStringLiteral("If checked then columns will each be on a separate line."));
    bind(StartListItemsOnNewLine,
         QStringLiteral("If checked then first item will be on the next line down and indented."));
    const QString prefixHint =
        QStringLiteral("If checked then commas will be at the beginning of lines instead of the end.");
    bind(SelectStatementPrefixCommas, prefixHint);
    bind(SingleLineWhenOneItem, QStringLiteral("If checked then if a clause only has one item (column for example) "
                                               "it will go on the same line as the clause itself."));
    bind(AndOrPositionAtBeginning,
         QStringLiteral("If checked then AND and OR clauses will be at the beginning of lines instead of the end."));
    bind(InsertItemsSeparateLines, QStringLiteral("Only applies to INSERT statements."));
    bind(InsertStartItemsOnNewLine, QStringLiteral("Only applies to INSERT statements."));
    bind(InsertStatementPrefixCommas, prefixHint);

    // Changing a case list reformats the statement now in the input, so an INSERT sample stays in
    // view; the check boxes choose the statement anew.
    for (QComboBox *list : {KeywordCaseChange, OtherCaseChange})
        connect(list, &QComboBox::currentIndexChanged, this, [this] {
            if (!FIgnoreClicks)
                RefreshSample();
        });
    // The blank-line box changes nothing in a single statement's layout.
    for (QCheckBox *box : {WrapListItems, ListItemsOnSeparateLines, StartListItemsOnNewLine,
                           SelectStatementPrefixCommas, SingleLineWhenOneItem, AndOrPositionAtBeginning,
                           InsertItemsSeparateLines, InsertStartItemsOnNewLine, InsertStatementPrefixCommas})
        connect(box, &QCheckBox::toggled, this, [this, box] { checkBoxClicked(box); });

    // Sets the input only; the output memo stays empty until showEvent formats it with the values
    // the form has by then.
    InputSQLMemo->setPlainText(SelectSample());
}

// Marks a control so that both copying loops include it. The control must already have its object
// name, or the loops would ask for an option with an empty name.
void TSQLFormatterOptionsForm::bind(QWidget *control, const QString &hint)
{
    control->setProperty(TagProperty, 2);
    if (!hint.isEmpty())
        control->setToolTip(hint);
}

QString TSQLFormatterOptionsForm::SelectSample()
{
    // Mixed letter case, uneven spaces, a q-quoted string, a comment and bind variables give the
    // case and layout options something to show, and AND and ORDER BY lists are present for the
    // list options.
    return QStringLiteral("SELECT last_name AS \"Last name\", SALARY, job_id, DEPARTMENT_ID FROM EMPLOYEES where   "
                          "LAST_NAME <> q'[Olvarin]' /* Alt quoting */ AND   SALARY > :SalBind and   "
                          "JOB_ID = :JobBind order by salary, last_name desc;");
}

QString TSQLFormatterOptionsForm::InsertSample()
{
    // Eight columns and eight values, long enough for the list layout of INSERT statements to be
    // seen.
    return QStringLiteral("insert into SIGHTINGS   (SEEN_ID, SEEN_BY, SEEN_DATETIME, SPECIES_ID, LATITUDE, "
                          "LONGITUDE, NOTES, ENTRY_TIMESTAMP) values   (:SEEN_ID, :SEEN_BY, :SEEN_DATETIME, "
                          ":SPECIES_ID, :LATITUDE, :LONGITUDE, :NOTES,  :ENTRY_TIMESTAMP);");
}

// Fills each bound control from the option with its object name; the type of the control decides
// which getter is used. The sample is not refreshed here, so callers do that afterwards or rely on
// showEvent.
void TSQLFormatterOptionsForm::SetFormFromOptions(TSQLFormatterOptions &options)
{
    // Without this, each setChecked or setCurrentIndex that changes a value would reformat the
    // sample from a half-filled form, and a check box would also replace the input statement.
    const TFlagScope ignore(FIgnoreClicks);
    for (QWidget *control : findChildren<QWidget *>()) {
        // findChildren returns labels, group boxes and inner widgets of controls too; they have no
        // such property, which reads as 0, and are passed over.
        if (control->property(TagProperty).toInt() <= 0)
            continue;
        const QString name = control->objectName();
        if (auto *edit = qobject_cast<QLineEdit *>(control))
            edit->setText(options.GetString(name));
        else if (auto *box = qobject_cast<QCheckBox *>(control))
            box->setChecked(options.GetBoolean(name));
        else if (auto *list = qobject_cast<QComboBox *>(control))
            list->setCurrentIndex(options.GetInteger(name));
        else if (auto *memo = qobject_cast<QPlainTextEdit *>(control))
            memo->setPlainText(options.GetStringList(name).join(u'\n'));
        else
            skipping(control, this);
    }
}

// The reverse of SetFormFromOptions and its branches must match it type for type. Only options
// with a bound control are written; others in the given set keep their values.
void TSQLFormatterOptionsForm::SetOptionsFromForm(TSQLFormatterOptions &options)
{
    for (QWidget *control : findChildren<QWidget *>()) {
        if (control->property(TagProperty).toInt() <= 0)
            continue;
        const QString name = control->objectName();
        if (auto *edit = qobject_cast<QLineEdit *>(control))
            options.SetString(name, edit->text());
        else if (auto *box = qobject_cast<QCheckBox *>(control))
            options.SetBoolean(name, box->isChecked());
        else if (auto *list = qobject_cast<QComboBox *>(control))
            options.SetInteger(name, list->currentIndex());
        else if (auto *memo = qobject_cast<QPlainTextEdit *>(control))
            options.GetStringList(name) = memo->toPlainText().split(u'\n');
        else
            skipping(control, this);
    }
}

// Formats the input with the form's present values. It reads the controls directly, so it can run
// at any time without an earlier copy to the caller's options.
void TSQLFormatterOptionsForm::RefreshSample()
{
    const QString input = InputSQLMemo->toPlainText();
    if (input.isEmpty())
        return;
    TSQLFormatterOptions options;   // detached: the controls' values only
    SetOptionsFromForm(options);
    TOSQLFormatter formatter;
    // The formatter is given a pointer to the local set, which is declared first and therefore
    // outlives it.
    formatter.Options = &options;
    QString formatted;
    // The result is shown only if formatting succeeds and the outcome passes validation against
    // the input; otherwise the last good sample stays on screen. Validation runs on the text
    // before its line ends are changed to plain line feeds for the memo.
    if (formatter.FormatSQLStatement(input, formatted, true) && formatter.ValidateFormatting(input, formatted))
        SQLFormatSampleMemo->setPlainText(formatted.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void TSQLFormatterOptionsForm::checkBoxClicked(QCheckBox *box)
{
    // The box is being set by SetFormFromOptions, not by the user.
    if (FIgnoreClicks)
        return;
    // Shows a statement that the option affects. The box's parent tells which: boxes created in
    // InsertGroup bring the INSERT, those of the other two groups the SELECT. Whatever the input
    // memo held is replaced, and this must come before the refresh that reads it.
    InputSQLMemo->setPlainText(box->parentWidget() == InsertGroup ? InsertSample() : SelectSample());
    RefreshSample();
}

void TSQLFormatterOptionsForm::loadDefaults()
{
    // A newly constructed option set supplies the values. They reach the form only; the caller's
    // options change when the dialog is accepted.
    TSQLFormatterOptions defaults;
    SetFormFromOptions(defaults);
    // Needed because the change signals were ignored while the form was filled.
    RefreshSample();
}

void TSQLFormatterOptionsForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Each showing starts with the SELECT sample again. On first showing the controls already hold
    // the caller's options, since SetFormFromOptions runs before exec, so the sample reflects them
    // at once.
    InputSQLMemo->setPlainText(SelectSample());
    RefreshSample();
}

bool TSQLFormatterOptionsForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == WrapLength && event->type() == QEvent::FocusOut) {
        bool whole = false;
        // An empty field and a number beyond the int range both fail here and become 80:
        // "99999999999" is all digits and passes the validator, but is too large. "0" is a whole
        // number and stays.
        WrapLength->text().toInt(&whole);
        if (!whole)
            WrapLength->setText(QStringLiteral("80"));
        RefreshSample();
    } else if (watched == InputSQLMemo->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        RefreshSample();
    }
    // Neither event is consumed: the base class's answer is returned, so the line edit still gets
    // its FocusOut and finishes editing normally.
    return QDialog::eventFilter(watched, event);
}

// Escape and the window's close button end here through QDialog; the override makes them return
// the same code as the Cancel button instead of Qt's own Rejected.
void TSQLFormatterOptionsForm::reject()
{
    done(mrCancel);
}

// Runs the dialog and returns how it ended. On cancel the options are exactly as they were passed
// in; on mrOk they are changed in memory only, and on mrYes they are also saved.
TModalResult ShowSQLFormatterOptions(TSQLFormatterOptions &options, QWidget *parent)
{
    // A null parent falls back to the main form. The dialog lives on the stack, so its controls
    // must be read before this function returns.
    TSQLFormatterOptionsForm form(parent ? parent : MainForm());
    CenterFormOnForm(&form, nullptr, true);
    form.SetFormFromOptions(options);
    const auto result = TModalResult(form.exec());
    if (result == mrOk || result == mrYes) {
        form.SetOptionsFromForm(options);
        // The save comes after the copy from the form, so the storage gets the new values.
        if (result == mrYes)
            options.SaveToStorage();
    }
    return result;
}
