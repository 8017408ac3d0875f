/*
 * Lays out a small dialog around a text memo and converts between a word list and the memo's text.
 * SetWords() joins the words with newlines; Words() splits the text again and passes it through
 * WordListFromLines(), a free function that needs no dialog. The buttons only accept or reject, so
 * the edited text has no effect until the caller asks for Words().
 */
#include "app/options/WordListEditorFrm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TWordListEditorForm::TWordListEditorForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("List Editor"));
    WordListLabel = new QLabel(QStringLiteral("Word List:"), this);
    WordListMemo = new QPlainTextEdit(this);
    WordListMemo->setObjectName(QStringLiteral("WordListMemo"));
    WordListMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    WordListLabel->setBuddy(WordListMemo);
    CommentLabel = new QLabel(QStringLiteral("Type words one per line.  Prefix words with a minus to remove them."), this);
    CommentLabel->setWordWrap(true);
    OkButton = new QPushButton(QStringLiteral("OK"), this);
    OkButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(WordListLabel);
    layout->addWidget(WordListMemo, 1);
    layout->addWidget(CommentLabel);
    layout->addLayout(buttons);
    resize(320, 420);
}

void TWordListEditorForm::SetWords(const QStringList &words)
{
    WordListMemo->setPlainText(words.join(u'\n'));
}

QStringList TWordListEditorForm::Words() const
{
    // An empty memo splits into one empty string, which the filter drops, so the result is an
    // empty list.
    return WordListFromLines(WordListMemo->toPlainText().split(u'\n'));
}

QStringList WordListFromLines(const QStringList &lines)
{
    QStringList words;
    for (QString line : lines) {
        // The carriage return goes first, so that "\r" and "-\r" are then recognised as empty and
        // as a lone minus: "select\r", "\r", "-\r", "-from" gives "select", "-from".
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (!line.isEmpty() && line != u"-")
            words.append(line);
    }
    return words;
}
