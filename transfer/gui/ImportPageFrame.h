#pragma once

#include <QWidget>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// The controls of the "&Import to database" page: the group "Import
// Options:" (tag 2) with the source file and its browse button, its
// encoding, "Ignore First Line in file", the destination table with its
// "Pick from a list" button (all tag 3) and "Delete existing data"
// (untagged); "&Start Import" (tag 2), "&Cancel" (disabled while idle), the
// read-only status memo (tag 2) and the progress bar. Layout only: the main
// window wires the actions. UI thread only.
class TImportPageFrame : public QWidget
{
    Q_OBJECT

public:
    explicit TImportPageFrame(const QStringList &encodings, QWidget *parent = nullptr);

    QLineEdit *ImportFilename;
    QAction *ImportFilenameBrowse;
    QComboBox *ImportFileEncodingComboBox;
    QCheckBox *IgnoreFirstLine;
    QLineEdit *ImportTableName;
    QAction *ImportTablePick;
    QCheckBox *Truncate;
    QPushButton *StartImportButton;
    QPushButton *CancelImportButton;
    QPlainTextEdit *ImportStatus;
    QProgressBar *ProgressBar;
};
