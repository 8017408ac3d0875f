/*
 * Fills one menu of the window with the favourites tree and empties it again. A refresh clears the
 * old entries and starts a scan; the finished tree comes back as a posted event, passes the
 * scanner's scan-number test and is then walked recursively into submenus and file actions.
 * Whatever is added is also noted in two lists of guarded pointers, and clearing works from these
 * lists alone, so the window's own entries stay untouched.
 */
#include "app/FavMenuMgr.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QStyle>

TFavMenuMgr::TFavMenuMgr(QObject *parent)
    : QObject(parent)
{
}

TFavMenuMgr::~TFavMenuMgr()
{
    // Joins the scanning thread first, as it posts to this object through a plain pointer.
    FScanner.Stop();
    clearItems();
}

void TFavMenuMgr::SetFavMenuItem(QMenu *menu)
{
    if (menu == FMenu)
        return;
    // Must come before the switch: clearing finds the top submenus by comparing their parent with
    // the current menu.
    clearItems();
    FMenu = menu;
}

void TFavMenuMgr::SetFavRoot(const QString &root)
{
    FRoot = root;
}

void TFavMenuMgr::SetFilters(const QString &filters)
{
    // An unchanged text is parsed again only while it has given no extensions.
    if (filters == FFilters && !FExtensions.isEmpty())
        return;
    FFilters = filters;
    FExtensions = FavoritesExtensionsFromFilters(filters);
}

void TFavMenuMgr::RefreshFavMenu()
{
    clearItems();
    if (!FScanner.Start(FRoot, FExtensions)) {
        if (FMenu)
            FMenu->menuAction()->setVisible(false);
        return;
    }
    if (FMenu)
        FMenu->menuAction()->setVisible(true);
}

void TFavMenuMgr::customEvent(QEvent *event)
{
    if (event->type() != TWindowMessageEvent::typeOf(WM_FAVORITESLOADED)) {
        QObject::customEvent(event);
        return;
    }
    // A tree of a scan that was replaced meanwhile is freed unseen.
    if (std::unique_ptr<TFavDir> tree = FScanner.TakeTree(event))
        FavoritesThreadComplete(std::move(tree));
}

void TFavMenuMgr::FavoritesThreadComplete(std::unique_ptr<TFavDir> tree)
{
    if (!tree)
        return;
    clearItems();
    if (FMenu) {
        // Clearing came first, so actions still present here belong to the window and call for a
        // separator.
        if (!tree->IsEmpty() && !FMenu->actions().isEmpty()) {
            // Apart from the window's own entries above.
            QAction *separator = FMenu->addSeparator();
            FItems.append(separator);
        }
        buildFavMenu(*tree, FMenu);
        FMenu->menuAction()->setVisible(true);
    }
    // Receivers of the signal run with the tree already freed; the actions hold their own paths.
    tree.reset();
    emit MenuBuilt();
}

void TFavMenuMgr::buildFavMenu(const TFavDir &dir, QMenu *parent)
{
    for (const auto &[name, child] : dir.DirList) {
        if (!child || child->IsEmpty())
            continue;
        auto *submenu = new QMenu(PrettifyFolderName(name), parent);
        submenu->setIcon(image(DirImageIndex, true));
        submenu->menuAction()->setStatusTip(child->RootPath);
        submenu->menuAction()->setData(child->RootPath);
        parent->addMenu(submenu);
        FSubmenus.append(submenu);
        FItems.append(submenu->menuAction());
        buildFavMenu(*child, submenu);
    }
    for (const QString &file : dir.FileList) {
        const QString path = QDir(dir.RootPath).filePath(file);
        // The length test leaves out a file named just like the extension: with ".KWF", "a.kwf" (5
        // characters) passes, ".kwf" (4) does not.
        const bool workspace = !WorkspaceExtension.isEmpty()
                               && file.endsWith(WorkspaceExtension, Qt::CaseInsensitive)
                               && file.size() > WorkspaceExtension.size();
        auto *item = new QAction(image(workspace ? WorkspaceImageIndex : SQLFileImageIndex, false),
                                 PrettifyFolderName(file), parent);
        // An "&" in a file name is text, not a mnemonic.
        item->setText(PrettifyFolderName(file).replace(u'&', QStringLiteral("&&")));
        item->setStatusTip(path);
        item->setToolTip(path);
        item->setData(path);
        connect(item, &QAction::triggered, this, [this, item] { FavoritesRun(item); });
        parent->addAction(item);
        FItems.append(item);
    }
}

void TFavMenuMgr::FavoritesRun(QAction *item)
{
    if (item && FavRunProc)
        FavRunProc(item->data().toString());
}

void TFavMenuMgr::clearItems()
{
    // Submenus first (they delete their own items), then the items of the
    // top menu.
    const QList<QPointer<QMenu>> submenus = std::exchange(FSubmenus, {});
    const QList<QPointer<QAction>> items = std::exchange(FItems, {});
    // Only children of the menu itself are deleted; nested submenus go with their parent, and the
    // guards for them and their actions turn null, so nothing is deleted twice.
    for (const QPointer<QMenu> &menu : submenus)
        if (menu && menu->parent() == FMenu)
            delete menu.data();
    for (const QPointer<QAction> &a : items)
        if (a) {
            if (FMenu)
                FMenu->removeAction(a);
            delete a.data();
        }
}

QList<QAction *> TFavMenuMgr::MenuItems() const
{
    QList<QAction *> items;
    for (const QPointer<QAction> &a : FItems)
        if (a)
            items.append(a);
    return items;
}

QIcon TFavMenuMgr::image(int index, bool folder) const
{
    if (ImageFor) {
        const QIcon icon = ImageFor(index);
        if (!icon.isNull())
            return icon;
    }
    return QApplication::style()->standardIcon(folder ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
}
