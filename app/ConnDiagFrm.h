#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

// "Connection Diagnostics": a report in a read-only memo in a fixed-pitch
// font, with "&Ok" and "Copy to Clipboard". UI thread only.
class TConnDiagnosticsForm : public QDialog
{
    Q_OBJECT

public:
    explicit TConnDiagnosticsForm(QWidget *parent = nullptr);

    void SetReport(const QString &Text);
    // The whole report to the clipboard, whatever part was selected; the
    // selection is removed.
    void CopyToClipboard();

    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *OkButton = nullptr;
    QPushButton *CopyButton = nullptr;
};
