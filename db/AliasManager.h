#pragma once

#include "core/settings/PairList.h"
#include "core/settings/StorageInterface.h"
#include "core/settings/StringTable.h"

#include <QString>

#include <functional>
#include <memory>

// The table aliases of the main program: short names the user gives the
// tables and views of one connection profile ("e" for "HR.EMPLOYEES").
//
// An object is written as its schema (the catalog for MySQL) and its name
// joined by "." (ObjectText), an empty part left out.
//
// Permanent aliases live in a synchronised pair list: one value per profile
// under "<settings key>\Aliaslists", named after the profile's key name, each
// change written at once under the storage lock (30 s wait; when the wait
// fails the change stays in memory only and the call says so). The pair list
// holds an object once, so a second alias for an object replaces the first.
// Temporary aliases live in memory only, keep their letter case and are
// emptied by every Setup, so they never outlive a login. Lookups ignore
// letter case.
//
// Before the first Setup both lists are empty and nothing is stored.
//
// UI thread only. Store errors raise (those of TOLPairList).
class TAliasMngr
{
public:
    // Shows the alias list dialog on the manager (modal); installed by the
    // program's windows, since this layer has none.
    using TAliasEditorProc = std::function<void(TAliasMngr &)>;

    explicit TAliasMngr(IOLStoragePtr AStorage);
    TAliasMngr(const TAliasMngr &) = delete;
    TAliasMngr &operator=(const TAliasMngr &) = delete;

    // Binds the manager to a login: ARegKey is the application's settings
    // key, AConnKey the profile's key name. Loads that profile's permanent
    // aliases (false when the storage lock could not be had: the list is
    // then empty) and empties the temporary ones.
    bool Setup(const QString &ARegKey, const QString &AConnKey);

    // The temporary alias's object when there is one, else the permanent
    // one, else empty.
    QString GetObjectFromAlias(const QString &AAlias) const;
    // The permanent alias of ASchema.AName; when there is none and ASchema is
    // not empty, that of AName alone; else empty.
    QString GetAliasFromObject(const QString &ASchema, const QString &AName) const;
    // Adds a permanent alias for the object text AName (stored at once). An
    // empty AName deletes the alias. False when the storage lock could not be
    // had (the alias is then held in memory only).
    bool AddAlias(const QString &AAlias, const QString &AName);
    // Sets a temporary alias, replacing one of the same name; an empty AName
    // removes it.
    void AddTempAlias(const QString &AAlias, const QString &AName);
    // Shows the alias list dialog through the installed procedure; nothing
    // without one.
    void ShowAliasEditor();
    void SetAliasEditorProc(TAliasEditorProc AProc) { FAliasEditorProc = std::move(AProc); }

    // The permanent aliases (the alias list dialog edits them here).
    TOLPairList &PairList() { return FPairList; }
    const TOLPairList &PairList() const { return FPairList; }
    const TOLStringTable &TempAliasList() const { return FTempAliasList; }
    QString RegPath() const { return FRegPath; }
    QString ConnKey() const { return FConnKey; }

    // ASchema and AName joined by ".", an empty part left out.
    static QString ObjectText(const QString &ASchema, const QString &AName);

private:
    IOLStoragePtr FStorage;
    QString FRegPath;
    QString FConnKey;
    TOLPairList FPairList;
    TOLStringTable FTempAliasList;
    TAliasEditorProc FAliasEditorProc;
};

// The main program's alias manager; null before the start-up made it (the
// import/export program has none).
TAliasMngr *GetAliasManager();
// Makes `AManager` the program's (start-up and tests) and returns the one
// before it.
std::unique_ptr<TAliasMngr> SetAliasManager(std::unique_ptr<TAliasMngr> AManager);
