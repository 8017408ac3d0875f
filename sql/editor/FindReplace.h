#pragma once

#include "sql/editor/EditorSearch.h"
#include "sql/editor/FindReplaceTypes.h"

#include <QDialog>
#include <QRect>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class IOLStorage;

// The modeless find and replace dialog that text views share. It searches
// nothing itself: its buttons record the user's choices (UserChoices) and
// call the owner back (OnFind, OnReplace, OnReplaceAll), and the owner runs
// the search (sql/editor/EditorSearch.h), passing the dialog as its results
// view. The buttons do nothing while the search text is empty.
//
// Histories: each action puts its search (and replace) text at the top of
// the list's history, an equal entry removed first; unbounded, not stored.
//
// It fades in on every show under a custom theme (core/gui/ScreenUtils.h;
// without a compositor nothing shows of it) and, when activated, moves fully
// onto its monitor's work area.
//
// Owned by its owner window, hidden and shown again as often as asked; mode,
// display options, histories and last choices live as long as it does.
// UI thread only.
class TFind : public QDialog, public IFindResultsView
{
    Q_OBJECT

public:
    explicit TFind(QWidget *Owner);
    ~TFind() override;

    using TNotifyEvent = std::function<void(TFind *Sender)>;
    TNotifyEvent OnFind;
    TNotifyEvent OnReplace;
    TNotifyEvent OnReplaceAll;
    TNotifyEvent OnClose;

    // A non-empty text becomes the search text; the dialog shows (modeless)
    // in that mode with the search list focused.
    void ShowFind(const QString &FindText);
    void ShowReplace(const QString &FindText);

    QString SearchText() const;
    void SetSearchText(const QString &Value);
    QString ReplaceText() const;
    void SetReplaceText(const QString &Value);
    QStringList SearchHistory() const;

    TFRMode Mode() const { return FMode; }

    // Places the dialog's top-right corner 20 pixels left of and below the
    // top-right corner of the edit control, the first time and whenever the
    // control's window has moved to another monitor since the last call.
    void SetPosition(QWidget *EditControl);
    // The bounds of the monitor a window lies on; monitors are told apart by
    // their bounds. Tests set it to stand for several monitors; empty (the
    // default): the window's QScreen.
    std::function<QRect(const QWidget *Window)> MonitorOf;

    // Reading: the choices of the last button action with its action member.
    // Writing: sets the boxes and direction buttons.
    TFindUserChoices UserChoices() const { return FLastActionChoices; }
    void SetUserChoices(TFindUserChoices Value);
    // The choices the boxes show now (no action member).
    TFindUserChoices CheckedChoices() const;

    TFindDisplayOptions DisplayOptions() const { return FDisplayOptions; }
    // Takes effect at the next show.
    void SetDisplayOptions(TFindDisplayOptions Value) { FDisplayOptions = Value; }

    // The checked choices as text under the key's value, when key and name
    // are given and something is checked.
    void SaveOptionsToReg(IOLStorage &Storage, const QString &KeyPath, const QString &ValueName);
    // The stored choices, direction always Down; nothing when the value is missing.
    void LoadOptionsFromReg(IOLStorage &Storage, const QString &KeyPath, const QString &ValueName);

    // The buttons, as the user clicks them (tests and keyboard alike).
    void FindNextClick();
    void ReplaceClick();
    void ReplaceAllClick();
    void CloseClick();

    // IFindResultsView
    bool ShowsResults() const override;
    void SetResultsText(const QString &Text) override;
    bool CancelRequested() const override { return FCancelRequested; }
    void SetRunning(bool Running) override;

protected:
    void keyPressEvent(QKeyEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    void hideEvent(QHideEvent *Event) override;
    bool event(QEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void arrange();
    void showAs(TFRMode Mode, const QString &FindText);
    QRect monitorOf(const QWidget *Window) const;
    bool action(TFindUserChoice Action, const TNotifyEvent &Event);
    static void remember(QComboBox *Box, const QString &Text);

    TFRMode FMode = frmFind;
    TFindDisplayOptions FDisplayOptions;
    TFindUserChoices FLastActionChoices;
    bool FPosHasBeenSet = false;
    QRect FPreviousMonitor;
    bool FRunning = false;
    bool FCancelRequested = false;

    QComboBox *FSearchComboBox;
    QComboBox *FReplaceComboBox;
    QLabel *FReplaceLabel;
    QCheckBox *FMatchCaseCheckBox;
    QCheckBox *FAcrossTabsCheckBox;
    QCheckBox *FWholeWordCheckBox;
    QCheckBox *FRegularExpressionsCheckBox;
    QRadioButton *FUpDirectionRadioButton;
    QRadioButton *FDownDirectionRadioButton;
    QCheckBox *FWrapCheckBox;
    QLabel *FResultsLabel;
    QPushButton *FFindNextButton;
    QPushButton *FReplaceButton;
    QPushButton *FReplaceAllButton;
    QPushButton *FMultiLineButton;
    QPushButton *FCloseButton;
};
