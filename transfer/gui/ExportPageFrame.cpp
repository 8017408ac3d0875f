/*
 * Builds the export form in its constructor and leaves it idle, with Cancel disabled and the
 * activity bar at rest. The controls are public pointers: the main window connects their signals,
 * reads their values when a run starts and appends to the status memo, so this code connects
 * nothing itself. After construction the only behaviour here is SetActive, which switches the bar
 * between its idle and its busy look.
 */
#include "transfer/gui/ExportPageFrame.h"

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

TExportPageFrame::TExportPageFrame(const QStringList &encodings, QWidget *parent)
    : QWidget(parent)
{
    auto *group = new QGroupBox(QStringLiteral("Export Options:"), this);
    group->setObjectName(QStringLiteral("ExportOptionsGroup"));
    SetControlTag(group, 2);

    ExportTableName = new QLineEdit(group);
    ExportTableName->setObjectName(QStringLiteral("ExportTableName"));
    // The action sits inside the line edit as a clickable icon and belongs to it, so the main
    // window listens to its triggered signal, not to a button's click.
    ExportTablePick = ExportTableName->addAction(style()->standardIcon(QStyle::SP_FileDialogListView),
                                                 QLineEdit::TrailingPosition);
    ExportTablePick->setToolTip(QStringLiteral("Pick from a list"));
    SetControlTag(ExportTableName, 3);

    Script = new QPlainTextEdit(group);
    Script->setObjectName(QStringLiteral("Script"));
    Script->setTabChangesFocus(false);
    Script->setToolTip(QStringLiteral("SQL query used for export (Can be edited!)"));
    SetControlTag(Script, 3);

    ExportFilename = new QLineEdit(group);
    ExportFilename->setObjectName(QStringLiteral("ExportFilename"));
    ExportFilenameBrowse = ExportFilename->addAction(style()->standardIcon(QStyle::SP_DialogSaveButton),
                                                     QLineEdit::TrailingPosition);
    ExportFilenameBrowse->setToolTip(QStringLiteral("Browse for the file to write"));
    SetControlTag(ExportFilename, 3);

    ExportFileEncodingComboBox = new QComboBox(group);
    ExportFileEncodingComboBox->setObjectName(QStringLiteral("ExportFileEncodingComboBox"));
    ExportFileEncodingComboBox->addItems(encodings);
    // Only a starting value: TMainForm::LoadDefaults soon copies the index of the options page's
    // encoding box over it. Because an index is copied and not a name, the list must keep the same
    // order as that box.
    ExportFileEncodingComboBox->setCurrentText(QStringLiteral("UTF-8"));
    SetControlTag(ExportFileEncodingComboBox, 3);

    ExpColumnHeadersCheckBox = new QCheckBox(QStringLiteral("Column Names Header"), group);
    ExpColumnHeadersCheckBox->setObjectName(QStringLiteral("ExpColumnHeadersCheckBox"));
    SetControlTag(ExpColumnHeadersCheckBox, 3);

    // The controls above were created in the order of these rows, and Qt's default tab order
    // follows creation. A row moved here needs its control moved above as well.
    auto *form = new QFormLayout(group);
    form->addRow(QStringLiteral("Table:"), ExportTableName);
    form->addRow(QStringLiteral("SQL Query:"), Script);
    form->addRow(QStringLiteral("Dest File:"), ExportFilename);
    form->addRow(QStringLiteral("Encoding:"), ExportFileEncodingComboBox);
    form->addRow(QString(), ExpColumnHeadersCheckBox);

    StartExportButton = new QPushButton(QStringLiteral("&Start Export"), this);
    StartExportButton->setObjectName(QStringLiteral("StartExportButton"));
    SetControlTag(StartExportButton, 2);
    CancelExportButton = new QPushButton(QStringLiteral("&Cancel"), this);
    CancelExportButton->setObjectName(QStringLiteral("CancelExportButton"));
    // Left untagged, because TMainForm turns it on and off by hand, opposite to the tagged
    // controls.
    CancelExportButton->setEnabled(false);

    ExportStatus = new QPlainTextEdit(this);
    ExportStatus->setObjectName(QStringLiteral("ExportStatus"));
    ExportStatus->setReadOnly(true);
    SetControlTag(ExportStatus, 2);

    ActivityIndicator = new QProgressBar(this);
    ActivityIndicator->setObjectName(QStringLiteral("ActivityIndicator"));
    ActivityIndicator->setTextVisible(false);
    // Needs ActivityIndicator to exist already, as it writes to the bar straight away.
    SetActive(false);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(StartExportButton);
    buttons->addWidget(CancelExportButton);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The group and the status memo share spare height equally through their stretch of 1; the
    // buttons and the bar keep their own height.
    layout->addWidget(group, 1);
    layout->addLayout(buttons);
    layout->addWidget(ExportStatus, 1);
    layout->addWidget(ActivityIndicator);
}

// Idle is the range 0 to 1 with the value 0, an empty bar at rest. Both values are simply set
// anew, so the main window may switch the bar off twice, once on the completion message and once
// when the thread ends.
void TExportPageFrame::SetActive(bool active)
{
    // A range of 0 to 0 makes the bar show that something runs, without a
    // percentage.
    ActivityIndicator->setRange(0, active ? 0 : 1);
    ActivityIndicator->setValue(0);
}
