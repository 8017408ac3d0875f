/*
 * Collects what to find and how, and hands each request to the owner through callbacks. ShowFind
 * and ShowReplace both go through showAs, which sets the mode, lets arrange fit the widgets to it
 * and then takes the keyboard. The action buttons meet in action, which records the checked
 * choices before calling the owner, so the owner can read them from UserChoices during the
 * callback. While a search runs, the owner brackets it with SetRunning, reports through
 * SetResultsText and polls CancelRequested; the event filter sets that flag, which requires events
 * to be processed during the run.
 */
#include "sql/editor/FindReplace.h"

#include "core/gui/DialogPlacement.h"
#include "core/gui/ScreenUtils.h"
#include "core/settings/StorageInterface.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace {

QCheckBox *checkBox(QWidget *parent, const char *name, const QString &caption,
                    const QString &hint = {})
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    box->setToolTip(hint);
    return box;
}

// NoInsert stops Enter from adding entries by itself, so the history changes only through
// remember.
QComboBox *historyBox(QWidget *parent, const char *name)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMinimumContentsLength(30);
    return box;
}

} // namespace

TFind::TFind(QWidget *Owner) : QDialog(Owner, Qt::Tool)
{
    setWindowTitle(QStringLiteral("Find"));
    setModal(false);

    FSearchComboBox = historyBox(this, "SearchComboBox");
    FReplaceComboBox = historyBox(this, "ReplaceComboBox");
    auto *searchLabel = new QLabel(QStringLiteral("Search For:"), this);
    FReplaceLabel = new QLabel(QStringLiteral("Replace with:"), this);
    auto *lists = new QGridLayout;
    lists->addWidget(searchLabel, 0, 0);
    lists->addWidget(FSearchComboBox, 0, 1);
    lists->addWidget(FReplaceLabel, 1, 0);
    lists->addWidget(FReplaceComboBox, 1, 1);

    auto *options = new QGroupBox(QStringLiteral("Options"), this);
    FMatchCaseCheckBox = checkBox(options, "MatchCaseCheckBox", QStringLiteral("Match &case"));
    FWholeWordCheckBox = checkBox(options, "WholeWordCheckBox", QStringLiteral("&Whole word"));
    FRegularExpressionsCheckBox =
        checkBox(options, "RegularExpressionsCheckBox", QStringLiteral("Regular Expressions"),
                 QStringLiteral("Allow regular expressions in Search."));
    FAcrossTabsCheckBox =
        checkBox(options, "AcrossTabsCheckBox", QStringLiteral("Search across &tabs"),
                 QStringLiteral("Continue to next tab when searching."));
    auto *optionsLayout = new QVBoxLayout(options);
    optionsLayout->addWidget(FMatchCaseCheckBox);
    optionsLayout->addWidget(FWholeWordCheckBox);
    optionsLayout->addWidget(FRegularExpressionsCheckBox);
    optionsLayout->addWidget(FAcrossTabsCheckBox);

    // Up and Down exclude each other because they share this group box as parent; the wrap box is
    // a check box and stays independent of them.
    auto *direction = new QGroupBox(QStringLiteral("Direction"), this);
    FUpDirectionRadioButton = new QRadioButton(QStringLiteral("Up"), direction);
    FUpDirectionRadioButton->setObjectName(QStringLiteral("UpDirectionRadioButton"));
    FDownDirectionRadioButton = new QRadioButton(QStringLiteral("Down"), direction);
    FDownDirectionRadioButton->setObjectName(QStringLiteral("DownDirectionRadioButton"));
    FDownDirectionRadioButton->setChecked(true);
    FWrapCheckBox = checkBox(direction, "WrapCheckBox", QStringLiteral("Wrap"),
                             QStringLiteral("Wrap around at end of search"));
    FWrapCheckBox->setChecked(true);
    auto *directionLayout = new QVBoxLayout(direction);
    directionLayout->addWidget(FUpDirectionRadioButton);
    directionLayout->addWidget(FDownDirectionRadioButton);
    directionLayout->addWidget(FWrapCheckBox);

    FResultsLabel = new QLabel(QStringLiteral("Results: "), this);
    FResultsLabel->setObjectName(QStringLiteral("ResultsLabel"));

    // Push buttons in a dialog are auto-default, so a focused one would take over Enter. Turning
    // that off leaves Enter to Find Next, the one button made default below.
    auto button = [this](const QString &caption, const QString &hint = {}) {
        auto *b = new QPushButton(caption, this);
        b->setToolTip(hint);
        b->setAutoDefault(false);
        return b;
    };
    FFindNextButton = button(QStringLiteral("&Find Next"), QStringLiteral("Ctrl-Click to search from top."));
    FFindNextButton->setDefault(true);
    FReplaceButton = button(QStringLiteral("&Replace"));
    FReplaceAllButton = button(QStringLiteral("Replace &All"));
    FMultiLineButton = button(QStringLiteral("MultiLine"));
    FCloseButton = button(QStringLiteral("Close"));
    connect(FFindNextButton, &QPushButton::clicked, this, &TFind::FindNextClick);
    connect(FReplaceButton, &QPushButton::clicked, this, &TFind::ReplaceClick);
    connect(FReplaceAllButton, &QPushButton::clicked, this, &TFind::ReplaceAllClick);
    connect(FCloseButton, &QPushButton::clicked, this, &TFind::CloseClick);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {FFindNextButton, FReplaceButton, FReplaceAllButton, FMultiLineButton})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(FCloseButton);

    auto *groups = new QHBoxLayout;
    groups->addWidget(options);
    groups->addWidget(direction);
    auto *left = new QVBoxLayout;
    left->addLayout(lists);
    left->addLayout(groups);
    left->addWidget(FResultsLabel);
    // The stretch of 1 gives extra width to the lists and options, while the button column keeps
    // its own.
    auto *main = new QHBoxLayout(this);
    main->addLayout(left, 1);
    main->addLayout(buttons);

    FDisplayOptions = {frdoShowWrap, frdoShowResults};
    PrepareFormFadeIn(this);
    // Escape, Pause and Ctrl+Break anywhere in the dialog stop a replace-all run.
    installEventFilter(this);
    // Has to follow the creation of the widgets, as findChildren returns only those that exist
    // now. It is recursive, so the line edits inside the combo boxes are covered too.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
}

