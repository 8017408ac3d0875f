/*
 * Edits the login options and the driver settings of each database type on private copies of the
 * connection manager's entries. The constructor builds the widgets, clones the entries and shows
 * the first one. Choosing another type loads its clone into the fields, and an edit goes straight
 * back into the clone at the combo box's current index. FIgnore keeps these two directions apart,
 * so that filling the fields does not count as an edit. The combo box index doubles as the
 * position in the copied map, so both must keep the same order.
 */
#include "db/gui/KeyfoldOptionsFrm.h"

#include "core/dialogs/FileDialogManager.h"
#include "core/text/SplitUtils.h"
#include "db/NVPList.h"
#include "db/ProtocolInfo.h"
#include "db/ZConnMngr.h"
#include "db/gui/EditWithButton.h"
#include "db/gui/KeyfoldDBClientFrm.h"
#include "db/gui/LoginHelp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

// Parses the stored comma text into its items and puts each on a line of its own.
QString PropertiesToLines(const QString &ACommaText)
{
    TOlvarinNVPList list;
    list.LoadFromCommaList(ACommaText, true);
    return list.Items().join(u'\n');
}

QString LinesToProperties(const QString &ALines)
{
    QStringList items;
    for (const QString &line : SplitLines(ALines)) {
        // Only the test trims: a line of nothing but spaces is dropped, while a line with content
        // is passed on with its leading and trailing spaces.
        if (!line.trimmed().isEmpty())
            items.append(line);
    }
    return BuildNVPCommaText(items);
}

