#pragma once

#include <QWidget>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// The controls of the "&Export from database" page: the group "Export
// Options:" (tag 2) with the table and its "Pick from a list" button, the SQL
// query memo (takes tabs), the destination file with its browse button, its
// encoding and "Column Names Header" (all tag 3); "&Start Export" (tag 2),
// "&Cancel" (disabled while idle), the read-only status memo (tag 2) and the
// activity indicator (an indeterminate bar while an export runs). Layout
// only: the main window wires the actions. UI thread only.
class TExportPageFrame : public QWidget
{
    Q_OBJECT

public:
    explicit TExportPageFrame(const QStringList &encodings, QWidget *parent = nullptr);

    // Starts or stops the activity indicator.
    void SetActive(bool active);

    QLineEdit *ExportTableName;
    QAction *ExportTablePick;
    QPlainTextEdit *Script;
    QLineEdit *ExportFilename;
    QAction *ExportFilenameBrowse;
    QComboBox *ExportFileEncodingComboBox;
    QCheckBox *ExpColumnHeadersCheckBox;
    QPushButton *StartExportButton;
    QPushButton *CancelExportButton;
    QPlainTextEdit *ExportStatus;
    QProgressBar *ActivityIndicator;
};
