/*
 * Shows a plain-text report in a scrolling memo and copies it on request. The constructor builds
 * the memo and buttons; the caller then passes the text to SetReport, which replaces the previous
 * report.
 */
#include "app/ConnDiagFrm.h"

#include "core/gui/FontAdapter.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

TConnDiagnosticsForm::TConnDiagnosticsForm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ConnDiagnosticsForm"));
    setWindowTitle(QStringLiteral("Connection Diagnostics"));
    setFont(QApplication::font());
    resize(640, 480);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    // Wrapping would break long rows and spoil the columns; the horizontal scroll bar reaches the
    // rest.
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Columns of the report line up only in a fixed-pitch font.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setFamilies({InstalledFamily(QStringLiteral("Courier New"), QFontDatabase::FixedFont)});
    // One point above the application font. A font sized in pixels reports -1 here, and the size
    // is then left alone.
    const qreal base = QApplication::font().pointSizeF();
    if (base > 0)
        font.setPointSizeF(base + 1);
    Memo1->setFont(font);

    OkButton = new QPushButton(QStringLiteral("&Ok"), this);
    OkButton->setDefault(true);
    CopyButton = new QPushButton(QStringLiteral("Copy to Clipboard"), this);
    // Without this, a dialog's button becomes the default while it has the focus, and Enter would
    // copy instead of closing.
    CopyButton->setAutoDefault(false);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CopyButton, &QPushButton::clicked, this, &TConnDiagnosticsForm::CopyToClipboard);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CopyButton);
    buttons->addWidget(OkButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Memo1, 1);
    layout->addLayout(buttons);
}

void TConnDiagnosticsForm::SetReport(const QString &Text)
{
    // The memo keeps paragraphs, not line-end characters.
    QString text = Text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Memo1->setPlainText(text);
}

void TConnDiagnosticsForm::CopyToClipboard()
{
    // copy() takes just the selection, so everything is selected first. textCursor() returns a
    // copy, so the cleared selection takes effect only once setTextCursor puts the cursor back.
    Memo1->selectAll();
    Memo1->copy();
    QTextCursor cursor = Memo1->textCursor();
    cursor.clearSelection();
    Memo1->setTextCursor(cursor);
}
