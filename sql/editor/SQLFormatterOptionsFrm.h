#pragma once

#include "core/dialogs/DialogService.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TSQLFormatterOptions;

// The "SQLFormatter Options" dialog: the SQL formatter's options with a sample
// statement laid out anew at every change.
//
// Controls are bound to options by name: every child widget whose dynamic
// property "Tag" is above 0 carries the option field named by its objectName
// (drop-down lists the item index as the option's integer, check boxes its
// Boolean, line edits its text, plain-text edits its string list). A bound
// widget of any other kind is reported through the dialog service with
// "Skipping component <name>" and the others are still bound. IndentSize has
// no control: it keeps the value of the object the caller copies back into.
//
// Closing results: "&Ok" mrOk, "&Cancel" (and Escape) mrCancel, "Ok && &Save
// as Defaults" mrYes. The dialog never changes an options object by itself;
// the caller copies the controls back (ShowSQLFormatterOptions does all of
// it). UI thread only.
class TSQLFormatterOptionsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TSQLFormatterOptionsForm(QWidget *parent = nullptr);

    // Controls from `options` (not kept). Filling them re-formats no sample.
    void SetFormFromOptions(TSQLFormatterOptions &options);
    // `options` (not kept) from the controls.
    void SetOptionsFromForm(TSQLFormatterOptions &options);

    // The built-in sample statements.
    static QString SelectSample();
    static QString InsertSample();

    // Lays out the input memo's statement with the options on the screen; the
    // output memo keeps what it showed when the statement is not handled or
    // the layout fails validation.
    void RefreshSample();

    void reject() override;

    QComboBox *KeywordCaseChange;
    QComboBox *OtherCaseChange;
    QCheckBox *EmptyLineBetweenStatements;
    QCheckBox *WrapListItems;
    QLineEdit *WrapLength;
    QCheckBox *ListItemsOnSeparateLines;
    QCheckBox *StartListItemsOnNewLine;
    QCheckBox *SelectStatementPrefixCommas;
    QCheckBox *SingleLineWhenOneItem;
    QCheckBox *AndOrPositionAtBeginning;
    QCheckBox *InsertItemsSeparateLines;
    QCheckBox *InsertStartItemsOnNewLine;
    QCheckBox *InsertStatementPrefixCommas;
    QPlainTextEdit *SQLFormatSampleMemo;
    QPlainTextEdit *InputSQLMemo;
    QGroupBox *GeneralGroup;
    QGroupBox *SelectGroup;
    QGroupBox *InsertGroup;
    QGroupBox *SampleGroup;
    QPushButton *DefaultsButton;
    QPushButton *OkButton;
    QPushButton *CancelButton;
    QPushButton *SaveDefaultsButton;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void bind(QWidget *control, const QString &hint);
    void checkBoxClicked(QCheckBox *box);
    void loadDefaults();

    bool FIgnoreClicks = false;
};

// The main window's "SQL Formatter Options..." command: shows the dialog
// modally, centred on the main form, filled from `options`. OK copies the
// controls back into `options`; "Ok && Save as Defaults" also saves it to its
// store (storage errors pass to the caller); Cancel changes nothing. Returns
// the dialog's result.
TModalResult ShowSQLFormatterOptions(TSQLFormatterOptions &options, QWidget *parent = nullptr);
