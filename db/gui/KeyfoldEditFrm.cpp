/*
 * Edits a stored connection profile on one scrolling page and can try out the login it describes.
 * FillFromItem moves a profile into the controls and ReadIntoItem moves them back, so a profile
 * stays unchanged until the latter is called. The driver properties work differently: FDBProps
 * holds the real text and DBPropsEdit shows a one-line form of it, which is why both are set
 * together in SetDBProps. TestLogin and EditDatabase call the connection manager and show its
 * exceptions in a message box. The database type list starts empty and has to be filled before
 * FillFromItem can select a type.
 */
#include "db/gui/KeyfoldEditFrm.h"

#include "core/dialogs/Dialogs.h"
#include "core/gui/ColorAdapter.h"
#include "core/text/SplitUtils.h"
#include "db/LoginItem.h"
#include "db/QueryWorker.h"
#include "db/TabColors.h"
#include "db/ZConnMngr.h"
#include "db/gui/EditWithButton.h"
#include "db/gui/KeyfoldDBPropsFrm.h"
#include "db/gui/LoginHelp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

// Renames position 0 and leaves the other names and positions of TabColorNames as they are. The
// list must not be empty, since names[0] is written without a check. "Default" is also the text
// that ReadIntoItem hands to SetBGColor for that entry.
QStringList ProfileColorNames()
{
    QStringList names = TabColorNames();
    names[0] = QStringLiteral("Default");
    return names;
}

// ReadIntoItem casts the list position straight to the enum, and FillFromItem does the reverse. A
// name inserted in the middle would therefore give profiles a different level than the one shown.
QStringList IsolationLevelNames()
{
    return {QStringLiteral("None"), QStringLiteral("ReadUncommitted"), QStringLiteral("ReadCommitted"),
            QStringLiteral("RepeatableRead"), QStringLiteral("Serializable")};
}

namespace {

QLabel *commentLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setItalic(true);
    label->setFont(font);
    // A palette role instead of a fixed colour keeps the text readable when the theme changes.
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// A field with its comment to the right.
QWidget *withComment(QWidget *field, QLabel *comment, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(field, 1);
    layout->addWidget(comment);
    return box;
}

} // namespace

