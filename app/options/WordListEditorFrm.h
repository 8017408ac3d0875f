#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The "List Editor": a memo of words, one a line, with OK and Cancel.
// Modal; the caller reads Words() after OK. UI thread only.
class TWordListEditorForm : public QDialog
{
    Q_OBJECT
public:
    explicit TWordListEditorForm(QWidget *parent = nullptr);

    void SetWords(const QStringList &words);
    // Every non-empty line as typed, except a line that is exactly "-" (a
    // minus with no word to ignore).
    QStringList Words() const;

    QLabel *WordListLabel;
    QPlainTextEdit *WordListMemo;
    QLabel *CommentLabel;
    QPushButton *OkButton;
    QPushButton *CancelButton;
};

// The rule of TWordListEditorForm::Words for a memo's lines.
QStringList WordListFromLines(const QStringList &lines);
