#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TOLPairList;

// The "Alias Editor": one alias key and the object it stands for.
//
// The key begins with a letter A-Z or a-z, then letters, digits, "_" and "$"
// (a validator: typed or pasted text that breaks the rule is refused). The
// object is picked from the session's tables (each "schema.name", sorted, the
// list dropping down as the user types) or typed freely. With a pair list
// given, leaving the key field notes in its label when the key already names
// an object; confirming still replaces that alias's object.
//
// OK closes only with both fields filled; otherwise an information message
// (through the dialog service) says so and the dialog stays open.
//
// UI thread only. The pair list is not owned and only read.
class TAliasEditorForm : public QDialog
{
    Q_OBJECT

public:
    using TTableListSource = std::function<QStringList()>;

    explicit TAliasEditorForm(QWidget *AParent = nullptr);

    // The starting alias and object (both empty for a new alias), the pair
    // list duplicates are checked against (null: none), and where the table
    // list comes from when the dialog shows (empty: no list).
    void Setup(const QString &AAlias, const QString &AObject, const TOLPairList *APairList,
               TTableListSource ATableListSource);

    QString AliasKey() const;
    // The object as typed, blanks at both ends removed.
    QString AliasValue() const;

    // The key's label text for the key now typed.
    void CheckDuplicate();
    void OkClick();

    QLabel *AliasKeyLabel;
    QLineEdit *AliasKeyEdit;
    QLabel *AliasTableLabel;
    QComboBox *AliasTableComboBox;
    QPushButton *OkButton;
    QPushButton *CancelButton;

protected:
    void showEvent(QShowEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void fillTableList();

    const TOLPairList *FPairList = nullptr;
    QString FOriginalAlias;
    TTableListSource FTableListSource;
};

// "Alias Key", and the label of a key that already names an object.
QString AliasKeyCaption();
QString AliasKeyDuplicateCaption();
// The message shown when OK is pressed with a field empty.
QString AliasFieldsRequiredMessage();
