/*
 * Builds and runs the small dialog that edits one alias. Setup() has to come before the dialog is
 * shown, because showEvent() calls the table source it stores. From then on the event filter
 * checks the key whenever its field loses focus, and OkClick() decides whether the dialog may
 * close. The caller reads the outcome from AliasKey() and AliasValue(); nothing here writes to the
 * pair list.
 */
#include "db/gui/AliasEditorFrm.h"

#include "core/dialogs/Dialogs.h"
#include "core/gui/DialogPlacement.h"
#include "core/settings/PairList.h"

#include <QComboBox>
#include <QCompleter>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

QString AliasKeyCaption()
{
    return QStringLiteral("Alias Key");
}

QString AliasKeyDuplicateCaption()
{
    return QStringLiteral("Alias Key - Note: Key is a duplicate");
}

QString AliasFieldsRequiredMessage()
{
    return QStringLiteral("You must enter both an Alias Key and an Alias Value to continue (or you can click Cancel.)");
}

TAliasEditorForm::TAliasEditorForm(QWidget *AParent)
    : QDialog(AParent)
{
    setObjectName(QStringLiteral("AliasEditorForm"));
    setWindowTitle(QStringLiteral("Alias Editor"));

    AliasKeyLabel = new QLabel(AliasKeyCaption(), this);
    AliasKeyEdit = new QLineEdit(this);
    AliasKeyEdit->setObjectName(QStringLiteral("AliasKeyEdit"));
    // A validator rather than a key filter, so that pasted text obeys the
    // same rule as typed text.
    AliasKeyEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$")), AliasKeyEdit));
    // Sends the field's events through eventFilter(), which is how leaving it triggers the
    // duplicate check without a subclass of QLineEdit.
    AliasKeyEdit->installEventFilter(this);
    AliasKeyLabel->setBuddy(AliasKeyEdit);

    AliasTableLabel = new QLabel(QStringLiteral("Alias Table"), this);
    AliasTableComboBox = new QComboBox(this);
    AliasTableComboBox->setObjectName(QStringLiteral("AliasTableComboBox"));
    AliasTableComboBox->setEditable(true);
    // Without this, pressing Enter would add the typed text to the list of tables.
    AliasTableComboBox->setInsertPolicy(QComboBox::NoInsert);
    AliasTableComboBox->setMaxVisibleItems(10);
    AliasTableComboBox->setMinimumContentsLength(30);
    AliasTableComboBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The completer works on the combo box's own model, so the tables fillTableList() puts in
    // later are offered without further setup.
    auto *completer = new QCompleter(AliasTableComboBox->model(), AliasTableComboBox);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->setMaxVisibleItems(10);
    AliasTableComboBox->setCompleter(completer);
    AliasTableLabel->setBuddy(AliasTableComboBox);

    OkButton = new QPushButton(QStringLiteral("&Ok"), this);
    OkButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("&Cancel"), this);
    connect(OkButton, &QPushButton::clicked, this, &TAliasEditorForm::OkClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto *fields = new QVBoxLayout;
    fields->addWidget(AliasKeyLabel);
    fields->addWidget(AliasKeyEdit);
    fields->addWidget(AliasTableLabel);
    fields->addWidget(AliasTableComboBox);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addStretch();
    layout->addLayout(buttons);
}

void TAliasEditorForm::Setup(const QString &AAlias, const QString &AObject, const TOLPairList *APairList,
                             TTableListSource ATableListSource)
{
    FPairList = APairList;
    FOriginalAlias = AAlias;
    FTableListSource = std::move(ATableListSource);
    AliasKeyEdit->setText(AAlias);
    AliasTableComboBox->setEditText(AObject);
    // Clears a duplicate note left from an earlier use of the form; the new key is not checked
    // until its field loses focus.
    AliasKeyLabel->setText(AliasKeyCaption());
}

QString TAliasEditorForm::AliasKey() const
{
    return AliasKeyEdit->text();
}

QString TAliasEditorForm::AliasValue() const
{
    return AliasTableComboBox->currentText().trimmed();
}

void TAliasEditorForm::CheckDuplicate()
{
    // The alias being edited is not a duplicate of itself.
    const QString key = AliasKey();
    // With "emp" being edited, "EMP" is still the same alias and gives no note. An empty value
    // from the pair list counts as key not found. The result only changes the label and does not
    // block OK.
    const bool duplicate = FPairList && !key.isEmpty() && key.compare(FOriginalAlias, Qt::CaseInsensitive) != 0
                           && !FPairList->GetValFromKey(key).isEmpty();
    AliasKeyLabel->setText(duplicate ? AliasKeyDuplicateCaption() : AliasKeyCaption());
}

void TAliasEditorForm::OkClick()
{
    // AliasValue() is trimmed, so an object of blanks alone counts as missing.
    if (AliasKey().isEmpty() || AliasValue().isEmpty()) {
        ShowMessageDialog(AliasFieldsRequiredMessage(), mtInformation, mbOK, mbOK, this);
        return;
    }
    accept();
}

void TAliasEditorForm::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    // Read at each show and not in Setup(), so the list reflects the session at that moment.
    fillTableList();
    MakeFullyVisible(this);
}

bool TAliasEditorForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == AliasKeyEdit && AEvent->type() == QEvent::FocusOut)
        CheckDuplicate();
    // The event is passed on, so the line edit still does its own work on losing focus.
    return QDialog::eventFilter(AWatched, AEvent);
}

void TAliasEditorForm::fillTableList()
{
    // Saved first because clear() empties the edit field and adding items to an empty combo box
    // selects the first one; without the restore at the end, the user's object would be replaced
    // by a table name.
    const QString typed = AliasTableComboBox->currentText();
    QStringList tables = FTableListSource ? FTableListSource() : QStringList();
    tables.sort(Qt::CaseInsensitive);
    // Compares with case, unlike the sort, so names that differ only in case both stay in the
    // list.
    tables.removeDuplicates();
    AliasTableComboBox->clear();
    AliasTableComboBox->addItems(tables);
    AliasTableComboBox->setEditText(typed);
}
