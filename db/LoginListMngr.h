#pragma once

#include "core/settings/StorageInterface.h"
#include "db/LoginItem.h"
#include "platform/Exception.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <bitset>
#include <memory>
#include <vector>

// A position outside the login list's view.
class ELoginListError : public Exception
{
public:
    using Exception::Exception;
};

using TViewItemSet = std::bitset<kViewItemCount>;

// The stored list of connection profiles that both programs share, with the
// filtered and sorted view the login list shows, the user's own order, export
// and import, and the password-saving policy.
//
// Store: one value per profile under RegPath ("\Software\Olvarin\Keyfold\List"),
// named by the profile's key name and holding its text (TLoginItem::AsString);
// the custom order under "\Software\Olvarin\Keyfold\CustomSort" as values
// "0000", "0001", ... each holding a key name. Every multi-value step (the
// whole Load, each single-profile write or delete, the custom-order save, load
// and rename) runs under the storage lock (core/settings/MutexUtils.h), waiting without
// limit; when the lock cannot be had at all the store is left alone and the
// lists still change in memory. The lists are not refreshed when the other
// program changes the store; a later write merges into what is stored then.
//
// Ownership: the manager owns every profile from Load or AddLoginItem until
// Delete or Clear. Pointers it hands out stay valid until then.
//
// The item list holds every profile under the name of its stored value
// (normally its key name), sorted and unique ignoring letter case; the view
// points into it. Deleting and saving a profile use the name of its own entry,
// so a stored value whose name differs from its key name is still the one
// changed.
//
// Store errors raise to the caller. UI thread only.
class TLoginListManager
{
public:
    explicit TLoginListManager(IOLStoragePtr AStorage);
    ~TLoginListManager();
    TLoginListManager(const TLoginListManager &) = delete;
    TLoginListManager &operator=(const TLoginListManager &) = delete;

    // Profiles in the view.
    int Count() const { return int(FViewList.size()); }
    // All profiles.
    int ItemCount() const { return int(FItemList.size()); }
    // Empties the view and frees every profile.
    void Clear();

    bool AllowPasswordSaving() const { return AdminPasswordSaving && UserPasswordSaving; }

    // Reads the password policy and every stored profile; the view becomes all
    // profiles in key-name order (no sort). A stored value whose text is empty
    // is passed over; one that does not read (a field that does not convert)
    // is skipped and named in Warnings(); a value name that equals an earlier
    // one ignoring case is dropped. When password saving is not allowed the
    // passwords are emptied in memory. False when the storage lock could not
    // be had (nothing is loaded then).
    bool Load();

    // What the last Load or ImportFromFile passed over, one line each, for the
    // caller to show. Never holds a password.
    const QStringList &Warnings() const { return FWarnings; }

    // Takes the profile, gives it the first free name of KeyName, KeyName_1,
    // KeyName_2, ... (letter case ignored), appends it to the list and the
    // view and stores it. Returns the profile.
    TLoginItem *AddLoginItem(std::unique_ptr<TLoginItem> ALoginItem);

    // Stores a changed profile of the list. Without password saving its
    // password is emptied first (also in memory). When OriginalKeyName differs
    // from the key name (case-sensitive), the stored value OriginalKeyName is
    // deleted and the profile is stored and listed under its new name; a new
    // name that another profile holds raises ELoginListError, nothing changed.
    // Otherwise it is written under its entry's name. A stored value in the
    // current layout is merged (names this version does not know survive); one
    // in an older layout is replaced whole.
    void SaveModifiedItem(const QString &OriginalKeyName, TLoginItem *ALoginItem);

    // Deletes the stored value of the profile's entry and removes the profile
    // from the view and the list. With FreeIt the profile is freed and the
    // result is null; otherwise the caller gets it back.
    std::unique_ptr<TLoginItem> Delete(TLoginItem *ALoginItem, bool FreeIt);

    // The profile at a view position; raises ELoginListError outside the view.
    TLoginItem *GetLoginItem(int AIndex) const;
    // The profile whose entry name equals AKeyName ignoring case, or null.
    TLoginItem *GetLoginItem(const QString &AKeyName) const;
    bool TryGetLoginItem(const QString &AKeyName, TLoginItem *&ALoginItem) const;
    // The profiles at the given view positions, in that order; raises
    // ELoginListError for a position outside the view.
    QList<TLoginItem *> GetLoginItems(const QList<int> &SelList) const;
    // View position, or -1 when the profile is not in the view.
    int GetIndexOfLoginItem(const TLoginItem *LoginItem) const;
    int GetIndexOfLoginItem(const QString &KeyName) const;
    // The first profile in key-name order whose user name and database equal
    // the arguments, ignoring the case of ASCII letters; null when none does.
    TLoginItem *FindLoginItem(const QString &AUsername, const QString &ADatabase) const;
    // Appends the distinct values of one field over all profiles, each trimmed
    // of blanks and control characters, sorted, duplicates dropped ignoring
    // case (the empty value among them when some profile has it).
    void FillLoginStringList(TViewItem AViewItem, QStringList &AStringList) const;

