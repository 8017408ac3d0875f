#include "core/gui/ShortcutUtils.h"

#include "core/text/SplitUtils.h"
#include "core/gui/ScreenUtils.h"
#include "core/gui/ShortcutListFrm.h"

#include <QAction>
#include <QHeaderView>
#include <QPointer>
#include <QTreeView>

#include <algorithm>

QHash<QString, TShortCut> &BuiltInShortcuts()
{
    static QHash<QString, TShortCut> map;
    return map;
}

void RecordBuiltInShortcuts(const TActionList &actions)
{
    QHash<QString, TShortCut> &map = BuiltInShortcuts();
    if (!map.isEmpty())
        return;
    for (const QAction *a : actions)
        if (a && !a->objectName().isEmpty())
            map.insert(a->objectName(), ActionShortCut(a));
}

TShortCut BuiltInShortcut(const QString &actionName)
{
    return BuiltInShortcuts().value(actionName, scNone);
}

void ApplyStoredShortcuts(const TActionList &actions, const QHash<QString, QString> &stored)
{
    QHash<QString, QString> byName;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        byName.insert(it.key().toCaseFolded(), it.value());
    for (QAction *a : actions) {
        if (!a || a->objectName().isEmpty())
            continue;
        const auto it = byName.constFind(a->objectName().toCaseFolded());
        if (it == byName.cend())
            continue;
        if (it->isEmpty()) {
            SetActionShortCut(a, scNone);
            continue;
        }
        bool ok = false;
        const uint code = it->toUInt(&ok);
        if (ok && code <= 0xFFFF && IsValidShortcut(TShortCut(code)))
            SetActionShortCut(a, TShortCut(code));
    }
}

QList<QPair<QString, QString>> ShortcutDifferences(const TActionList &actions)
{
    QList<QPair<QString, QString>> values;
    for (const QAction *a : actions) {
        if (!a || a->objectName().isEmpty())
            continue;
        const TShortCut current = ActionShortCut(a);
        if (current != BuiltInShortcut(a->objectName()))
            values.append({a->objectName(), QString::number(current)});
    }
    return values;
}

bool TOLShortcuts::LoadShortcuts(IOLStorage &storage, const TActionList &actions,
                                 const QString &keyFull, int lockWaitMs)
{
    RecordBuiltInShortcuts(actions);
    if (keyFull.isEmpty())
        return true;
    QStringList lines;
    storage.GetKeyData(keyFull, lines, false);
    QHash<QString, QString> stored;
    for (const QString &line : std::as_const(lines)) {
        const QStringList fields = SplitCommaTextToArray(line, false);
        if (fields.size() >= 3)
            stored.insert(fields[1], fields[2]);
    }
    return ExecuteWithRegWriteLock([&] { ApplyStoredShortcuts(actions, stored); }, lockWaitMs);
}

bool TOLShortcuts::SaveShortcuts(IOLStorage &storage, const TActionList &actions,
                                 const QString &keyFull, int lockWaitMs)
{
    if (keyFull.isEmpty())
        return true;
    return ExecuteWithRegWriteLock(
        [&] {
            storage.DeleteKey(keyFull);
            for (const auto &[name, value] : ShortcutDifferences(actions))
                storage.WriteString(keyFull, name, value);
        },
        lockWaitMs);
}

void TOLShortcuts::ShowShortcutList(IOLStoragePtr storage, const TActionList &actions,
                                    const QString &keyFull)
{
    QPointer<TShortcutListFormEx> form = new TShortcutListFormEx;
    form->Setup(std::move(storage), actions, keyFull);
    form->exec();
    delete form.data();
}

QString MenuCategorySortKey(const QString &category)
{
    static const struct
    {
        const char16_t *Category;
        const char16_t *Key;
    } table[] = {
        {u"File", u"AA"},    {u"Edit", u"BB"},  {u"Script", u"CC"}, {u"Results", u"DD"},
        {u"DataGrid", u"DE"}, {u"View", u"EE"}, {u"Tools", u"FF"},  {u"Tabs", u"GG"},
        {u"Focus", u"HH"},   {u"Favorites", u"II"}, {u"Help", u"JJ"},
    };
    for (const auto &row : table)
        if (category.compare(QStringView(row.Category), Qt::CaseInsensitive) == 0)
            return QString::fromUtf16(row.Key);
    return QStringLiteral("ZZ");
}

