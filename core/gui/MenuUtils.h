#pragma once

#include "core/settings/MutexUtils.h"
#include "core/settings/StorageInterface.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class QAction;
class QMenu;

// A most-recently-used list shown at the top of a menu: "&1 name", "&2 name"
// ... Adding a name puts it first (an equal entry moves up) and drops entries
// past MaxItems. Names compare with letter case. UI thread only.
class TMruMenu : public QObject
{
    Q_OBJECT
public:
    // The entries go above whatever else `menu` holds. The menu is not owned.
    explicit TMruMenu(QMenu *menu, QObject *parent = nullptr);

    int MaxItems() const { return FMaxItems; }
    void SetMaxItems(int maxItems);

    void AddToTop(const QString &fileName);
    void Remove(const QString &fileName);
    void Clear();
    QStringList Items() const { return FItems; }
    QMenu *Menu() const;

signals:
    void Clicked(const QString &fileName);

private:
    void rebuild();

    QPointer<QMenu> FMenu;
    QList<QPointer<QAction>> FActions;   // owned by the menu
    QStringList FItems;
    int FMaxItems = 20;
};

using TFilenameClickedEvent = std::function<void(const QString &fileName)>;

// Binds a TMruMenu to a list kept in the settings store (one value, see
// core/settings/MRUList.h), limited to the menu's MaxItems. Every change is a
// read-modify-write under the storage lock, waiting at most LockWaitMs; when
// the wait fails the stored list is left alone (and a refresh shows an empty
// menu). Storage errors go to the caller. The handler is ready once it has a
// store, a key, a value name and a menu; until then every operation but
// Initialize does nothing. UI thread only.
class TOLMRUMenuHandler
{
public:
    TOLMRUMenuHandler() = default;
    ~TOLMRUMenuHandler();
    TOLMRUMenuHandler(const TOLMRUMenuHandler &) = delete;
    TOLMRUMenuHandler &operator=(const TOLMRUMenuHandler &) = delete;

    // Keeps the values, makes a click on an entry call `filenameClicked`,
    // then RefreshMRUMenu.
    void Initialize(IOLStoragePtr storage, TMruMenu *mruItem, const QString &regKey,
                    const QString &regItem, TFilenameClickedEvent filenameClicked);
    bool Ready() const;

    void RefreshMRUMenu();
    void AddMRUFilename(const QString &fileName);
    void RemoveMRUFilename(const QString &fileName);
    void Clear();

    int LockWaitMs = kRegWriteLockDefaultWaitMs;

private:
    IOLStoragePtr FStorage;
    QString FRegKey;
    QString FRegItem;
    QPointer<TMruMenu> FMRUItem;
    TFilenameClickedEvent FFilenameClickedEvent;
    QMetaObject::Connection FClickConnection;
};

// The process-wide handler of the recent-files menu and its forwarders.
TOLMRUMenuHandler &MRUMenuHandler();
void InitializeMRUMenu(IOLStoragePtr storage, TMruMenu *mruItem, const QString &regKey,
                       const QString &regItem, TFilenameClickedEvent filenameClicked);
void AddToMRUMenu(const QString &fileName);
void RemoveFromMRUMenu(const QString &fileName);