TKeyfoldEditForm::TKeyfoldEditForm(TZConnManager &AConnManager, QWidget *AOwner)
    : QDialog(AOwner)
    , FConnManager(AConnManager)
{
    setObjectName(QStringLiteral("KeyfoldEditForm"));
    setWindowTitle(QStringLiteral("Stored Login Item Editor"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setMinimumSize(400, 400);

    auto *scroll = new QScrollArea(this);
    // Lets the page follow the width of the scroll area. Without it the page would keep its own
    // size when the dialog is resized.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget(scroll);
    scroll->setWidget(page);

    // ---- Login information for database ----
    auto *loginGroup = new QGroupBox(QStringLiteral("Login information for database"), page);
    ProtocolComboBox = new QComboBox(loginGroup);
    ProtocolComboBox->setObjectName(QStringLiteral("ProtocolComboBox"));
    ProtocolComboBox->setMaxVisibleItems(12);
    UsernameEdit = new QLineEdit(loginGroup);
    UsernameEdit->setObjectName(QStringLiteral("UsernameEdit"));
    PasswordEdit = new QLineEdit(loginGroup);
    PasswordEdit->setObjectName(QStringLiteral("PasswordEdit"));
    PasswordEdit->setEchoMode(QLineEdit::Password);
    PasswordEdit->setToolTip(
        QStringLiteral("Enter only if you want the password saved (may be disabled by administrator)"));
    PasswordComment = commentLabel(QString(), loginGroup);
    PasswordNote = commentLabel(QStringLiteral("A saved password can be read by anyone who can read the settings."),
                                loginGroup);
    PasswordNote->setObjectName(QStringLiteral("PasswordNote"));
    PasswordNote->setWordWrap(true);
    DatabaseEdit = new TEditWithButton(loginGroup);
    DatabaseEdit->setObjectName(QStringLiteral("DatabaseEdit"));
    DBPropsEdit = new TEditWithButton(loginGroup);
    DBPropsEdit->setObjectName(QStringLiteral("DBPropsEdit"));
    // The field shows a shortened form of FDBProps. Typed text would not reach FDBProps and would
    // be lost on OK, so changes go through the "..." button.
    DBPropsEdit->Edit()->setReadOnly(true);
    ReadOnlyCheckBox = new QCheckBox(QStringLiteral("Read Only"), loginGroup);
    ReadOnlyCheckBox->setObjectName(QStringLiteral("ReadOnlyCheckBox"));
    AutoCommitCheckBox = new QCheckBox(QStringLiteral("Autocommit"), loginGroup);
    AutoCommitCheckBox->setObjectName(QStringLiteral("AutoCommitCheckBox"));
    TestConnectButton = new QPushButton(QStringLiteral("Test Login"), loginGroup);
    TestConnectButton->setObjectName(QStringLiteral("TestConnectButton"));
    // Push buttons in a dialog are auto-default unless told otherwise, so Enter could start a test
    // login instead of pressing OK.
    TestConnectButton->setAutoDefault(false);

    ProtocolLabel = new QLabel(QStringLiteral("Database &Type:"), loginGroup);
    ProtocolLabel->setBuddy(ProtocolComboBox);
    PasswordLabel = new QLabel(QStringLiteral("&Password:"), loginGroup);
    PasswordLabel->setBuddy(PasswordEdit);
    auto *loginLayout = new QFormLayout(loginGroup);
    loginLayout->addRow(ProtocolLabel, ProtocolComboBox);
    loginLayout->addRow(QStringLiteral("&Username:"), UsernameEdit);
    loginLayout->addRow(PasswordLabel, withComment(PasswordEdit, PasswordComment, loginGroup));
    loginLayout->addRow(QString(), PasswordNote);
    loginLayout->addRow(QStringLiteral("&Database:"),
                        withComment(DatabaseEdit, commentLabel(QStringLiteral("Name/connection string"), loginGroup),
                                    loginGroup));
    loginLayout->addRow(QStringLiteral("P&roperties:"), DBPropsEdit);
    auto *checks = new QHBoxLayout;
    checks->addWidget(ReadOnlyCheckBox);
    checks->addWidget(AutoCommitCheckBox);
    checks->addStretch();
    checks->addWidget(TestConnectButton);
    loginLayout->addRow(checks);

    // ---- Login Item Information ----
    auto *itemGroup = new QGroupBox(QStringLiteral("Login Item Information"), page);
    NameEdit = new QLineEdit(itemGroup);
    NameEdit->setObjectName(QStringLiteral("NameEdit"));
    NameComment = commentLabel(QStringLiteral("Name shown in the login list."), itemGroup);
    NameLabel = new QLabel(QStringLiteral("&Name:"), itemGroup);
    NameLabel->setBuddy(NameEdit);
    CategoryComboBox = new QComboBox(itemGroup);
    CategoryComboBox->setObjectName(QStringLiteral("CategoryComboBox"));
    CategoryComboBox->setEditable(true);
    // A new category may be typed freely. Without a completer, "Prod" is not extended to a listed
    // "Production", and NoInsert keeps Enter from adding the typed text to the list.
    CategoryComboBox->setCompleter(nullptr);
    CategoryComboBox->setInsertPolicy(QComboBox::NoInsert);
    CommentEdit = new QLineEdit(itemGroup);
    CommentEdit->setObjectName(QStringLiteral("CommentEdit"));
    ColorComboBox = new QComboBox(itemGroup);
    ColorComboBox->setObjectName(QStringLiteral("ColorComboBox"));
    ColorComboBox->addItems(ProfileColorNames());
    ColorPanel = new QFrame(itemGroup);
    ColorPanel->setObjectName(QStringLiteral("ColorPanel"));
    // SetColorSample sets the Window colour of this panel's palette, and a child widget paints
    // that colour as its background when this flag is on.
    ColorPanel->setAutoFillBackground(true);
    ColorPanel->setFixedSize(48, 20);
    // The member is declared as QWidget, but the object created above is a QFrame, so the cast
    // holds.
    static_cast<QFrame *>(ColorPanel)->setFrameShape(QFrame::Box);
    IsolationLevelComboBox = new QComboBox(itemGroup);
    IsolationLevelComboBox->setObjectName(QStringLiteral("IsolationLevelComboBox"));
    IsolationLevelComboBox->addItems(IsolationLevelNames());
    IsolationLabel = new QLabel(QStringLiteral("&Isolation Level:"), itemGroup);
    IsolationLabel->setBuddy(IsolationLevelComboBox);
    AutoScriptEdit = new QLineEdit(itemGroup);
    AutoScriptEdit->setObjectName(QStringLiteral("AutoScriptEdit"));
    AutoScriptEdit->setToolTip(QStringLiteral("List of semicolon separated commands to run on login.  "
                                              "Usually used to set default schema or date formats."));
    AutoScriptLabel = new QLabel(QStringLiteral("&Auto Script:"), itemGroup);
    AutoScriptLabel->setBuddy(AutoScriptEdit);

    auto *colorRow = new QHBoxLayout;
    colorRow->addWidget(ColorComboBox, 1);
    colorRow->addWidget(ColorPanel);
    auto *itemLayout = new QFormLayout(itemGroup);
    itemLayout->addRow(NameLabel, withComment(NameEdit, NameComment, itemGroup));
    itemLayout->addRow(QStringLiteral("&Category:"), CategoryComboBox);
    itemLayout->addRow(QStringLiteral("C&omment:"), CommentEdit);
    itemLayout->addRow(QStringLiteral("Tab &Color:"), colorRow);
    itemLayout->addRow(IsolationLabel, IsolationLevelComboBox);
    itemLayout->addRow(AutoScriptLabel, AutoScriptEdit);

    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(loginGroup);
    pageLayout->addWidget(itemGroup);
    pageLayout->addStretch();

    const TLoginDialogButtons dialogButtons = MakeLoginDialogButtons(this, QStringLiteral("LoginItemEdit"));
    OkButton = dialogButtons.Ok;
    CancelButton = dialogButtons.Cancel;
    HelpButton = dialogButtons.Help;
    connect(TestConnectButton, &QPushButton::clicked, this, &TKeyfoldEditForm::TestLogin);
    connect(DatabaseEdit, &TEditWithButton::buttonClicked, this, &TKeyfoldEditForm::EditDatabase);
    connect(DBPropsEdit, &TEditWithButton::buttonClicked, this, &TKeyfoldEditForm::EditDBProps);
    connect(ColorComboBox, &QComboBox::currentIndexChanged, this, &TKeyfoldEditForm::SetColorSample);

    QHBoxLayout *buttons = dialogButtons.Row;
    auto *main = new QVBoxLayout(this);
    main->addWidget(scroll, 1);
    main->addLayout(buttons);
    resize(520, 560);

    ColorComboBox->setCurrentIndex(0);
    IsolationLevelComboBox->setCurrentIndex(int(tiReadCommitted));
    AutoCommitCheckBox->setChecked(true);
    // Filling the empty list already selected entry 0, so setCurrentIndex(0) above changes nothing
    // and sends no signal. The sample therefore gets its first colour from this direct call.
    SetColorSample();
}

void TKeyfoldEditForm::SetColorSample()
{
    const TColor color = ColorNameToColor(ColorComboBox->currentText(), clNone);
    // For clNone the sample uses the Base colour, the background of text fields, so that it looks
    // empty instead of keeping the colour chosen before.
    const QColor sample = color == clNone ? palette().color(QPalette::Base) : TColorToQColor(color, palette());
    QPalette p = ColorPanel->palette();
    p.setColor(QPalette::Window, sample);
    ColorPanel->setPalette(p);
}

void TKeyfoldEditForm::SetDBProps(const QString &AText)
{
    // The text is kept as given, and just the display is flattened: "A=1", CR LF, "B=2" shows as
    // "A=1; B=2". Reading the display back would not restore the line ends, so callers take
    // DBProps().
    FDBProps = AText;
    DBPropsEdit->setText(SplitLines(AText).join(QStringLiteral("; ")));
}

void TKeyfoldEditForm::DisablePassword()
{
    PasswordEdit->clear();
    // The disabled state is more than a look: ReadIntoItem tests it and then writes an empty
    // password. A profile saved from this form in that state loses the password it had.
    PasswordEdit->setEnabled(false);
    PasswordComment->setText(QStringLiteral("(Disabled)"));
    PasswordNote->hide();
}

void TKeyfoldEditForm::FillFromItem(const TLoginItem &AItem, bool APasswordAllowed)
{
    NameEdit->setText(AItem.KeyName());
    // The match ignores case. A type that is not in the list gives -1, which leaves the box
    // without a selection, so the list must be filled before this runs.
    ProtocolComboBox->setCurrentIndex(ProtocolComboBox->findText(AItem.Protocol, Qt::MatchFixedString));
    UsernameEdit->setText(AItem.Username);
    if (APasswordAllowed)
        PasswordEdit->setText(AItem.Password());
    DatabaseEdit->setText(AItem.Database);
    SetDBProps(AItem.DBProps);
    ReadOnlyCheckBox->setChecked(AItem.ReadOnly);
    AutoCommitCheckBox->setChecked(AItem.AutoCommit);
    CategoryComboBox->setCurrentText(AItem.Category);
    CommentEdit->setText(AItem.Comment);
    ColorComboBox->setCurrentIndex(ColorComboBox->findText(AItem.BGColor(), Qt::MatchExactly));
    IsolationLevelComboBox->setCurrentIndex(int(AItem.IsolationLevel));
    AutoScriptEdit->setText(AItem.AutoScript);
    // If the colour index did not change, the box sends no signal, so the sample is refreshed
    // directly.
    SetColorSample();
}

// Overwrites just the fields that have a control here. Other parts of the profile, such as
// Favorite, keep their values, so an existing profile can be passed in for editing.
void TKeyfoldEditForm::ReadIntoItem(TLoginItem &AItem) const
{
    AItem.SetKeyName(NameEdit->text());
    AItem.Protocol = ProtocolComboBox->currentText();
    AItem.Username = UsernameEdit->text();
    AItem.SetPassword(PasswordEdit->isEnabled() ? PasswordEdit->text() : QString());
    AItem.Database = DatabaseEdit->text();
    AItem.Category = CategoryComboBox->currentText();
    AItem.Comment = CommentEdit->text();
    AItem.ReadOnly = ReadOnlyCheckBox->isChecked();
    AItem.SetBGColor(ColorComboBox->currentText());
    AItem.AutoCommit = AutoCommitCheckBox->isChecked();
    // With nothing selected the index is -1, which qMax turns into 0, the "None" level, so no
    // value outside the enum is cast.
    AItem.IsolationLevel = TZTransactIsolationLevel(qMax(0, IsolationLevelComboBox->currentIndex()));
    AItem.AutoScript = AutoScriptEdit->text();
    AItem.DBProps = FDBProps;
}

void TKeyfoldEditForm::TestLogin()
{
    try {
        // A local item carries the entered values, so a test leaves the edited profile alone. The
        // name, category, comment and colour are left out of it. An AttemptLogin result of false
        // shows no message here, whereas an exception shows its text.
        TLoginItem item;
        item.Protocol = ProtocolComboBox->currentText();
        item.Username = UsernameEdit->text();
        item.SetPassword(PasswordEdit->text());
        item.Database = DatabaseEdit->text();
        item.AutoCommit = AutoCommitCheckBox->isChecked();
        item.ReadOnly = ReadOnlyCheckBox->isChecked();
        item.IsolationLevel = TZTransactIsolationLevel(qMax(0, IsolationLevelComboBox->currentIndex()));
        item.AutoScript = AutoScriptEdit->text();
        item.DBProps = FDBProps;
        // A temporary connection of the manager's own: the session is left as it is.
        if (FConnManager.AttemptLogin(nullptr, item, false))
            ShowMessageDialog(QStringLiteral("Connect successful."), mtInformation, mbOK, mbOK, this);
    } catch (const std::exception &) {
        ShowMessageDialog(CurrentExceptionMessage(), mtError, mbOK, mbOK, this);
    }
}

void TKeyfoldEditForm::EditDatabase()
{
    try {
        // If BuildConnectString throws, setText is not reached and the field keeps its text. The
        // catch also keeps the exception from passing through Qt's event loop, which does not
        // support that.
        DatabaseEdit->setText(
            FConnManager.BuildConnectString(this, ProtocolComboBox->currentText(), DatabaseEdit->text()));
    } catch (const std::exception &) {
        ShowMessageDialog(CurrentExceptionMessage(), mtError, mbOK, mbOK, this);
    }
}

void TKeyfoldEditForm::EditDBProps()
{
    // exec() runs its own event loop, in which the form may be destroyed together with its owner.
    // The QPointer then turns null, so the result counts only if the form still exists, and
    // deleting null is harmless.
    QPointer<TKeyfoldDBPropsForm> form = new TKeyfoldDBPropsForm(this);
    form->SetPropsText(FDBProps);
    const bool ok = form->exec() == QDialog::Accepted && form;
    if (ok)
        SetDBProps(form->PropsText());
    delete form.data();
}