TFind::~TFind() = default;

// Run on each show, after FMode is set, so that changed display options take effect. It also
// clears the results of the previous search.
void TFind::arrange()
{
    const bool replace = FMode == frmReplace;
    FReplaceLabel->setVisible(replace);
    FReplaceComboBox->setVisible(replace);
    FReplaceButton->setVisible(replace);
    FReplaceAllButton->setVisible(replace);
    FAcrossTabsCheckBox->setVisible(FDisplayOptions.contains(frdoShowAcrossTabs));
    // A hidden option is also unchecked; otherwise CheckedChoices would go on reporting a choice
    // the user can neither see nor change. The same holds for the wrap box below.
    if (!FDisplayOptions.contains(frdoShowAcrossTabs))
        FAcrossTabsCheckBox->setChecked(false);
    FWrapCheckBox->setVisible(FDisplayOptions.contains(frdoShowWrap));
    if (!FDisplayOptions.contains(frdoShowWrap))
        FWrapCheckBox->setChecked(false);
    FResultsLabel->setVisible(FDisplayOptions.contains(frdoShowResults));
    FMultiLineButton->setVisible(FDisplayOptions.contains(frdoShowMultiline));
    FResultsLabel->setText(QStringLiteral("Results: "));
    // The height follows what is shown; only the width may grow.
    setMinimumSize(0, 0);
    // Lifts the fixed height left by the previous call, which would otherwise still bind the
    // dialog when it switches between the find and replace layouts.
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // Makes the layout take in the visibility changes now, so that the size hint read next is the
    // new one.
    layout()->activate();
    const QSize hint = sizeHint();
    setMinimumWidth(hint.width());
    setFixedHeight(hint.height());
    adjustSize();
}

void TFind::ShowFind(const QString &FindText)
{
    showAs(frmFind, FindText);
}

void TFind::ShowReplace(const QString &FindText)
{
    showAs(frmReplace, FindText);
}

// An empty FindText keeps the search text of the last time. Selecting it all at the end means that
// typing replaces it and Enter reuses it.
void TFind::showAs(TFRMode Mode, const QString &FindText)
{
    if (!FindText.isEmpty())
        SetSearchText(FindText);
    FMode = Mode;
    arrange();
    show();
    raise();
    // The search text is typed at once: the dialog takes the keyboard.
    activateWindow();
    FSearchComboBox->setFocus();
    FSearchComboBox->lineEdit()->selectAll();
}

QString TFind::SearchText() const
{
    return FSearchComboBox->currentText();
}

