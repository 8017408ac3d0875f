#pragma once

#include <QDialog>
#include <QList>
#include <QListWidget>
#include <QPointer>

#include <functional>

class QAction;
class QComboBox;
class QToolBar;
class TOlvarinAppManager;

// Stored toolbar contents, under the settings key + "\Toolbars": per
// customizable toolbar (by object name) the value "<name>" holds the comma
// text of its actions' object names in order, "-" standing for a separator,
// and "<name>.Visible" whether it is shown. A toolbar is customizable unless
// its dynamic property "Customizable" is false.
//
// SaveToolbarLayout writes every customizable toolbar. RestoreToolbarLayout
// gives each toolbar with a stored value those contents (names not among
// `actions` are passed over) and its stored visibility; a toolbar without a
// stored value keeps what it was built with. Storage errors pass to the
// caller. UI thread only.
bool IsCustomizableToolbar(const QToolBar *bar);
void SaveToolbarLayout(TOlvarinAppManager &app, const QList<QToolBar *> &bars);
void RestoreToolbarLayout(TOlvarinAppManager &app, const QList<QToolBar *> &bars, const QList<QAction *> &actions);

// A list of commands that drags them by name and takes drops.
class TActionListWidget : public QListWidget
{
    Q_OBJECT

public:
    explicit TActionListWidget(QWidget *parent = nullptr);

    // The drag's format: the action's object name ("-" for a separator).
    static constexpr const char *MimeType = "application/x-olvarin-action";

    // A command named `name` was dropped at `row` (-1: at the end); `fromHere`
    // tells whether the drag began in this list.
    std::function<void(const QString &name, int row, bool fromHere, int fromRow)> Dropped;

protected:
    QMimeData *mimeData(const QList<QListWidgetItem *> &items) const override;
    QStringList mimeTypes() const override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};

// The toolbar customizer: commands by category (ActionCategory; actions
// without one are not offered, but stay on the toolbars) on the left, dragged onto the
// chosen toolbar's contents on the right (or moved within them), and dragged
// off them back onto the commands to take them away; the toolbars listed with
// a check each that shows or hides them. Every change goes to the toolbars
// at once and is stored (SaveToolbarLayout); Changed follows it.
//
// Not modal: it stays open beside the window. The toolbars and actions
// belong to the window, which must outlive the dialog or close it first.
// UI thread only.
class TToolbarCustomizer : public QDialog
{
    Q_OBJECT

public:
    TToolbarCustomizer(const QList<QToolBar *> &bars, const QList<QAction *> &actions, TOlvarinAppManager *app,
                       QWidget *parent = nullptr);

    QComboBox *CategoryCombo = nullptr;
    TActionListWidget *CommandList = nullptr;
    QListWidget *ToolbarList = nullptr;
    TActionListWidget *ContentsList = nullptr;

    // The edits the drags make, for the chosen toolbar (ToolbarList's current
    // row): put the command `name` ("-": a separator) at `row` (-1: the end),
    // move an entry, take one away.
    void AddToToolbar(const QString &name, int row = -1);
    void MoveOnToolbar(int from, int to);
    void RemoveFromToolbar(int row);

signals:
    void Changed();

private:
    QToolBar *currentBar() const;
    void fillCommands();
    void fillContents();
    void store();

    QList<QPointer<QToolBar>> FBars;
    QList<QAction *> FActions;
    TOlvarinAppManager *FApp;
};
