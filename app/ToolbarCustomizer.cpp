/*
 * Turns toolbar contents into lists of action names and back, and lets the user edit them by
 * dragging. An edit reads the chosen toolbar as names, changes that list, rebuilds the toolbar
 * from it and calls store, which refreshes the contents list, writes the settings and emits the
 * signal. The toolbar itself is the master copy; the dialog's lists only show it, and a row of the
 * contents list is an index into the names. The drag lists change nothing on a drop but report it
 * through callbacks the dialog sets.
 */
#include "app/ToolbarCustomizer.h"

#include "core/app/AppManager.h"
#include "core/gui/ActionListHelper.h"
#include "core/text/DelimitedText.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMimeData>
#include <QToolBar>

namespace {

const QString kSection = QStringLiteral("Toolbars");
// A reserved name, used in the stored text, the item data and the drags alike; no action may have
// it as its object name.
const QString kSeparator = QStringLiteral("-");

QString displayText(const QAction *action)
{
    // A list item would show the mnemonic mark as a plain character, so "&Open" becomes "Open".
    QString text = action->text();
    text.remove(u'&');
    return text.isEmpty() ? action->objectName() : text;
}

QAction *findAction(const QList<QAction *> &actions, const QString &name)
{
    // The match is exact, including case, and the first action with the name wins.
    for (QAction *a : actions)
        if (a->objectName() == name)
            return a;
    return nullptr;
}

// The toolbar's contents as names, "-" for separators; actions without a
// name cannot be stored and are left out.
QStringList contentNames(const QToolBar &bar)
{
    QStringList names;
    for (const QAction *a : bar.actions()) {
        if (a->isSeparator())
            names.append(kSeparator);
        else if (!a->objectName().isEmpty())
            names.append(a->objectName());
    }
    return names;
}

// Empties the toolbar and fills it again in the order of the names. An action comes back only when
// its name is in `names` and the action itself in `actions`.
void setContents(QToolBar &bar, const QStringList &names, const QList<QAction *> &actions)
{
    const QList<QAction *> old = bar.actions();
    for (QAction *a : old) {
        // This only detaches the action; without the delete below, the old separators would pile
        // up as children of the bar with each rebuild.
        bar.removeAction(a);
        // Separators are the toolbar's own; commands belong to the window.
        if (a->isSeparator() && a->parent() == &bar)
            delete a;
    }
    for (const QString &name : names) {
        if (name == kSeparator)
            bar.addSeparator();
        else if (QAction *a = findAction(actions, name))
            bar.addAction(a);
    }
}

} // namespace

bool IsCustomizableToolbar(const QToolBar *bar)
{
    const QVariant customizable = bar->property("Customizable");
    // An unset property gives an invalid variant, and toBool alone would turn that into false.
    return !customizable.isValid() || customizable.toBool();
}

void SaveToolbarLayout(TOlvarinAppManager &app, const QList<QToolBar *> &bars)
{
    for (const QToolBar *bar : bars) {
        // The object name is the storage key, so a toolbar without one cannot be saved.
        if (!bar || !IsCustomizableToolbar(bar) || bar->objectName().isEmpty())
            continue;
        app.WriteString(kSection, bar->objectName(), StringsToCommaText(contentNames(*bar)));
        // isHidden tells the toolbar's own state; isVisible would also be false while the window
        // around it is not shown.
        app.WriteBool(kSection, bar->objectName() + QStringLiteral(".Visible"), !bar->isHidden());
    }
}

void RestoreToolbarLayout(TOlvarinAppManager &app, const QList<QToolBar *> &bars, const QList<QAction *> &actions)
{
    if (!app.SectionExists(kSection))
        return;
    QStringList stored;
    app.GetValueNames(kSection, stored);
    for (QToolBar *bar : bars) {
        if (!bar || !IsCustomizableToolbar(bar) || bar->objectName().isEmpty())
            continue;
        const QString name = bar->objectName();
        // The list of stored names tells a missing value from an empty one, which ReadString with
        // its empty default could not.
        if (stored.contains(name, Qt::CaseInsensitive))
            setContents(*bar, CommaTextToStrings(app.ReadString(kSection, name, QString())), actions);
        const QString visible = name + QStringLiteral(".Visible");
        if (stored.contains(visible, Qt::CaseInsensitive))
            bar->setVisible(app.ReadBool(kSection, visible, true));
    }
}

// ---- TActionListWidget