// Changes only the edit line; the history entries stay as they are.
void TFind::SetSearchText(const QString &Value)
{
    FSearchComboBox->setEditText(Value);
}

QString TFind::ReplaceText() const
{
    return FReplaceComboBox->currentText();
}

void TFind::SetReplaceText(const QString &Value)
{
    FReplaceComboBox->setEditText(Value);
}

// Newest first, since remember inserts at the top.
QStringList TFind::SearchHistory() const
{
    QStringList out;
    for (int i = 0; i < FSearchComboBox->count(); ++i)
        out.append(FSearchComboBox->itemText(i));
    return out;
}

// An empty rectangle stands for a window without a screen.
QRect TFind::monitorOf(const QWidget *Window) const
{
    if (MonitorOf)
        return MonitorOf(Window);
    const QScreen *screen = Window->screen();
    return screen ? screen->geometry() : QRect();
}

// While the control stays on one monitor, a position the user has dragged the dialog to is kept.
// The monitor is noted on each call, even when nothing moves, so that the next call compares with
// the latest one.
void TFind::SetPosition(QWidget *EditControl)
{
    if (!EditControl)
        return;
    const QRect monitor = monitorOf(EditControl->window());
    if (!FPosHasBeenSet || monitor != FPreviousMonitor) {
        const QPoint topRight = EditControl->mapToGlobal(QPoint(EditControl->width(), 0));
        // The larger of the hint and the current size, so a dialog the user has widened still ends
        // left of the corner. With the corner at x = 1000 and a width of 400, the left edge goes
        // to 580 and the right edge to 980.
        const QSize size = sizeHint().expandedTo(this->size());
        move(topRight.x() - 20 - size.width(), topRight.y() + 20);
        FPosHasBeenSet = true;
    }
    FPreviousMonitor = monitor;
}

TFindUserChoices TFind::CheckedChoices() const
{
    TFindUserChoices c;
    if (FMatchCaseCheckBox->isChecked())
        c += frucMatchCase;
    if (FWholeWordCheckBox->isChecked())
        c += frucWholeWordOnly;
    if (FRegularExpressionsCheckBox->isChecked())
        c += frucRegEx;
    if (FAcrossTabsCheckBox->isChecked())
        c += frucAcrossTabs;
    if (FUpDirectionRadioButton->isChecked())
        c += frucUp;
    if (FDownDirectionRadioButton->isChecked())
        c += frucDown;
    if (FWrapCheckBox->isChecked())
        c += frucWrap;
    return c;
}

// Action members are ignored. With neither direction in Value the direction buttons stay as they
// are; with both, Down wins because it is set last.
void TFind::SetUserChoices(TFindUserChoices Value)
{
    FMatchCaseCheckBox->setChecked(Value.contains(frucMatchCase));
    FWholeWordCheckBox->setChecked(Value.contains(frucWholeWordOnly));
    FRegularExpressionsCheckBox->setChecked(Value.contains(frucRegEx));
    FAcrossTabsCheckBox->setChecked(Value.contains(frucAcrossTabs));
    FWrapCheckBox->setChecked(Value.contains(frucWrap));
    if (Value.contains(frucUp))
        FUpDirectionRadioButton->setChecked(true);
    if (Value.contains(frucDown))
        FDownDirectionRadioButton->setChecked(true);
}

void TFind::SaveOptionsToReg(IOLStorage &Storage, const QString &KeyPath,
                             const QString &ValueName)
{
    // Taken from the boxes, not from the last action, so no action member gets into the settings.
    // The initial state, Down and Wrap, is stored as "frucDown,frucWrap".
    const TFindUserChoices checked = CheckedChoices();
    if (KeyPath.isEmpty() || ValueName.isEmpty() || checked.isEmpty())
        return;
    Storage.WriteString(KeyPath, ValueName, FindUserChoicesToString(checked));
}

void TFind::LoadOptionsFromReg(IOLStorage &Storage, const QString &KeyPath,
                               const QString &ValueName)
{
    if (KeyPath.isEmpty() || ValueName.isEmpty() || !Storage.ValueExists(KeyPath, ValueName))
        return;
    // An option that was not stored is unchecked by SetUserChoices. One that the display options
    // hide is cleared again by arrange at the next show.
    TFindUserChoices c = StringToFindUserChoices(Storage.ReadString(KeyPath, ValueName, {}));
    c -= frucUp;
    c += frucDown;
    SetUserChoices(c);
}

