#include "core/gui/TabMenuUtils.h"

#include "core/text/TextUtils.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QTabWidget>

#include <algorithm>


int CompareLogical(QStringView a, QStringView b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            // Whole digit runs compare by value: skip leading zeros, then the
            // longer run is the larger number, else the first differing digit.
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            qsizetype si = i, sj = j;
            while (si + 1 < ei && a[si].digitValue() == 0)
                ++si;
            while (sj + 1 < ej && b[sj].digitValue() == 0)
                ++sj;
            if (ei - si != ej - sj)
                return ei - si < ej - sj ? -1 : 1;
            for (; si < ei; ++si, ++sj)
                if (a[si].digitValue() != b[sj].digitValue())
                    return a[si].digitValue() < b[sj].digitValue() ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        const char16_t ca = a[i].toCaseFolded().unicode(), cb = b[j].toCaseFolded().unicode();
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}

void SortTabMenuEntries(QList<TTabMenuEntry> &entries)
{
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TTabMenuEntry &a, const TTabMenuEntry &b) {
                         return CompareLogical(a.Caption, b.Caption) < 0;
                     });
}

void TOLTabsMenu::UpdateTabsMenu(QTabWidget *pages, QMenu *subMenu, bool sortByCaption)
{
    if (!subMenu)
        return;
    subMenu->clear();
    if (!pages)
        return;
    QList<TTabMenuEntry> entries;
    for (int i = 0; i < pages->count(); ++i)
        entries.append({pages->tabText(i), StripCharAtEnds(pages->tabToolTip(i), u'|'), i});
    if (sortByCaption)
        SortTabMenuEntries(entries);
    const QString active = pages->currentIndex() >= 0 ? pages->tabText(pages->currentIndex())
                                                      : QString();
    const QPointer<QTabWidget> guard(pages);
    for (const TTabMenuEntry &e : entries) {
        if (e.Caption.trimmed() == u"-")
            continue;
        QAction *a = subMenu->addAction(e.Caption);
        a->setData(e.PageIndex);
        a->setToolTip(e.Hint);
        a->setStatusTip(e.Hint);
        a->setCheckable(true);
        a->setChecked(e.Caption == active);
        QObject::connect(a, &QAction::triggered, a, [a, guard] {
            if (guard)
                guard->setCurrentIndex(a->data().toInt());
        });
    }
}