TActionListWidget::TActionListWidget(QWidget *parent)
    : QListWidget(parent)
{
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

QStringList TActionListWidget::mimeTypes() const
{
    return {QLatin1String(MimeType)};
}

QMimeData *TActionListWidget::mimeData(const QList<QListWidgetItem *> &items) const
{
    // With no data Qt starts no drag.
    if (items.isEmpty())
        return nullptr;
    // The address lets dropEvent see whether source and target are the same list; it is compared
    // as text and never turned back into a pointer. Rows count from zero, so dragging the third
    // item sends 2.
    auto *data = new QMimeData;
    // The name, the list it comes from and its row there.
    const QString text = items.first()->data(Qt::UserRole).toString() + u'\n'
                         + QString::number(quintptr(this)) + u'\n' + QString::number(row(items.first()));
    data->setData(QLatin1String(MimeType), text.toUtf8());
    return data;
}

void TActionListWidget::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(QLatin1String(MimeType)))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TActionListWidget::dragMoveEvent(QDragMoveEvent *event)
{
    // The position does not matter: the empty area below the last item is a valid target too and
    // stands for the end.
    if (event->mimeData()->hasFormat(QLatin1String(MimeType)))
        event->acceptProposedAction();
    else
        event->ignore();
}

// The base handler is not called, so no row is inserted here. The action is set to copy because
// after a move the source view would delete the dragged row, at a time when the callback has
// already rebuilt the lists.
void TActionListWidget::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasFormat(QLatin1String(MimeType))) {
        event->ignore();
        return;
    }
    const QStringList parts = QString::fromUtf8(event->mimeData()->data(QLatin1String(MimeType))).split(u'\n');
    // The reads below need all three fields.
    if (parts.size() < 3) {
        event->ignore();
        return;
    }
    const bool fromHere = parts.at(1) == QString::number(quintptr(this));
    const QListWidgetItem *target = itemAt(event->position().toPoint());
    const int at = target ? row(target) : -1;
    // The lists are rebuilt by the handler: the view must not move rows itself.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (Dropped)
        Dropped(parts.at(0), at, fromHere, parts.at(2).toInt());
}

// ---- TToolbarCustomizer

TToolbarCustomizer::TToolbarCustomizer(const QList<QToolBar *> &bars, const QList<QAction *> &actions,
                                       TOlvarinAppManager *app, QWidget *parent)
    : QDialog(parent)
    , FActions(actions)
    , FApp(app)
{
    setObjectName(QStringLiteral("ToolbarCustomizer"));
    setWindowTitle(QStringLiteral("Customize"));
    for (QToolBar *bar : bars)
        if (bar && IsCustomizableToolbar(bar))
            FBars.append(bar);

    CategoryCombo = new QComboBox(this);
    CategoryCombo->setObjectName(QStringLiteral("CategoryCombo"));
    QStringList categories;
    // Categories appear in the order in which the actions first name them.
    for (const QAction *a : FActions) {
        const QString category = ActionCategory(a);
        if (!category.isEmpty() && !categories.contains(category))
            categories.append(category);
    }
    CategoryCombo->addItems(categories);
    CommandList = new TActionListWidget(this);
    CommandList->setObjectName(QStringLiteral("CommandList"));
    ToolbarList = new QListWidget(this);
    ToolbarList->setObjectName(QStringLiteral("ToolbarList"));
    // Toolbars are listed in the order of FBars, so a row here is an index there; currentBar and
    // the check handler rely on it. A toolbar that gets deleted leaves a null entry, which keeps
    // the indexes in step.
    for (const QPointer<QToolBar> &bar : std::as_const(FBars)) {
        auto *item = new QListWidgetItem(bar->objectName(), ToolbarList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(bar->isHidden() ? Qt::Unchecked : Qt::Checked);
    }
    ContentsList = new TActionListWidget(this);
    ContentsList->setObjectName(QStringLiteral("ContentsList"));

    auto *layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Categories:"), this), 0, 0);
    layout->addWidget(CategoryCombo, 1, 0);
    layout->addWidget(new QLabel(QStringLiteral("Commands (drag onto a toolbar):"), this), 2, 0);
    layout->addWidget(CommandList, 3, 0, 3, 1);
    layout->addWidget(new QLabel(QStringLiteral("Toolbars:"), this), 0, 1);
    layout->addWidget(ToolbarList, 1, 1, 2, 1);
    layout->addWidget(new QLabel(QStringLiteral("Toolbar contents (drag off to remove):"), this), 3, 1);
    layout->addWidget(ContentsList, 4, 1, 2, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons, 6, 0, 1, 2);

    // Connected after the lists are filled, so that setting the first check marks does not switch
    // toolbars or write the settings.
    connect(CategoryCombo, &QComboBox::currentIndexChanged, this, [this] { fillCommands(); });
    connect(ToolbarList, &QListWidget::currentRowChanged, this, [this] { fillContents(); });
    connect(ToolbarList, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        const int i = ToolbarList->row(item);
        if (i < 0 || i >= FBars.size() || !FBars.at(i))
            return;
        FBars.at(i)->setVisible(item->checkState() == Qt::Checked);
        store();
    });
    // A move goes by row and not by name, since several separators share one name.
    ContentsList->Dropped = [this](const QString &name, int row, bool fromHere, int fromRow) {
        if (fromHere)
            MoveOnToolbar(fromRow, row);
        else
            AddToToolbar(name, row);
    };
    // Only an entry from the contents list is removed, and fromRow is then its row there; a
    // command dropped back on its own list changes nothing.
    CommandList->Dropped = [this](const QString &, int, bool fromHere, int fromRow) {
        if (!fromHere)
            RemoveFromToolbar(fromRow);
    };
    // The combo box was filled before its signal was connected, so the first fill is explicit.
    // Selecting the first toolbar then fills the contents through currentRowChanged.
    fillCommands();
    if (ToolbarList->count() > 0)
        ToolbarList->setCurrentRow(0);
    resize(560, 420);
}