TKeyfoldOptionsForm::TKeyfoldOptionsForm(TZConnManager &AConnManager, QWidget *AOwner)
    : QDialog(AOwner)
    , FConnManager(AConnManager)
    , FTempProtocolList(std::make_unique<TProtocolMap>())
{
    setObjectName(QStringLiteral("KeyfoldOptionsForm"));
    setWindowTitle(QStringLiteral("Login Options"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    FocusUsername = new QCheckBox(QStringLiteral("Set focus to Username field on startup"), this);
    FocusUsername->setObjectName(QStringLiteral("FocusUsername"));
    AllowPasswordSaving = new QCheckBox(QStringLiteral("Allow password saving"), this);
    AllowPasswordSaving->setObjectName(QStringLiteral("AllowPasswordSaving"));
    AutoAddLogins = new QCheckBox(QStringLiteral("Auto add new logins to login list."), this);
    AutoAddLogins->setObjectName(QStringLiteral("AutoAddLogins"));

    auto *driverGroup = new QGroupBox(QStringLiteral("Database driver settings"), this);
    ProtocolComboBox = new QComboBox(driverGroup);
    ProtocolComboBox->setObjectName(QStringLiteral("ProtocolComboBox"));
    ProtocolComboBox->setMaxVisibleItems(12);
    DriverFile32Edit = new TEditWithButton(driverGroup);
    DriverFile32Edit->setObjectName(QStringLiteral("DriverFile32Edit"));
    DriverFile64Edit = new TEditWithButton(driverGroup);
    DriverFile64Edit->setObjectName(QStringLiteral("DriverFile64Edit"));
    ProtocolPropertiesMemo = new QPlainTextEdit(driverGroup);
    ProtocolPropertiesMemo->setObjectName(QStringLiteral("ProtocolPropertiesMemo"));
    ProtocolPropertiesMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto *driverLayout = new QFormLayout(driverGroup);
    driverLayout->addRow(QStringLiteral("Database &type:"), ProtocolComboBox);
    driverLayout->addRow(QStringLiteral("Client library (first choice):"), DriverFile32Edit);
    driverLayout->addRow(QStringLiteral("Client library (second choice):"), DriverFile64Edit);
    driverLayout->addRow(QStringLiteral("Connection properties (Key=Value):"), ProtocolPropertiesMemo);

    const TLoginDialogButtons dialogButtons = MakeLoginDialogButtons(this, QStringLiteral("LoginWindowOptions"));
    OkButton = dialogButtons.Ok;
    CancelButton = dialogButtons.Cancel;
    HelpButton = dialogButtons.Help;

    QHBoxLayout *buttons = dialogButtons.Row;
    auto *main = new QVBoxLayout(this);
    main->addWidget(FocusUsername);
    main->addWidget(AllowPasswordSaving);
    main->addWidget(AutoAddLogins);
    main->addWidget(driverGroup, 1);
    main->addLayout(buttons);
    resize(520, 400);

    const TProtocolMap &map = FConnManager.ProtocolMap();
    for (int i = 0; i < map.Count(); ++i) {
        // The flag is cleared because here it means changed in this form. A flag already set in
        // the manager's entry would otherwise make SaveLibraryChanges write back an entry that was
        // not edited.
        auto copy = std::make_unique<TProtocolInfo>(map.At(i));
        copy->Modified = false;
        FTempProtocolList->Add(map.KeyAt(i), std::move(copy));
    }
    ProtocolComboBox->addItems(FTempProtocolList->Keys());

    // Connected only after the combo box is filled, so that adding the names does not run
    // ShowProtocol.
    connect(ProtocolComboBox, &QComboBox::currentIndexChanged, this, &TKeyfoldOptionsForm::ShowProtocol);
    connect(DriverFile32Edit->Edit(), &QLineEdit::textChanged, this, &TKeyfoldOptionsForm::FieldChanged);
    connect(DriverFile64Edit->Edit(), &QLineEdit::textChanged, this, &TKeyfoldOptionsForm::FieldChanged);
    connect(ProtocolPropertiesMemo, &QPlainTextEdit::textChanged, this, &TKeyfoldOptionsForm::FieldChanged);
    connect(DriverFile32Edit, &TEditWithButton::buttonClicked, this, [this] { ChooseLibrary(DriverFile32Edit); });
    connect(DriverFile64Edit, &TEditWithButton::buttonClicked, this, [this] { ChooseLibrary(DriverFile64Edit); });

    if (ProtocolComboBox->count() > 0) {
        // Adding items to an empty combo box already selects the first one, so this call usually
        // changes nothing and emits no signal. The direct ShowProtocol call is what fills the
        // fields.
        ProtocolComboBox->setCurrentIndex(0);
        ShowProtocol(0);
    }
}

// Defined here because deleting the map through unique_ptr needs the complete TProtocolMap, which
// the header only declares.
TKeyfoldOptionsForm::~TKeyfoldOptionsForm() = default;

const TProtocolInfo *TKeyfoldOptionsForm::WorkingEntry(const QString &ADisplayName) const
{
    return FTempProtocolList->Find(ADisplayName);
}

void TKeyfoldOptionsForm::ShowProtocol(int AIndex)
{
    // A combo box without a selection reports -1.
    if (AIndex < 0 || AIndex >= FTempProtocolList->Count())
        return;
    // The combo box already points at the new type when the fields are filled. Without the flag,
    // setting the first path would run FieldChanged, which would write the previous type's second
    // path and properties into the new entry before they are read from it, and mark it Modified.
    // The guard lowers the flag on every way out.
    FIgnore = true;
    const auto clear = qScopeGuard([this] { FIgnore = false; });
    const TProtocolInfo &info = FTempProtocolList->At(AIndex);
    // The other types go through OLE DB or ODBC and take no library.
    DriverFile32Edit->setEnabled(info.IsNative);
    DriverFile64Edit->setEnabled(info.IsNative);
    DriverFile32Edit->setText(info.DriverFile32);
    DriverFile64Edit->setText(info.DriverFile64);
    ProtocolPropertiesMemo->setPlainText(PropertiesToLines(info.Properties));
}

void TKeyfoldOptionsForm::SetProtocol(const QString &AOurProtocolString)
{
    const QStringList keys = FTempProtocolList->Keys();
    for (int i = 0; i < keys.size(); ++i) {
        if (keys.at(i).compare(AOurProtocolString, Qt::CaseInsensitive) == 0) {
            // Setting the index a combo box already has emits no signal, so in that case the
            // fields are filled by a direct call.
            if (ProtocolComboBox->currentIndex() == i)
                ShowProtocol(i);
            else
                ProtocolComboBox->setCurrentIndex(i);
            return;
        }
    }
}

// Runs for a change in any of the three driver fields and stores all three in the current entry.
// Modified is not taken back when the user retypes the old text.
void TKeyfoldOptionsForm::FieldChanged()
{
    if (FIgnore)
        return;
    const int index = ProtocolComboBox->currentIndex();
    if (index < 0 || index >= FTempProtocolList->Count())
        return;
    TProtocolInfo &info = FTempProtocolList->At(index);
    info.DriverFile32 = DriverFile32Edit->text();
    info.DriverFile64 = DriverFile64Edit->text();
    info.Properties = LinesToProperties(ProtocolPropertiesMemo->toPlainText());
    info.Modified = true;
}

void TKeyfoldOptionsForm::ChooseLibrary(TEditWithButton *AEdit)
{
    TOpenFileDialogManager dialog;
    dialog.UseEncoding = false;
    dialog.FileTypeList = DriverLibraryFileTypes();
    dialog.DefaultExtension = QStringLiteral("so");
    dialog.FileName = AEdit->text();
    // Setting the text emits textChanged, so a chosen file reaches the working entry through
    // FieldChanged like typed text. A cancelled dialog leaves the field alone.
    if (dialog.Execute(this))
        AEdit->setText(dialog.FileName);
}

void TKeyfoldOptionsForm::SaveLibraryChanges()
{
    TProtocolMap &map = FConnManager.ProtocolMap();
    bool any = false;
    for (int i = 0; i < FTempProtocolList->Count(); ++i) {
        const TProtocolInfo &working = FTempProtocolList->At(i);
        if (!working.Modified)
            continue;
        // Matched by name rather than by position; an entry the manager does not have under that
        // name is skipped.
        TProtocolInfo *target = map.Find(FTempProtocolList->KeyAt(i));
        if (!target)
            continue;
        target->DriverFile32 = working.DriverFile32;
        target->DriverFile64 = working.DriverFile64;
        target->Properties = working.Properties;
        target->Modified = true;
        any = true;
    }
    // One store call after the loop covers all copied entries, and none is made when nothing was
    // edited.
    if (any)
        FConnManager.SaveProtocolProperties();
}
