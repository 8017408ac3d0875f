#include "core/gui/MenuUtils.h"

#include "core/settings/MRUList.h"

#include <QAction>
#include <QMenu>

TMruMenu::TMruMenu(QMenu *menu, QObject *parent) : QObject(parent), FMenu(menu)
{
}

QMenu *TMruMenu::Menu() const
{
    return FMenu.data();
}

void TMruMenu::SetMaxItems(int maxItems)
{
    FMaxItems = qMax(maxItems, 0);
    while (FItems.size() > FMaxItems)
        FItems.removeLast();
    rebuild();
}

void TMruMenu::AddToTop(const QString &fileName)
{
    MRUListAdd(FItems, fileName, FMaxItems);
    rebuild();
}

void TMruMenu::Remove(const QString &fileName)
{
    MRUListRemove(FItems, fileName);
    rebuild();
}

void TMruMenu::Clear()
{
    FItems.clear();
    rebuild();
}

void TMruMenu::rebuild()
{
    for (const QPointer<QAction> &a : std::as_const(FActions))
        delete a.data();
    FActions.clear();
    if (!FMenu)
        return;
    QAction *before = FMenu->actions().value(0);
    for (int i = 0; i < FItems.size(); ++i) {
        const QString name = FItems[i];
        QString label = QString(name).replace(u'&', QStringLiteral("&&"));
        if (i < 9)
            label = QStringLiteral("&%1 %2").arg(i + 1).arg(label);
        auto *a = new QAction(label, FMenu);
        a->setData(name);
        a->setStatusTip(name);
        connect(a, &QAction::triggered, this, [this, name] { emit Clicked(name); });
        FMenu->insertAction(before, a);
        FActions.append(a);
    }
}

TOLMRUMenuHandler::~TOLMRUMenuHandler()
{
    QObject::disconnect(FClickConnection);
}

void TOLMRUMenuHandler::Initialize(IOLStoragePtr storage, TMruMenu *mruItem, const QString &regKey,
                                   const QString &regItem, TFilenameClickedEvent filenameClicked)
{
    FStorage = std::move(storage);
    FRegKey = regKey;
    FRegItem = regItem;
    FFilenameClickedEvent = std::move(filenameClicked);
    QObject::disconnect(FClickConnection);
    FMRUItem = mruItem;
    if (mruItem)
        FClickConnection = QObject::connect(mruItem, &TMruMenu::Clicked, mruItem,
                                            [this](const QString &fileName) {
                                                if (FFilenameClickedEvent)
                                                    FFilenameClickedEvent(fileName);
                                            });
    RefreshMRUMenu();
}

bool TOLMRUMenuHandler::Ready() const
{
    return FStorage && !FRegKey.isEmpty() && !FRegItem.isEmpty() && FMRUItem;
}

void TOLMRUMenuHandler::RefreshMRUMenu()
{
    if (!Ready())
        return;
    QStringList names;
    ExecuteWithRegWriteLock(
        [&] { names = MRUListFromText(FStorage->ReadString(FRegKey, FRegItem, QString())); },
        LockWaitMs);
    FMRUItem->Clear();
    for (auto it = names.crbegin(); it != names.crend(); ++it)
        FMRUItem->AddToTop(*it);
}

void TOLMRUMenuHandler::AddMRUFilename(const QString &fileName)
{
    if (!Ready())
        return;
    FMRUItem->AddToTop(fileName);
    const int maxCount = FMRUItem->MaxItems();
    ExecuteWithRegWriteLock(
        [&] {
            QStringList names = MRUListFromText(FStorage->ReadString(FRegKey, FRegItem, QString()));
            MRUListAdd(names, fileName, maxCount);
            FStorage->WriteString(FRegKey, FRegItem, MRUListToText(names));
        },
        LockWaitMs);
}

void TOLMRUMenuHandler::RemoveMRUFilename(const QString &fileName)
{
    if (!Ready())
        return;
    FMRUItem->Remove(fileName);
    ExecuteWithRegWriteLock(
        [&] {
            QStringList names = MRUListFromText(FStorage->ReadString(FRegKey, FRegItem, QString()));
            MRUListRemove(names, fileName);
            FStorage->WriteString(FRegKey, FRegItem, MRUListToText(names));
        },
        LockWaitMs);
}

void TOLMRUMenuHandler::Clear()
{
    if (!Ready())
        return;
    FMRUItem->Clear();
    ExecuteWithRegWriteLock([&] { FStorage->WriteString(FRegKey, FRegItem, QString()); },
                            LockWaitMs);
}

TOLMRUMenuHandler &MRUMenuHandler()
{
    static TOLMRUMenuHandler handler;
    return handler;
}

void InitializeMRUMenu(IOLStoragePtr storage, TMruMenu *mruItem, const QString &regKey,
                       const QString &regItem, TFilenameClickedEvent filenameClicked)
{
    MRUMenuHandler().Initialize(std::move(storage), mruItem, regKey, regItem,
                                std::move(filenameClicked));
}

void AddToMRUMenu(const QString &fileName)
{
    MRUMenuHandler().AddMRUFilename(fileName);
}

void RemoveFromMRUMenu(const QString &fileName)
{
    MRUMenuHandler().RemoveMRUFilename(fileName);
}
