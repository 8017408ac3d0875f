#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class TEditWithButton;

// "Database Client Driver File": asked when a database client library could
// not be loaded. TextLabel shows why (the caller sets it), DriverFile32Edit
// takes the library to use instead, and a note tells the user to press OK
// and log in again. The "..." button offers a file dialog; a chosen file
// that this program cannot load (not a 64-bit shared library of this
// processor) is refused with a message and the field keeps its text. The
// caller reads the field on OK and frees the form. UI thread only.
class TKeyfoldDBClientForm : public QDialog
{
    Q_OBJECT
public:
    explicit TKeyfoldDBClientForm(QWidget *AOwner = nullptr);

    // Re-measures the label after the caller changed its text; the
    // arguments are kept for the callers that pass them and not used.
    void SetProtocol(const QString &AOurProtocolString, const QString &ASampleDrivers);

    // The "..." button's work: a file dialog, then the bitness check.
    void ChooseDriverFile();

    QLabel *TextLabel;
    TEditWithButton *DriverFile32Edit;
    QLabel *NoteLabel;
    QPushButton *OkButton;
    QPushButton *CancelButton;
    QPushButton *HelpButton;
};

// The file types offered for a client library: shared libraries, then all
// files.
QString DriverLibraryFileTypes();
