#pragma once

#include <QList>
#include <QString>
#include <QStringView>

class QMenu;
class QTabWidget;

// The tabs submenu: one entry per open tab, the active tab's caption checked.
// UI thread only.

struct TTabMenuEntry
{
    QString Caption;
    QString Hint;   // the tab's hint without "|" at either end
    int PageIndex;
};

// Compares as people read numbers: digit runs by their value, other
// characters without regard to letter case (locale-independent). Negative,
// zero or positive.
int CompareLogical(QStringView a, QStringView b);

// Orders by caption as people read numbers ("Query 2" before "Query 10"),
// letter case ignored; equal captions keep page order.
void SortTabMenuEntries(QList<TTabMenuEntry> &entries);

class TOLTabsMenu
{
public:
    // Refills `subMenu` from the tabs of `pages`, sorted by caption when
    // asked. Tabs captioned "-" get no entry; every entry with the active
    // tab's caption is checked (equal captions all are); choosing an entry
    // activates its tab.
    static void UpdateTabsMenu(QTabWidget *pages, QMenu *subMenu, bool sortByCaption);
};
