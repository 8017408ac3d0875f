#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

// "Database Options": a profile's optional driver properties, one Key=Value
// per line. The caller fills the memo (Lines), shows the form modally and
// reads the memo back on OK, its lines joined with CR LF. UI thread only.
class TKeyfoldDBPropsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TKeyfoldDBPropsForm(QWidget *AOwner = nullptr);

    // The memo's text with every line end (CR LF, LF or CR) read as one.
    void SetPropsText(const QString &AText);
    // The memo's lines joined with CR LF.
    QString PropsText() const;

    QPlainTextEdit *DBPropsMemo;
    QPushButton *OkButton;
    QPushButton *CancelButton;
    QPushButton *HelpButton;
};
