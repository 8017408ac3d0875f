#pragma once

#include "app/FavDir.h"
#include "app/FileSearchThread.h"

#include <QIcon>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;

// The favourites menu: the script and workspace files under a root folder as
// a cascade of submenus appended to a menu of the window (FavMenuItem), read
// by a background scan (TFavoritesScanner) that hands its tree back to this
// object in a posted event.
//
// RefreshFavMenu empties the menu of the items made here (entries the window
// put in the menu itself stay) and starts a scan; a refresh during a scan
// ends that scan and only the second tree is shown. A root of fewer than two
// characters hides the menu. Each submenu lists its folders first, then its
// files, both in the scan's order (sorted by name); folders without a
// matching file anywhere below are left out. A file item's status tip and
// data hold the file's full path; clicking it calls FavRunProc with that
// path.
//
// Ownership: the menu is the window's and must outlive the manager or be
// cleared with it; the items made here are owned by their menus and deleted
// by the manager. UI thread only.
class TFavMenuMgr : public QObject
{
    Q_OBJECT

public:
    explicit TFavMenuMgr(QObject *parent = nullptr);
    ~TFavMenuMgr() override;

    // The menu to fill; hidden and shown through its menu action.
    void SetFavMenuItem(QMenu *menu);
    QMenu *FavMenuItem() const { return FMenu; }

    // Called with the full path of a clicked file item.
    std::function<void(const QString &)> FavRunProc;
    // The icon of an image index of the window (DirImageIndex and the like);
    // unset or a null icon: a standard icon of the style.
    std::function<QIcon(int)> ImageFor;
    // "." + the workspace extension; a file with it (in any case) shows the
    // workspace image.
    QString WorkspaceExtension = QStringLiteral(".KWF");
    int DirImageIndex = 12;
    int SQLFileImageIndex = 63;
    int WorkspaceImageIndex = 28;

    // Keep the texts of "FavoritesRoot" and "FavoritesFilters"; the filters
    // are parsed into extensions (FavoritesExtensionsFromFilters).
    void SetFavRoot(const QString &root);
    void SetFilters(const QString &filters);
    QString FavoritesRoot() const { return FRoot; }
    QStringList FavoritesExtensions() const { return FExtensions; }

    // Empties the menu and scans the root anew (see above). The root is used
    // as given: a relative one is relative to the current folder.
    void RefreshFavMenu();
    // Builds the menu from a finished tree and shows it; the tree is freed.
    void FavoritesThreadComplete(std::unique_ptr<TFavDir> tree);
    // A file item was clicked.
    void FavoritesRun(QAction *item);

    // The items made here, in the order they were added (tests, diagnostics).
    QList<QAction *> MenuItems() const;

signals:
    // A tree arrived and the menu was built.
    void MenuBuilt();

protected:
    void customEvent(QEvent *event) override;

private:
    void clearItems();
    void buildFavMenu(const TFavDir &dir, QMenu *parent);
    QIcon image(int index, bool folder) const;

    QPointer<QMenu> FMenu;
    QString FRoot;
    QString FFilters;
    QStringList FExtensions;
    // Guarded: the window may free its menu, and with it these, first.
    QList<QPointer<QAction>> FItems;
    QList<QPointer<QMenu>> FSubmenus;
    TFavoritesScanner FScanner{this};
};
