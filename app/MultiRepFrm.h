#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSplitter;

// The "Multiline Replace" dialog: what to find (Memo1) and what to put in
// its place (Memo2), both spanning any number of lines, with the
// case-sensitive and only-in-selection choices. It only collects; the main
// window's multi-line replace command does the work. Ctrl+Tab in a memo
// types a tab character. Modal, owned by its caller. UI thread only.
class TMultiRepForm : public QDialog
{
public:
    explicit TMultiRepForm(QWidget *Owner = nullptr);

    QLabel *Label3 = nullptr;
    QSplitter *RzSplitter1 = nullptr;
    QWidget *ReplacePanel = nullptr;
    QWidget *WithPanel = nullptr;
    QLabel *Label1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QLabel *Label2 = nullptr;
    QPlainTextEdit *Memo2 = nullptr;
    QCheckBox *CaseSensitiveCheckBox = nullptr;
    QCheckBox *OnlySelectionCheckbox = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
};
