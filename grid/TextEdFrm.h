#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QPushButton;

// Keeps a form's placement (position, size, maximised state) between runs:
// the program installs the application manager's form states here, so the
// grid's windows need not know the settings store. Null: placements are not
// kept.
class IFormStateKeeper
{
public:
    virtual ~IFormStateKeeper() = default;
    // Restores the stored placement of the form (named by its object name);
    // nothing stored, or anything wrong, leaves the form as it is.
    virtual void LoadFormState(QWidget *form) = 0;
    // Stores the form's placement; failures are swallowed.
    virtual void SaveFormState(QWidget *form) = 0;
};

// The "Text Editor" window for one cell value: a plain monospaced editor, the
// line-end choice and the word-wrap switch. The caller fills the text, sets
// the line-end choice and the word-wrap check, shows the form modally and
// reads them back on OK; converting line ends is the caller's.
//
// Keys in the editor: Ctrl+Tab inserts a tab; Enter with Shift or Ctrl closes
// with OK (no line is added); Escape closes with Cancel.
// The placement is restored on creation and stored on destruction through
// the keeper given (which must outlive the form). UI thread only.
class TTextEditorForm : public QDialog
{
    Q_OBJECT
public:
    explicit TTextEditorForm(QWidget *parent = nullptr, IFormStateKeeper *formStates = nullptr);
    ~TTextEditorForm() override;

    QPlainTextEdit *SynEdit1() const { return FEditor; }
    QComboBox *EOLComboBox() const { return FEOLComboBox; }
    QCheckBox *WrapEditorCheckBox() const { return FWrapCheckBox; }
    QPushButton *OkButton() const { return FOkButton; }
    QPushButton *CancelButton() const { return FCancelButton; }

    QString EditorText() const;
    void SetEditorText(const QString &text);
    // "CR", "LF" or "CRLF"; an unknown text leaves the choice as it is.
    QString EOLChar() const;
    void SetEOLChar(const QString &eol);
    bool WordWrap() const;
    void SetWordWrap(bool wrap);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyWordWrap(bool wrap);

    QPlainTextEdit *FEditor;
    QComboBox *FEOLComboBox;
    QCheckBox *FWrapCheckBox;
    QPushButton *FOkButton;
    QPushButton *FCancelButton;
    IFormStateKeeper *FFormStates;
};
