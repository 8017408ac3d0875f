#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// "Database server details": host, port and database of a server database
// field. It has no behaviour of its own: the caller fills the three edits,
// shows the form modally and reads them back on OK. UI thread only.
class TKeyfoldDBEditForm : public QDialog
{
    Q_OBJECT
public:
    explicit TKeyfoldDBEditForm(QWidget *AOwner = nullptr);

    QLineEdit *HostEdit;
    QLineEdit *PortEdit;
    QLineEdit *DatabaseEdit;
    QPushButton *OkButton;
    QPushButton *CancelButton;
};
