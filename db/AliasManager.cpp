#include "db/AliasManager.h"

#include <QStringList>

namespace {

std::unique_ptr<TAliasMngr> &theManager()
{
    static std::unique_ptr<TAliasMngr> manager;
    return manager;
}

} // namespace

TAliasMngr::TAliasMngr(IOLStoragePtr AStorage)
    : FStorage(AStorage)
    , FPairList(AStorage)
    , FTempAliasList(AStorage)
{
    // Temporary aliases map to the table name as the completion popup shows
    // it, so neither side may be upper-cased.
    FTempAliasList.UpperCaseKeys = false;
    FTempAliasList.UpperCaseValuesWOraCheck = false;
    FTempAliasList.StorageOption = TStringTableStorageOption::stsoNone;
}

bool TAliasMngr::Setup(const QString &ARegKey, const QString &AConnKey)
{
    FRegPath = ARegKey + QStringLiteral("\\Aliaslists");
    FConnKey = AConnKey;
    // Without a profile key name (a login typed by hand) the aliases are
    // kept for this login only: an unnamed value would be shared by every
    // such login.
    const TOLStorageOption option = AConnKey.isEmpty() ? TOLStorageOption::stsoNone : TOLStorageOption::stsoSynched;
    const bool loaded = FPairList.Load(FRegPath, FConnKey, option, TOLRegKeyOption::strkSingle);

    // The temporary table is never written; its path only names it. It is
    // emptied on every login, with or without a settings key, so temporary
    // aliases never outlive the login that made them.
    if (!ARegKey.isEmpty()) {
        FTempAliasList.RegPath = ARegKey + QStringLiteral("\\TempAliaslists");
        FTempAliasList.RegValueName = AConnKey;
    }
    FTempAliasList.Clear();
    return loaded;
}

QString TAliasMngr::GetObjectFromAlias(const QString &AAlias) const
{
    if (AAlias.isEmpty())
        return {};
    const QString temp = FTempAliasList.GetValue(AAlias);
    return temp.isEmpty() ? FPairList.GetValFromKey(AAlias) : temp;
}

QString TAliasMngr::GetAliasFromObject(const QString &ASchema, const QString &AName) const
{
    const QString object = ObjectText(ASchema, AName);
    if (object.isEmpty())
        return {};
    const QString alias = FPairList.GetKeyFromVal(object);
    if (!alias.isEmpty() || ASchema.isEmpty() || AName.isEmpty())
        return alias;
    return FPairList.GetKeyFromVal(AName);
}

bool TAliasMngr::AddAlias(const QString &AAlias, const QString &AName)
{
    return FPairList.AddPair(AAlias, AName);
}

void TAliasMngr::AddTempAlias(const QString &AAlias, const QString &AName)
{
    if (AAlias.isEmpty())
        return;
    FTempAliasList.SetValue(AAlias, AName);
}

void TAliasMngr::ShowAliasEditor()
{
    if (FAliasEditorProc)
        FAliasEditorProc(*this);
}

QString TAliasMngr::ObjectText(const QString &ASchema, const QString &AName)
{
    QStringList parts;
    if (!ASchema.isEmpty())
        parts << ASchema;
    if (!AName.isEmpty())
        parts << AName;
    return parts.join(u'.');
}

TAliasMngr *GetAliasManager()
{
    return theManager().get();
}

std::unique_ptr<TAliasMngr> SetAliasManager(std::unique_ptr<TAliasMngr> AManager)
{
    std::swap(theManager(), AManager);
    return AManager;
}
