#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QWidget;
class TEditWithButton;
class TLoginItem;
class TZConnManager;

// "Stored Login Item Editor": edits one connection profile, or several at
// once, for the login dialog, and can test the login it describes.
//
// The login dialog fills the controls, shows the form modally and reads the
// controls on OK (FillFromItem and ReadIntoItem do the field copies). Test
// Login connects a temporary connection of the connection manager's with
// the entered fields, runs the profile's auto-script on it (and commits),
// then drops it: the session is never touched. Database "..." builds the
// database field with the manager's dialogs; Properties "..." edits the
// driver properties in their own form (the field is not typed into).
// UI thread only; the manager must outlive the form.
class TKeyfoldEditForm : public QDialog
{
    Q_OBJECT
public:
    explicit TKeyfoldEditForm(TZConnManager &AConnManager, QWidget *AOwner = nullptr);

    // The colour sample takes the colour of the selected colour name, the
    // window colour for "Default" or an unknown name.
    void SetColorSample();

    // Copies every field of the profile into the controls; the password only
    // with APasswordAllowed (the profile's deciphered password).
    void FillFromItem(const TLoginItem &AItem, bool APasswordAllowed);
    // Copies the controls into the profile (name, protocol, user name,
    // password, database, category, comment, read-only, colour, auto-commit,
    // isolation level by list position, auto-script, properties).
    void ReadIntoItem(TLoginItem &AItem) const;

    // Greys out and disables the password field; its comment reads
    // "(Disabled)".
    void DisablePassword();

    // The profile's driver properties, Key=Value lines joined with CR LF.
    // The properties field shows them on one line and cannot be typed into.
    const QString &DBProps() const { return FDBProps; }
    void SetDBProps(const QString &AText);

    // The Test Login button's work.
    void TestLogin();
    // The "..." buttons' work.
    void EditDatabase();
    void EditDBProps();

    QComboBox *ProtocolComboBox;
    QLineEdit *UsernameEdit;
    QLineEdit *PasswordEdit;
    TEditWithButton *DatabaseEdit;
    TEditWithButton *DBPropsEdit;
    QCheckBox *ReadOnlyCheckBox;
    QCheckBox *AutoCommitCheckBox;
    QPushButton *TestConnectButton;
    QLineEdit *NameEdit;
    QComboBox *CategoryComboBox;
    QLineEdit *CommentEdit;
    QComboBox *ColorComboBox;
    QWidget *ColorPanel;
    QComboBox *IsolationLevelComboBox;
    QLineEdit *AutoScriptEdit;

    QLabel *ProtocolLabel;
    QLabel *PasswordLabel;
    QLabel *PasswordComment;
    // Under the password: a saved one is only obfuscated. Hidden while no
    // password can be saved.
    QLabel *PasswordNote;
    QLabel *NameLabel;
    QLabel *NameComment;
    QLabel *IsolationLabel;
    QLabel *AutoScriptLabel;

    QPushButton *OkButton;
    QPushButton *CancelButton;
    QPushButton *HelpButton;

private:
    TZConnManager &FConnManager;
    QString FDBProps;
};

// "Default" and the six tab colour names, as the colour list offers them.
QStringList ProfileColorNames();
// "None", "ReadUncommitted", "ReadCommitted", "RepeatableRead", "Serializable":
// the position is the isolation level's ordinal.
QStringList IsolationLevelNames();