QToolBar *TToolbarCustomizer::currentBar() const
{
    const int i = ToolbarList->currentRow();
    // Null when no row is chosen or the toolbar has been deleted; the callers check for it.
    return i >= 0 && i < FBars.size() ? FBars.at(i).data() : nullptr;
}

void TToolbarCustomizer::fillCommands()
{
    CommandList->clear();
    // Offered first in every category, as a separator belongs to none.
    auto *separator = new QListWidgetItem(QStringLiteral("Separator"), CommandList);
    separator->setData(Qt::UserRole, kSeparator);
    const QString category = CategoryCombo->currentText();
    for (QAction *a : std::as_const(FActions)) {
        // Drags and storage go by object name, so an action without one is not offered.
        if (ActionCategory(a) != category || a->objectName().isEmpty())
            continue;
        auto *item = new QListWidgetItem(a->icon(), displayText(a), CommandList);
        item->setData(Qt::UserRole, a->objectName());
        item->setToolTip(a->objectName());
    }
}

void TToolbarCustomizer::fillContents()
{
    ContentsList->clear();
    QToolBar *bar = currentBar();
    if (!bar)
        return;
    for (const QString &name : contentNames(*bar)) {
        // A name without a known action still gets a row, showing the bare name. Leaving it out
        // would shift the rows that MoveOnToolbar and RemoveFromToolbar use as indexes.
        QAction *a = name == kSeparator ? nullptr : findAction(FActions, name);
        auto *item = a ? new QListWidgetItem(a->icon(), displayText(a), ContentsList)
                       : new QListWidgetItem(name == kSeparator ? QStringLiteral("----------") : name, ContentsList);
        item->setData(Qt::UserRole, name);
    }
}

void TToolbarCustomizer::AddToToolbar(const QString &name, int row)
{
    QToolBar *bar = currentBar();
    // An unknown name is turned away before anything is rebuilt or stored.
    if (!bar || (name != kSeparator && !findAction(FActions, name)))
        return;
    QStringList names = contentNames(*bar);
    // A command stands on a toolbar once: adding it again moves it.
    if (name != kSeparator && names.contains(name)) {
        // Taking out the old entry shifts the later ones: in A, B, C, adding A at row 2 leaves B,
        // C and lowers the row to 1, giving B, A, C, with A still in front of C as asked.
        const int from = names.indexOf(name);
        names.removeAt(from);
        if (row > from)
            --row;
    }
    // A negative row or one past the end appends.
    names.insert(row < 0 || row > names.size() ? names.size() : row, name);
    setContents(*bar, names, FActions);
    store();
}

void TToolbarCustomizer::MoveOnToolbar(int from, int to)
{
    QToolBar *bar = currentBar();
    if (!bar)
        return;
    QStringList names = contentNames(*bar);
    if (from < 0 || from >= names.size())
        return;
    const QString name = names.takeAt(from);
    // The target counts after the removal: in A, B, C, moving 0 to 2 gives B, C, A, and moving 2
    // to 0 gives C, A, B. A target out of range means the end.
    if (to < 0 || to > names.size())
        to = names.size();
    names.insert(to, name);
    setContents(*bar, names, FActions);
    store();
}

// Goes by row, so just one of several separators is taken away. A removed command lives on, since
// setContents deletes only separators.
void TToolbarCustomizer::RemoveFromToolbar(int row)
{
    QToolBar *bar = currentBar();
    if (!bar)
        return;
    QStringList names = contentNames(*bar);
    if (row < 0 || row >= names.size())
        return;
    names.removeAt(row);
    setContents(*bar, names, FActions);
    store();
}

void TToolbarCustomizer::store()
{
    // Refreshed first, so the rows match the toolbar again before anyone reacts to Changed.
    // Without settings the edit still applies but is not saved; if saving throws, Changed is not
    // emitted.
    fillContents();
    if (FApp) {
        QList<QToolBar *> bars;
        // Toolbars deleted in the meantime are left out.
        for (const QPointer<QToolBar> &bar : std::as_const(FBars))
            if (bar)
                bars.append(bar);
        SaveToolbarLayout(*FApp, bars);
    }
    emit Changed();
}