    // The custom order when CustomSorting (an order moved but not yet stored is
    // stored first, unless the view is filtered), else the column sort.
    void SortEx();

    // Every profile in key-name order, one profile text per line, UTF-8 with a
    // byte-order mark, CR LF after each line, no header. The file replaces an
    // existing one only when written whole, and is readable by the user alone
    // (the passwords in it are only obfuscated). False, nothing written, when
    // there are no profiles. Raises EFCreateError / EWriteError.
    bool ExportToFile(const QString &AFileName) const;
    // Whether a profile of the list keeps a password.
    bool HoldsSavedPassword() const;

    // Adds the profiles of an export file (UTF-8 unless a UTF-16 byte-order
    // mark says otherwise); a first line beginning with "Version," is an old
    // header and is passed over. Each profile is added through AddLoginItem, so
    // a clashing name takes the next free suffix; without password saving the
    // passwords are emptied. A record that does not read or has no name is
    // skipped and named in Warnings(). Existing profiles are never changed.
    // SortEx at the end. Returns the number of profiles added. Raises
    // EFOpenError when the file cannot be opened.
    int ImportFromFile(const QString &AFileName);

    // The view becomes all profiles, then SortEx.
    void ClearFilter();
    // The view becomes the profiles whose trimmed field value equals AValue
    // ignoring the case of ASCII letters, or, for a value ending in "...",
    // begins with AValue less those three dots; then SortEx. A custom order is
    // stored first.
    void SetFilter(TViewItem AViewItem, const QString &AValue);
    // The view holds fewer or more entries than the list.
    bool IsFiltered() const { return FViewList.size() != qsizetype(FItemList.size()); }

    // Move the profiles at the given ascending view positions one place as a
    // block (db/ListTUtils.h); Indexes becomes their new positions. When
    // something moved, CustomSorting and CustomSortingNeedsSaving become true.
    bool MoveItemsUp(QList<int> &Indexes);
    bool MoveItemsDown(QList<int> &Indexes);

    // Stores the view's order when it changed and the view is not empty.
    void SaveCustomSort();
    // Switches the custom order on and reorders the view by the stored order;
    // profiles it does not name follow in their old order. When the stored
    // order names a profile outside the view, or one twice, the view stays.
    void LoadCustomSort();
    // Replaces OldKeyName by NewKeyName in the stored custom order.
    void ChangeLoginItemKeyName(const QString &NewKeyName, const QString &OldKeyName);

    IOLStoragePtr Storage;
    bool AdminPasswordSaving = true;
    QString RegPath = QStringLiteral("\\Software\\Olvarin\\Keyfold\\List");
    bool UserPasswordSaving = true;
    bool CustomSorting = false;
    bool CustomSortingNeedsSaving = false;
    TViewItem SortColumn = viKeyName;
    // 1 ascending; below 0 descending.
    int SortDirection = 1;
    TViewItemSet ViewItems = TViewItemSet().set();

private:
    struct TEntry
    {
        QString Name;   // the stored value's name
        QString Fold;   // its lookup form
        std::unique_ptr<TLoginItem> Item;
    };

    std::vector<TEntry>::const_iterator findEntry(const QString &AName) const;
    std::vector<TEntry>::iterator findEntry(const TLoginItem *AItem);
    bool containsName(const QString &AName) const;
    // Whether the list or the store (with `AStored`, read under the store's
    // lock) holds a profile named AName, ignoring case: the other program
    // may have stored one since the load, or the load skipped a damaged one.
    bool nameTaken(const QString &AName, bool AStored) const;
    TEntry &insertEntry(const QString &AName, std::unique_ptr<TLoginItem> AItem);
    void showAll();
    void Sort();
    bool readPasswordPolicy(const QString &AValue) const;

    QString ReadStoredItemText(const QString &AValueName) const;
    void WriteStoredItemText(const QString &AKeyName, const QString &AText);
    void DeleteStoredItem(const QString &AKeyName);

    std::vector<TEntry> FItemList;   // sorted by Fold
    QList<TLoginItem *> FViewList;
    QStringList FWarnings;
};
