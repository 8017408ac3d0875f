#pragma once

#include <QDate>
#include <QDialog>
#include <QStringList>
#include <QTime>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TBaseOptionHandler;
class TColorComboBox;
class THelpPopupForm;
class TRzFontButtonEdit;

// The "Options" dialog of the main program: eight pages of controls chosen by
// a topic tree, each option-bound control named like its option (binding
// rules: app/options/OptionBinding.h). The option AddedKeywords is edited
// through the keyword list ("Edit Keywords").
//
// The dialog never owns the option handler. Filling the controls and writing
// them back change nothing by themselves; only "Restore All Defaults" (reset
// at once, kept even when the dialog is cancelled) and "Ok && Save as
// Defaults" (every option written to the store) touch the handler before the
// caller does. accept() cleans the fields, checks the date and time formats
// and stays open on a format that fails, with its field focused.
//
// Every message and the folder and file pickers go through the dialog
// service. UI thread only.
class TOptionsDlgEx : public QDialog
{
    Q_OBJECT
public:
    explicit TOptionsDlgEx(QWidget *parent = nullptr);
    ~TOptionsDlgEx() override;

    // The handler to edit (not owned); set before filling.
    TBaseOptionHandler *OptionHandler = nullptr;

    // Controls from OptionHandler; opens the page named by its CurrentPageName.
    void SetInterfaceFromOptionList();
    // OptionHandler (in memory) from the controls; CurrentPageName := the page shown.
    void SetOptionListFromInterface();

    // The page shown, by its object name ("General", ..., "SQLBuilder",
    // "FileFilters", "AdvancedOptions"); false for a name of no page.
    QString CurrentPageName() const;
    bool ShowPage(const QString &pageName);
    // The topics' texts in tree order ("General", "Editor", "Syntax Highlighting", ...).
    QStringList TopicTexts() const;

    const QStringList &KeywordList() const { return FKeywordList; }

    // The samples of the date and time formats: 15 March 1967 and
    // 14:11:59.123 in the edits' formats (empty: the locale's), or
    // "Invalid date format" / "Invalid time format".
    void UpdateDateTimeSamples();
    void UpdateSyntaxSamples();

    // The help of a format edit under it, or hidden when it shows.
    void ToggleFormatHelp(QLineEdit *edit);
    static QString DateFormatHelp();
    static QString TimeFormatHelp();

    void accept() override;
    void reject() override;

    // Buttons.
    void EditKeywords();
    void ResetBuilderMemo();
    void RestoreFilterDefaults();
    void TestFilters();
    void RestoreAllDefaults();
    void SaveAsDefaults();

    QTreeWidget *TopicTree;
    QStackedWidget *Pages;
    THelpPopupForm *HelpPopupDlg;
    QLabel *GridDateSample;
    QLabel *GridTimeSample;
    QLabel *KeywordSample;
    QLabel *CommentSample;
    QLabel *StringSample;
    QLabel *DarkKeywordSample;
    QLabel *DarkCommentSample;
    QLabel *DarkStringSample;
    QPushButton *EditKeywordsButton;
    QPushButton *ResetButton;
    QPushButton *RestoreDefaultsButton;
    QPushButton *TestButton;
    QPushButton *RestoreAllDefaultsButton;
    QPushButton *OkButton;
    QPushButton *SaveDefaultsButton;
    QPushButton *CancelButton;

    // The value samples.
    static QDate SampleDate() { return QDate(1967, 3, 15); }
    static QTime SampleTime() { return QTime(14, 11, 59, 123); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *newPage(const QString &name, const QString &topic, QTreeWidgetItem *parentTopic = nullptr);
    template <class T> T *control(const char *name) const;
    void fieldLeft(QLineEdit *edit);
    void cleanFields();
    bool checkFormats();
    void updateEnabling();
    void chooseFolder(QLineEdit *edit);

    QStringList FKeywordList;
    QList<QLineEdit *> FFolderEdits;
    QLineEdit *FDateFormatEdit = nullptr;
    QLineEdit *FTimeFormatEdit = nullptr;
    QLineEdit *FHelpShownFor = nullptr;
    bool FFilling = false;
};

// The main window's options command: the dialog centred on `parent`, the
// handler's modified flags cleared, the controls filled; on OK the controls
// go back into the handler (in memory). True when the dialog closed with OK.
bool ShowOptionsDialog(TBaseOptionHandler &options, QWidget *parent = nullptr);

// Whether a date or time format of the options can serve the program: the
// sample it writes must read back with it, as the grid's edit formats need.
// `text` receives the sample (or is emptied).
bool FormatDateSample(const QString &dateFormat, QString &text);
bool FormatTimeSample(const QString &timeFormat, QString &text);
