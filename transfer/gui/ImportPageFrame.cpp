/*
 * Builds the import form in its constructor and leaves it idle, with Cancel disabled and the
 * progress bar at 0. It holds no logic and connects nothing: the main window reaches the public
 * control pointers, connects their signals, reads them into the transfer's options and writes the
 * worker's feedback into the status memo and the progress bar.
 */
#include "transfer/gui/ImportPageFrame.h"

#include "transfer/gui/TaggedControls.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TImportPageFrame::TImportPageFrame(const QStringList &encodings, QWidget *parent)
    : QWidget(parent)
{
    auto *group = new QGroupBox(QStringLiteral("Import Options:"), this);
    group->setObjectName(QStringLiteral("ImportOptionsGroup"));
    SetControlTag(group, 2);

    ImportFilename = new QLineEdit(group);
    ImportFilename->setObjectName(QStringLiteral("ImportFilename"));
    // Clicking this icon inside the field emits the action's triggered signal, which the main
    // window connects to its file dialog.
    ImportFilenameBrowse = ImportFilename->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon),
                                                     QLineEdit::TrailingPosition);
    ImportFilenameBrowse->setToolTip(QStringLiteral("Browse for the file to import"));
    SetControlTag(ImportFilename, 3);

    ImportFileEncodingComboBox = new QComboBox(group);
    ImportFileEncodingComboBox->setObjectName(QStringLiteral("ImportFileEncodingComboBox"));
    ImportFileEncodingComboBox->addItems(encodings);
    // A first choice only. The options page's default replaces it at start-up, and browsing for a
    // file may replace it again with the encoding picked in the dialog or found in the file.
    ImportFileEncodingComboBox->setCurrentText(QStringLiteral("UTF-8"));
    SetControlTag(ImportFileEncodingComboBox, 3);

    IgnoreFirstLine = new QCheckBox(QStringLiteral("Ignore First Line in file"), group);
    IgnoreFirstLine->setObjectName(QStringLiteral("IgnoreFirstLine"));
    SetControlTag(IgnoreFirstLine, 3);

    ImportTableName = new QLineEdit(group);
    ImportTableName->setObjectName(QStringLiteral("ImportTableName"));
    ImportTablePick = ImportTableName->addAction(style()->standardIcon(QStyle::SP_FileDialogListView),
                                                 QLineEdit::TrailingPosition);
    ImportTablePick->setToolTip(QStringLiteral("Pick from a list"));
    SetControlTag(ImportTableName, 3);

    // The main window owns the state of this box: RefreshDeleteDataChoice enables or disables it
    // and replaces this text according to the options page, and LoadDefaults can hide it
    // altogether.
    Truncate = new QCheckBox(QStringLiteral("Delete existing data"), group);
    Truncate->setObjectName(QStringLiteral("Truncate"));

    // The rows follow the order in which the controls were created, which is also Qt's default tab
    // order; keep the two in step.
    auto *form = new QFormLayout(group);
    form->addRow(QStringLiteral("Source File:"), ImportFilename);
    form->addRow(QStringLiteral("Encoding:"), ImportFileEncodingComboBox);
    form->addRow(QString(), IgnoreFirstLine);
    form->addRow(QStringLiteral("Destination Table:"), ImportTableName);
    form->addRow(QString(), Truncate);

    StartImportButton = new QPushButton(QStringLiteral("&Start Import"), this);
    StartImportButton->setObjectName(QStringLiteral("StartImportButton"));
    SetControlTag(StartImportButton, 2);
    CancelImportButton = new QPushButton(QStringLiteral("&Cancel"), this);
    CancelImportButton->setObjectName(QStringLiteral("CancelImportButton"));
    CancelImportButton->setEnabled(false);

    auto *statusLabel = new QLabel(QStringLiteral("Status && Log:"), this);
    statusLabel->setTextFormat(Qt::PlainText);
    // In plain text, a label without a buddy shows an ampersand as it stands, so this text has a
    // single one.
    statusLabel->setText(QStringLiteral("Status & Log:"));
    ImportStatus = new QPlainTextEdit(this);
    ImportStatus->setObjectName(QStringLiteral("ImportStatus"));
    ImportStatus->setReadOnly(true);
    SetControlTag(ImportStatus, 2);

    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar1"));
    // The scale is percent. TMainForm::HandleFeedback caps what it writes at 100, since
    // QProgressBar ignores a value outside its range.
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(StartImportButton);
    buttons->addWidget(CancelImportButton);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(group);
    layout->addLayout(buttons);
    layout->addWidget(statusLabel);
    // The only stretch in this layout: all spare height goes to the log, while the options keep
    // their natural size.
    layout->addWidget(ImportStatus, 1);
    layout->addWidget(ProgressBar);
}
