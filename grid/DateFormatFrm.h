#pragma once

#include "core/settings/StorageInterface.h"
#include "grid/FormatEntryInterface.h"

#include <QDateTime>
#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class THelpPopupForm;

// The "DateTime Formats" dialog behind IFormatEntry: a date group and a time
// group, each with an editable format combo holding the history of used
// formats, a help button, a live sample and a list of common formats
// ("format<TAB>sample"; a double click or Space copies the format). Samples
// follow every change of a combo.
//
// History: per (key path, value name) one stored text, the date formats
// joined by character 31, then character 30, then the time formats joined by
// character 31; eight entries each, most recent first. It is read by Setup,
// updated when the dialog closes with OK, and written when the form is
// destroyed (a failed write is ignored). A stored value that is not two
// parts is ignored. UI thread only.
class TDateFormatForm : public QDialog
{
    Q_OBJECT
public:
    static constexpr int MaxHistory = 8;

    explicit TDateFormatForm(QWidget *parent = nullptr);
    ~TDateFormatForm() override;

    // Prepares the dialog for one use (see IFormatEntry::Execute); the
    // formats set before stay in the combos.
    void Setup(const IOLStoragePtr &storage, TFormatEntryType mode, TFormatEntryOptions options,
               const QString &regPath, const QString &regName);

    QString DateFormat() const;
    void SetDateFormat(const QString &format);
    QString TimeFormat() const;
    void SetTimeFormat(const QString &format);
    QString TimestampFormat() const { return TimestampFormatOf(DateFormat(), TimeFormat()); }
    bool UseInFuture() const;
    void SetUseInFuture(bool value);

    TFormatEntryType Mode() const { return FMode; }
    TFormatEntryOptions Options() const { return FOptions; }

    // The clock of the samples (tests fix it); by default the current time.
    void SetClock(std::function<QDateTime()> now);
    void RefreshSamples();

    // The entries of the common lists, "format<TAB>sample".
    QStringList CommonDateEntries() const;
    QStringList CommonTimeEntries() const;
    // Copies the format of the list's current entry into its group's combo.
    void CopyCommonFormat(QTreeWidget *list);
    // Shows the group's help under its combo, or hides it when it shows.
    void ToggleHelp(QComboBox *combo);

    QGroupBox *DateGroup() const { return FDateGroup; }
    QGroupBox *TimeGroup() const { return FTimeGroup; }
    QComboBox *DateFormatCB() const { return FDateFormatCB; }
    QComboBox *TimeFormatCB() const { return FTimeFormatCB; }
    QLabel *SampleDateLabel() const { return FSampleDateLabel; }
    QLabel *SampleTimeLabel() const { return FSampleTimeLabel; }
    QTreeWidget *CommonDateFormats() const { return FCommonDateFormats; }
    QTreeWidget *CommonTimeFormats() const { return FCommonTimeFormats; }
    QToolButton *DateHelpButton() const { return FDateHelpButton; }
    QToolButton *TimeHelpButton() const { return FTimeHelpButton; }
    QCheckBox *PersistentCheckbox() const { return FPersistentCheckbox; }
    QWidget *UseInFuturePanel() const { return FUseInFuturePanel; }
    THelpPopupForm *HelpPopup() const { return FHelpPopup; }

    // The two help texts.
    static QString DateHelpText();
    static QString TimeHelpText();
    // date + " " + time, "None" (any case) counting as empty, blanks trimmed.
    static QString TimestampFormatOf(const QString &date, const QString &time);
    // The stored history text and back; SplitHistory is false (and leaves
    // the lists empty) unless the text has exactly two parts.
    static QString JoinHistory(const QStringList &dates, const QStringList &times);
    static bool SplitHistory(const QString &value, QStringList &dates, QStringList &times);

public slots:
    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QGroupBox *makeGroup(const QString &title, const QString &sampleCaption, const QString &listCaption,
                         QComboBox *&combo, QToolButton *&helpButton, QLabel *&sample, QTreeWidget *&list);
    void fillCommonLists();
    void loadHistory();
    void saveHistory();
    QComboBox *comboOf(const QTreeWidget *list) const;

    QGroupBox *FDateGroup;
    QGroupBox *FTimeGroup;
    QComboBox *FDateFormatCB;
    QComboBox *FTimeFormatCB;
    QLabel *FSampleDateLabel;
    QLabel *FSampleTimeLabel;
    QTreeWidget *FCommonDateFormats;
    QTreeWidget *FCommonTimeFormats;
    QToolButton *FDateHelpButton;
    QToolButton *FTimeHelpButton;
    QWidget *FUseInFuturePanel;
    QCheckBox *FPersistentCheckbox;

    IOLStoragePtr FStorage;
    TFormatEntryType FMode = fetTimestamp;
    TFormatEntryOptions FOptions;
    QString FRegPath;
    QString FRegName;
    THelpPopupForm *FHelpPopup;
    std::function<QDateTime()> FNow;
};
