#pragma once

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class TEditWithButton;
class TProtocolMap;
class TZConnManager;

// "Login Options": the login dialog's own options (three check boxes that
// the login dialog fills and reads) and, per database type, the two client
// library paths and the connection properties (Key=Value lines).
//
// The driver settings are edited on working copies of the connection
// manager's entries (FTempProtocolList); switching the database type keeps
// the edits of the one left. Nothing reaches the manager until the caller
// calls SaveLibraryChanges after OK; Cancel leaves the manager's entries as
// they were. The library fields are enabled only for types that load a
// client library of their own (IsNative). UI thread only; the manager must
// outlive the form.
class TKeyfoldOptionsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TKeyfoldOptionsForm(TZConnManager &AConnManager, QWidget *AOwner = nullptr);
    ~TKeyfoldOptionsForm() override;

    // Selects the database type of that display name (letter case ignored)
    // and shows its driver settings; nothing for an unknown name.
    void SetProtocol(const QString &AOurProtocolString);
    // Copies each modified working entry into the manager's entry of the
    // same name, marks that Modified and, when any was copied, has the
    // manager store them. Store errors raise.
    void SaveLibraryChanges();

    // The working copy of a type; null for an unknown name.
    const class TProtocolInfo *WorkingEntry(const QString &ADisplayName) const;

    QCheckBox *FocusUsername;
    QCheckBox *AllowPasswordSaving;
    QCheckBox *AutoAddLogins;
    QComboBox *ProtocolComboBox;
    TEditWithButton *DriverFile32Edit;
    TEditWithButton *DriverFile64Edit;
    QPlainTextEdit *ProtocolPropertiesMemo;
    QPushButton *OkButton;
    QPushButton *CancelButton;
    QPushButton *HelpButton;

private:
    void ShowProtocol(int AIndex);
    void FieldChanged();
    void ChooseLibrary(TEditWithButton *AEdit);

    TZConnManager &FConnManager;
    std::unique_ptr<TProtocolMap> FTempProtocolList;
    bool FIgnore = false;
};

// Comma text of name=value pairs as memo lines, and back (empty lines
// dropped).
QString PropertiesToLines(const QString &ACommaText);
QString LinesToProperties(const QString &ALines);