void SplitShortcutText(const QString &text, QString &key, QString &modifiers)
{
    if (text.endsWith(u'+')) {
        key = QStringLiteral("+");
        modifiers = text.left(text.size() - 1);
        return;
    }
    const qsizetype plus = text.lastIndexOf(u'+');
    key = text.mid(plus + 1);
    modifiers = plus < 0 ? QString() : text.left(plus + 1);
}

QString ShortcutSortKey(const QAction *action)
{
    const TShortCut sc = ActionShortCut(action);
    if (sc == scNone)
        return QStringLiteral("~~~");
    QString key, modifiers;
    SplitShortcutText(ShortCutToText(sc), key, modifiers);
    QString sortKey;
    bool isNumber = false;
    const int number = key.size() > 1 && key[0] == u'F' && key[1].isDigit()
                           ? key.mid(1).toInt(&isNumber)
                           : 0;
    if (key.size() == 1)
        sortKey = QStringLiteral("z") + key;
    else if (isNumber)
        sortKey = QStringLiteral("zzz") + QStringLiteral("%1").arg(number, 2, 10, QChar(u'0'));
    else
        sortKey = QStringLiteral("zzzz") + key;
    if (!modifiers.isEmpty())
        sortKey += QStringLiteral(" (") + modifiers + u')';
    return sortKey;
}

TShortcutTreeManager::TShortcutTreeManager(QWidget *ownerForm, QTreeView *tree,
                                           const TActionList &actions)
    : FActionList(actions), FVTreeMgr(ownerForm, tree, false, true)
{
    FVTreeMgr.OnGetText = [](QAction *const &a, int column) { return GetText(a, column); };
    FVTreeMgr.OnHeaderClick = [this](int) { RefreshView(false); };
    SetupColumns();
}

void TShortcutTreeManager::SetupColumns()
{
    auto cursor = TempCursor();
    FVTreeMgr.Clear();
    FVTreeMgr.Model()->SetColumns({QStringLiteral("Caption"), QStringLiteral("Shortcut")});
    FVTreeMgr.ResizeTreeColumns();
}

QString TShortcutTreeManager::GetText(const QAction *action, int column)
{
    if (!action)
        return {};
    return column == 0 ? ActionDisplayText(action) : ShortCutToText(ActionShortCut(action));
}

void TShortcutTreeManager::Clear()
{
    FVTreeMgr.Clear();
}

void TShortcutTreeManager::OnFormShow()
{
    FVTreeMgr.OnFormShow();
}

bool TShortcutTreeManager::Less(const QAction *a, const QAction *b, int column)
{
    if (column == 1)
        return ShortcutSortKey(a) < ShortcutSortKey(b);
    const int byCategory = MenuCategorySortKey(ActionCategory(a))
                               .compare(MenuCategorySortKey(ActionCategory(b)), Qt::CaseInsensitive);
    if (byCategory != 0)
        return byCategory < 0;
    return ActionCaption(a).compare(ActionCaption(b), Qt::CaseInsensitive) < 0;
}

void TShortcutTreeManager::RefreshView(bool autoResize)
{
    QAction *selected = GetSelectedAction();
    QList<QAction *> &list = FVTreeMgr.DisplayList();
    list.clear();
    if (FVTreeMgr.SortColumn() < 0)
        FVTreeMgr.SetSort(0, true);
    static const QStringList hidden{QStringLiteral("Focus"), QStringLiteral("Datagrid"),
                                    QStringLiteral("Favorites")};
    for (QAction *a : FActionList)
        if (a && !hidden.contains(ActionCategory(a), Qt::CaseInsensitive))
            list.append(a);
    const int column = FVTreeMgr.SortColumn();
    const bool ascending = FVTreeMgr.SortAscending();
    std::stable_sort(list.begin(), list.end(), [column, ascending](QAction *a, QAction *b) {
        return ascending ? Less(a, b, column) : Less(b, a, column);
    });
    FVTreeMgr.UpdateNodeCount();
    if (!list.isEmpty()) {
        if (selected)
            FVTreeMgr.SetSelectedObject(selected);
        else
            FVTreeMgr.ScrollToTop();
    }
    if (autoResize)
        FVTreeMgr.ResizeTreeColumns();
}

QAction *TShortcutTreeManager::GetSelectedAction() const
{
    return FVTreeMgr.GetSelectedObject();
}

void TShortcutTreeManager::SetSelectedAction(QAction *action)
{
    FVTreeMgr.SetSelectedObject(action);
}

void TShortcutTreeManager::RefreshTexts()
{
    FVTreeMgr.Model()->RefreshTexts();
}