void TFind::remember(QComboBox *Box, const QString &Text)
{
    // Qt::MatchFixedString ignores case by itself, so the second flag is what keeps "Foo" and
    // "foo" as separate entries.
    const int existing = Box->findText(Text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (existing >= 0)
        Box->removeItem(existing);
    Box->insertItem(0, Text);
    Box->setCurrentIndex(0);
    // Removing and inserting items can change the edit line, so the text is put back at the end.
    Box->setEditText(Text);
}

// Returns false, with nothing recorded and no callback made, when the search text is empty or a
// search is running. The running test is needed besides the disabled buttons, because the click
// methods are public and can be called directly.
bool TFind::action(TFindUserChoice Action, const TNotifyEvent &Event)
{
    const QString search = SearchText();
    if (search.isEmpty() || FRunning)
        return false;
    // Both texts are read before the callback, so the histories receive what the user asked for
    // even if the owner changes the fields meanwhile.
    const QString replace = ReplaceText();
    // Set before the callback, since the owner reads UserChoices inside it. The action member
    // tells the three requests apart.
    FLastActionChoices = CheckedChoices() + Action;
    SetResultsText(QStringLiteral("Searching..."));
    if (Event)
        Event(this);
    remember(FSearchComboBox, search);
    // A plain find leaves the replace history alone.
    if (Action != frucFindAction)
        remember(FReplaceComboBox, replace);
    return true;
}

void TFind::FindNextClick()
{
    action(frucFindAction, OnFind);
}

void TFind::ReplaceClick()
{
    action(frucReplaceAction, OnReplace);
}

void TFind::ReplaceAllClick()
{
    action(frucReplaceAllAction, OnReplaceAll);
}

// The owner is told while the dialog is still showing. Hiding instead of destroying keeps the
// histories and choices for the next show.
void TFind::CloseClick()
{
    if (OnClose)
        OnClose(this);
    hide();
}

bool TFind::ShowsResults() const
{
    return isVisible() && FResultsLabel->isVisible();
}

void TFind::SetResultsText(const QString &Text)
{
    FResultsLabel->setText(QStringLiteral("Results: ") + Text);
    // Paints at once instead of waiting for the event loop, so progress shows even while a search
    // keeps this thread busy.
    FResultsLabel->repaint();
}

// The cancel flag is cleared only at the start of a run, so the owner can still read it after the
// run has ended.
void TFind::SetRunning(bool Running)
{
    FRunning = Running;
    if (Running)
        FCancelRequested = false;
    for (QPushButton *b :
         {FFindNextButton, FReplaceButton, FReplaceAllButton, FMultiLineButton, FCloseButton})
        b->setEnabled(!Running);
}

void TFind::keyPressEvent(QKeyEvent *Event)
{
    // QDialog would answer Escape by rejecting, which hides the dialog without calling OnClose;
    // going through CloseClick keeps both ways of closing alike.
    if (Event->key() == Qt::Key_Escape && !FRunning) {
        CloseClick();
        return;
    }
    QDialog::keyPressEvent(Event);
}

void TFind::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    StartFormFadeIn(this, 75);
}

void TFind::hideEvent(QHideEvent *Event)
{
    QDialog::hideEvent(Event);
    // The next show fades in again.
    ResetFormFadeIn(this);
}

bool TFind::event(QEvent *Event)
{
    // The base class handles activation first; its result is returned unchanged, as the move is
    // only an addition.
    const bool handled = QDialog::event(Event);
    if (Event->type() == QEvent::WindowActivate)
        MakeFullyVisible(this);
    return handled;
}

// Outside a run everything passes through. During a run, key presses are swallowed, so no typing
// changes the fields and no Enter starts another search.
bool TFind::eventFilter(QObject *Watched, QEvent *Event)
{
    // ShortcutOverride is sent before a key is tried as a shortcut; catching it as well lets the
    // stop keys act at that earlier stage.
    if (FRunning && (Event->type() == QEvent::KeyPress || Event->type() == QEvent::ShortcutOverride)) {
        const auto *key = static_cast<QKeyEvent *>(Event);
        const bool stop = key->key() == Qt::Key_Escape || key->key() == Qt::Key_Pause
                          || (key->key() == Qt::Key_Cancel)
                          || (key->key() == Qt::Key_Pause
                              && (key->modifiers() & Qt::ControlModifier));
        if (stop) {
            FCancelRequested = true;
            return true;  // the key ends the run and goes no further
        }
        return true;      // no other key is taken while the run goes on
    }
    return QDialog::eventFilter(Watched, Event);
}
