#pragma once

#include "sql/LangCopyOptionTypes.h"

#include <QDialog>
#include <QList>
#include <QStringList>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The "Language Copy/Paste Options" dialog: picks the copy style and edits
// the custom ones, with a four-line sample SQL shown as the chosen style
// would copy it. The delimiter, continuation and escaping controls are
// enabled only for a style whose name starts with "Custom".
//
// The dialog reads the styles of the list it is given (owned by the caller,
// which must outlive the dialog) and changes none of them: its caller reads
// the controls after OK (TLangCopyManager::ShowOptionWindow). UI thread only.
class TLangCopyForm : public QDialog
{
    Q_OBJECT
public:
    explicit TLangCopyForm(QWidget *parent = nullptr);

    // The styles, filling the language list in their order.
    void SetLangList(QList<TLangOptions> *langList);
    // Selects the style of that name and shows its values (as choosing it does).
    void SelectLanguage(const QString &name);
    QString SelectedLangName() const;

    // The sample lines: SELECT, two column lines and FROM.
    static QStringList SampleSQL();
    // Rebuilds the sample from the texts the controls show.
    void RedrawSample();

    QGroupBox *FormatGroup;
    QComboBox *LanguageCombo;
    QLineEdit *StringDelimEdit;
    QComboBox *EscapingCombo;
    QLineEdit *LineContinuationEdit;
    QPlainTextEdit *SampleMemo;
    QPushButton *OkButton;
    QPushButton *CancelButton;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void LanguageChanged();
    void ControlChanged();

    bool ignoreChanges = false;
    QList<TLangOptions> *FLangList = nullptr;
    QStringList sSampSQL;
};
