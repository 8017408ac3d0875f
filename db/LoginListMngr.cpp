/*
 * Keeps the profiles in an owned vector sorted by folded name and shows them through a second list
 * of plain pointers, which filtering, sorting and moving rearrange without touching the vector.
 * Load fills the vector from the store and shows everything; adding, saving and deleting change
 * memory and, under a TStoreLock, the stored value too. Whatever takes a profile out of the vector
 * for good must also take it out of the view, or the view would hold a dangling pointer. Filter
 * changes and imports end in SortEx, which picks the column sort or the stored custom order.
 */
#include "db/LoginListMngr.h"

#include "core/io/DelimFileUtils.h"
#include "core/io/FileErrors.h"
#include "core/io/FileUtils.h"
#include "core/log/Logger.h"
#include "core/settings/MutexUtils.h"
#include "core/text/TextUtils.h"
#include "db/ListTUtils.h"
#include "db/NVPList.h"
#include "platform/SoftAssert.h"

#include <QSet>

#include <algorithm>

namespace {

const QString kCustomSortKey = QStringLiteral("\\Software\\Olvarin\\Keyfold\\CustomSort");
const QString kPolicyKey = QStringLiteral("\\Software\\Olvarin\\Special");
const QString kNoPasswordSaving = QStringLiteral("NoPasswordSaving");

constexpr int kImportBufferSize = 32768;

// Sorts after every text of ASCII characters, so that rows without a value
// come last in ascending order.
const QString kBlankSortValue(19, u'~');

// The lookup form of a stored value name: every letter folded on its own, as
// the settings stores compare names, so that no two entries can address one
// stored value.
QString foldName(const QString &name)
{
    // The result has the same length as the name because each letter maps to one letter.
    // QString::toUpper would turn "ß" into "SS", so "straße" and "STRASSE" would wrongly count as
    // one name.
    QString out(name.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < name.size(); ++i)
        out[i] = name[i].toUpper();
    return out;
}

// Letters outside a to z come back unchanged, so "é" and "É" stay different in every comparison
// built on this.
char16_t upperAscii(QChar c)
{
    const char16_t u = c.unicode();
    return u >= u'a' && u <= u'z' ? char16_t(u - 32) : u;
}

// Ignores the case of ASCII letters; everything else compares by code.
int compareAsciiNoCase(QStringView a, QStringView b)
{
    // The common length is compared first and the length only decides a tie: "Dev" against "DEV2"
    // is equal over three letters, so the shorter "Dev" comes first. Folding to upper case puts
    // "_" (95) after the letters: "ab" sorts before "a_".
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = upperAscii(a[i]);
        const char16_t y = upperAscii(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool sameAscii(QStringView a, QStringView b)
{
    return a.size() == b.size() && compareAsciiNoCase(a, b) == 0;
}

// Pads to four digits: 7 gives "0007". Padding never cuts, so 10000 gives "10000"; saving and
// loading the order must both use this function to meet at the same names.
QString customSortValueName(int position)
{
    return QString::number(position).rightJustified(4, u'0');
}

// Waits without limit: failing means the lock file itself cannot be used.
class TStoreLock
{
public:
    // A failed lock is only logged, not raised, so users of this class must test Acquired() before
    // they touch the store. The lock lasts until the object goes out of scope.
    TStoreLock()
        : FScope(-1)
    {
        if (!FScope.Acquired())
            Log(QStringLiteral("The settings lock could not be taken; the login list is not stored."));
    }
    bool Acquired() const { return FScope.Acquired(); }

private:
    TRegWriteLockScope FScope;
};

} // namespace

TLoginListManager::TLoginListManager(IOLStoragePtr AStorage)
    : Storage(std::move(AStorage))
{
}

TLoginListManager::~TLoginListManager()
{
    Clear();
}

void TLoginListManager::Clear()
{
    // The view goes first because its pointers refer to profiles that the next line frees.
    FViewList.clear();
    FItemList.clear();
}

std::vector<TLoginListManager::TEntry>::const_iterator TLoginListManager::findEntry(const QString &AName) const
{
    // A binary search, which holds only while the vector stays sorted by Fold under the same plain
    // QString comparison that insertEntry uses.
    const QString fold = foldName(AName);
    const auto it = std::lower_bound(FItemList.begin(), FItemList.end(), fold,
                                     [](const TEntry &e, const QString &f) { return e.Fold < f; });
    return it != FItemList.end() && it->Fold == fold ? it : FItemList.end();
}

// Searches by address, one entry after another, because the caller may already have changed the
// profile's key name, so the name no longer leads to its entry.
std::vector<TLoginListManager::TEntry>::iterator TLoginListManager::findEntry(const TLoginItem *AItem)
{
    return std::find_if(FItemList.begin(), FItemList.end(),
                        [AItem](const TEntry &e) { return e.Item.get() == AItem; });
}

bool TLoginListManager::containsName(const QString &AName) const
{
    return findEntry(AName) != FItemList.end();
}

bool TLoginListManager::nameTaken(const QString &AName, bool AStored) const
{
    // The list is asked first since that needs no store access. The store is read only when
    // AStored says the caller holds the lock; without the lock the answer covers memory alone.
    if (containsName(AName))
        return true;
    if (!AStored)
        return false;
    QStringList names;
    Storage->GetValueNames(RegPath, names);
    const QString fold = foldName(AName);
    return std::any_of(names.cbegin(), names.cend(), [&](const QString &name) { return foldName(name) == fold; });
}

// Callers first make sure that no entry has this folded name, as nothing here rejects a duplicate.
// The returned reference lasts only until the vector next changes, but the profile's own address
// stays the same because the entry holds it through a unique_ptr.
TLoginListManager::TEntry &TLoginListManager::insertEntry(const QString &AName, std::unique_ptr<TLoginItem> AItem)
{
    TEntry entry{AName, foldName(AName), std::move(AItem)};
    const auto it = std::lower_bound(FItemList.begin(), FItemList.end(), entry.Fold,
                                     [](const TEntry &e, const QString &f) { return e.Fold < f; });
    return *FItemList.insert(it, std::move(entry));
}

void TLoginListManager::showAll()
{
    FViewList.clear();
    FViewList.reserve(qsizetype(FItemList.size()));
    for (const TEntry &e : FItemList)
        FViewList.append(e.Item.get());
}

// True means that saving passwords is forbidden: "1" or "no" forbids it, while an empty text and
// "0" do not.
bool TLoginListManager::readPasswordPolicy(const QString &AValue) const
{
    // Here "0" leaves saving allowed; the application policy of the same name
    // is forced by any non-empty text.
    return !AValue.isEmpty() && AValue != u"0";
}

QString TLoginListManager::ReadStoredItemText(const QString &AValueName) const
{
    // Nameless items stay: the positional layout consists of nothing else.
    TOlvarinNVPList list;
    list.LoadFromCommaList(Storage->ReadString(RegPath, AValueName, QString()), true);
    return list.GetCommaList();
}

// Reads, merges and writes back, so the caller must hold the store lock; otherwise a write by the
// other program between the two steps would be lost.
void TLoginListManager::WriteStoredItemText(const QString &AKeyName, const QString &AText)
{
    const QString stored = Storage->ReadString(RegPath, AKeyName, QString());
    if (TLoginItem::LayoutOf(stored) != TLoginTextLayout::Current) {
        // A value in an older layout would still be read in that layout after
        // a merge (its marker comes first), so the edit would be lost.
        Storage->WriteString(RegPath, AKeyName, AText);
        return;
    }
    // Read as the profile reader reads it, so that the merged value reads back
    // as written; names this version does not know keep their places.
    TOlvarinNVPList list;
    list.LoadFromCommaList(stored, false);
    // The new text is loaded second so that its values win over the stored ones. A stored US=ann
    // becomes US=bob, while an item that only the stored text has remains.
    list.LoadFromCommaList(AText, false);
    Storage->WriteString(RegPath, AKeyName, list.GetCommaList());
}

void TLoginListManager::DeleteStoredItem(const QString &AKeyName)
{
    Storage->DeleteValue(RegPath, AKeyName);
}

bool TLoginListManager::Load()
{
    TStoreLock lock;
    // Returning before anything is cleared leaves the previous list, view and warnings in place
    // when the lock fails.
    if (!lock.Acquired())
        return false;
    FWarnings.clear();
    // Either setting can forbid saving, the machine-wide one or the user's own; both must allow
    // it.
    AdminPasswordSaving = !readPasswordPolicy(Storage->ReadStringHKLM(kPolicyKey, kNoPasswordSaving, QString()))
                          && !readPasswordPolicy(Storage->ReadString(kPolicyKey, kNoPasswordSaving, QString()));
    Clear();
    QStringList names;
    Storage->GetValueNames(RegPath, names);
    for (const QString &name : std::as_const(names)) {
        const QString text = ReadStoredItemText(name);
        if (text.isEmpty())
            continue;
        // A new profile for each value, because a failed read leaves its profile partly filled;
        // the skipped one is simply dropped.
        auto item = std::make_unique<TLoginItem>();
        try {
            item->SetAsString(text);
        } catch (const Exception &e) {
            // One damaged profile must not keep the user from every other one.
            const QString warning = QStringLiteral("The stored login item \"%1\" was skipped: %2").arg(name, e.message());
            FWarnings.append(warning);
            Log(warning);
            continue;
        }
        // Only the copy in memory loses its password here; Load writes nothing to the store.
        if (!AllowPasswordSaving())
            item->SetPassword(QString());
        // The entry takes the name of the stored value, not the key name inside the text, so later
        // saves and deletes reach the value that was read. Of two names differing only in case,
        // the first one enumerated wins.
        if (!containsName(name))
            insertEntry(name, std::move(item));
    }
    showAll();
    return true;
}

TLoginItem *TLoginListManager::AddLoginItem(std::unique_ptr<TLoginItem> ALoginItem)
{
    OL_ASSERT(ALoginItem, return nullptr);
    // Taken before the search for a free name and held through the write, so that the other
    // program cannot store a profile under the chosen name in between.
    TStoreLock lock;
    const QString base = ALoginItem->KeyName();
    QString name = base;
    // With "Prod" and "prod_1" already present, a new "Prod" tries "Prod", then "Prod_1", and
    // settles on "Prod_2". The suffix is always added to the original name, never to the last
    // attempt.
    for (int i = 1; nameTaken(name, lock.Acquired()); ++i)
        name = base + QStringLiteral("_%1").arg(i);
    ALoginItem->SetKeyName(name);
    TLoginItem *item = insertEntry(name, std::move(ALoginItem)).Item.get();
    // The new profile joins the view even when a filter would not match it. View and list both
    // grow by one, so IsFiltered() keeps its answer.
    FViewList.append(item);
    if (lock.Acquired())
        WriteStoredItemText(name, item->AsString());
    return item;
}

void TLoginListManager::SaveModifiedItem(const QString &OriginalKeyName, TLoginItem *ALoginItem)
{
    OL_ASSERT(ALoginItem, return);
    if (!AllowPasswordSaving())
        ALoginItem->SetPassword(QString());
    const auto entry = findEntry(ALoginItem);
    const bool renamed = OriginalKeyName != ALoginItem->KeyName();
    // Copied rather than referenced, because a rename below erases the entry it may come from.
    // Without a rename the entry's name is used, which can differ from the key name.
    QString name = entry != FItemList.end() && !renamed ? entry->Name : ALoginItem->KeyName();
    TStoreLock lock;
    if (renamed && entry != FItemList.end()) {
        // Another profile's stored value would be overwritten, one of this
        // list or one stored since the load.
        const auto holder = findEntry(ALoginItem->KeyName());
        // A change of case alone, such as "Prod" to "PROD", finds this same profile as the holder
        // and passes. When the list has no holder, nameTaken can only find the name in the store.
        const bool otherHolder = holder != FItemList.end() ? holder->Item.get() != ALoginItem
                                                           : nameTaken(name, lock.Acquired());
        if (otherHolder)
            throw ELoginListError(QStringLiteral("A login item named \"%1\" already exists.").arg(ALoginItem->KeyName()));
        // Listed under the name it is stored under from now on, so that a
        // later delete or save finds its stored value.
        std::unique_ptr<TLoginItem> item = std::move(entry->Item);
        // The profile was moved out first, so erasing the entry does not free it and the caller's
        // pointer stays valid. It is inserted anew rather than renamed in place because the folded
        // name decides its position.
        FItemList.erase(entry);
        insertEntry(name, std::move(item));
    }
    if (!lock.Acquired())
        return;
    // Deleting comes before writing: where the store ignores case in names, "Prod" and "PROD" are
    // one value, and the reverse order would delete what was just written.
    if (renamed)
        DeleteStoredItem(OriginalKeyName);
    WriteStoredItemText(name, ALoginItem->AsString());
}

std::unique_ptr<TLoginItem> TLoginListManager::Delete(TLoginItem *ALoginItem, bool FreeIt)
{
    OL_ASSERT(ALoginItem, return nullptr);
    const auto entry = findEntry(ALoginItem);
    {
        // The lock covers only the store access. The entry iterator stays valid afterwards, as
        // nothing changes the vector until the erase below.
        TStoreLock lock;
        if (lock.Acquired())
            DeleteStoredItem(entry != FItemList.end() ? entry->Name : ALoginItem->KeyName());
    }
    FViewList.removeAll(ALoginItem);
    // A profile outside the list was never owned here, so it is not freed and the caller gets
    // null, even though the stored value of its key name was deleted.
    if (entry == FItemList.end())
        return nullptr;
    std::unique_ptr<TLoginItem> item = std::move(entry->Item);
    FItemList.erase(entry);
    if (FreeIt)
        item.reset();
    return item;
}

TLoginItem *TLoginListManager::GetLoginItem(int AIndex) const
{
    if (AIndex < 0 || AIndex >= FViewList.size())
        throw ELoginListError(QStringLiteral("List index out of bounds (%1)").arg(AIndex));
    return FViewList[AIndex];
}

TLoginItem *TLoginListManager::GetLoginItem(const QString &AKeyName) const
{
    // Searches every profile, so it also finds one that the current filter hides; the overload
    // taking a position sees the view only.
    const auto it = findEntry(AKeyName);
    return it != FItemList.end() ? it->Item.get() : nullptr;
}

bool TLoginListManager::TryGetLoginItem(const QString &AKeyName, TLoginItem *&ALoginItem) const
{
    ALoginItem = GetLoginItem(AKeyName);
    return ALoginItem != nullptr;
}

QList<TLoginItem *> TLoginListManager::GetLoginItems(const QList<int> &SelList) const
{
    QList<TLoginItem *> items;
    items.reserve(SelList.size());
    for (int index : SelList)
        items.append(GetLoginItem(index));
    return items;
}

int TLoginListManager::GetIndexOfLoginItem(const TLoginItem *LoginItem) const
{
    return int(FViewList.indexOf(LoginItem));
}

int TLoginListManager::GetIndexOfLoginItem(const QString &KeyName) const
{
    const TLoginItem *item = GetLoginItem(KeyName);
    // A profile that exists but is filtered out also gives -1, so -1 does not prove that the name
    // is free.
    return item ? GetIndexOfLoginItem(item) : -1;
}

TLoginItem *TLoginListManager::FindLoginItem(const QString &AUsername, const QString &ADatabase) const
{
    for (const TEntry &e : FItemList) {
        if (sameAscii(e.Item->Username, AUsername) && sameAscii(e.Item->Database, ADatabase))
            return e.Item.get();
    }
    return nullptr;
}

void TLoginListManager::FillLoginStringList(TViewItem AViewItem, QStringList &AStringList) const
{
    QStringList values;
    for (const TEntry &e : FItemList)
        values.append(TrimControlChars(e.Item->GetViewItemValue(AViewItem)));
    // Sorting and dropping duplicates must use the same comparison, since std::unique removes only
    // neighbours. The stable sort keeps equal values in key-name order, so of "Oracle" and
    // "ORACLE" the spelling of the first profile remains.
    std::stable_sort(values.begin(), values.end(),
                     [](const QString &a, const QString &b) { return compareAsciiNoCase(a, b) < 0; });
    const auto last = std::unique(values.begin(), values.end(), [](const QString &a, const QString &b) {
        return compareAsciiNoCase(a, b) == 0;
    });
    values.erase(last, values.end());
    AStringList.append(values);
}

void TLoginListManager::SortEx()
{
    if (!CustomSorting) {
        Sort();
        return;
    }
    // Reloading the stored order would drop the user's moves since it was last
    // stored. A filtered view would store only part of the order.
    if (!IsFiltered())
        SaveCustomSort();
    LoadCustomSort();
}

void TLoginListManager::Sort()
{
    CustomSorting = false;
    if (FViewList.size() < 2)
        return;
    // Records the current positions for the last comparison below. std::sort is not stable, so
    // this is what keeps profiles with equal values in their present order. It overwrites the
    // SortOrder of each profile in the view.
    for (int i = 0; i < FViewList.size(); ++i)
        FViewList[i]->SortOrder = i;
    struct TKeyed
    {
        TLoginItem *Item;
        QString Value;
    };
    std::vector<TKeyed> keyed;
    keyed.reserve(size_t(FViewList.size()));
    for (TLoginItem *item : std::as_const(FViewList)) {
        const QString value = item->GetViewItemValue(SortColumn);
        // Trimming only decides whether a value is blank; the comparison uses the value untrimmed.
        // Values are fetched once here rather than at each comparison.
        keyed.push_back({item, TrimControlChars(value).isEmpty() ? kBlankSortValue : value});
    }
    const bool descending = SortDirection < 0;
    std::sort(keyed.begin(), keyed.end(), [descending](const TKeyed &l, const TKeyed &r) {
        // Favourites lead in either direction: with values 2, 0 and 1 the order is 2, 1, 0 even
        // when the column sorts descending, because only the text comparison is reversed.
        if (l.Item->Favorite != r.Item->Favorite)
            return l.Item->Favorite > r.Item->Favorite;
        int result = compareAsciiNoCase(l.Value, r.Value);
        if (descending)
            result = -result;
        if (result != 0)
            return result < 0;
        return l.Item->SortOrder < r.Item->SortOrder;
    });
    for (int i = 0; i < FViewList.size(); ++i)
        FViewList[i] = keyed[size_t(i)].Item;
}

bool TLoginListManager::ExportToFile(const QString &AFileName) const
{
    if (FItemList.empty())
        return false;
    QByteArray bytes("\xEF\xBB\xBF");
    // Goes through the whole list, so a filter in the view does not shorten the export.
    for (const TEntry &e : FItemList)
        bytes += e.Item->AsString().toUtf8() + "\r\n";
    // The passwords in the file are only obfuscated: the file is the user's alone.
    SaveBytesToFile(bytes, AFileName, true);
    return true;
}

bool TLoginListManager::HoldsSavedPassword() const
{
    return std::any_of(FItemList.begin(), FItemList.end(),
                       [](const TEntry &e) { return !e.Item->EncryptedPassword().isEmpty(); });
}

int TLoginListManager::ImportFromFile(const QString &AFileName)
{
    const auto reader = TDelimRecordReader::CreateCSV(AFileName, kImportBufferSize);
    FWarnings.clear();
    int added = 0;
    for (; !reader->Eof(); reader->NextRecord()) {
        const QString text = reader->GetRecAsString();
        const int record = reader->RecordIndex();
        if (record == 1 && text.startsWith(QLatin1String("Version,")))
            continue;
        auto item = std::make_unique<TLoginItem>();
        try {
            item->SetAsString(text);
        } catch (const Exception &e) {
            FWarnings.append(QStringLiteral("Record %1 was skipped: %2").arg(record).arg(e.message()));
            continue;
        }
        if (item->KeyName().isEmpty()) {
            FWarnings.append(QStringLiteral("Record %1 was skipped: it names no login item.").arg(record));
            continue;
        }
        if (!AllowPasswordSaving())
            item->SetPassword(QString());
        AddLoginItem(std::move(item));
        ++added;
    }
    // One sort after the loop is enough, because AddLoginItem merely appends to the view.
    SortEx();
    return added;
}

void TLoginListManager::ClearFilter()
{
    showAll();
    SortEx();
}

void TLoginListManager::SetFilter(TViewItem AViewItem, const QString &AValue)
{
    if (CustomSorting)
        SaveCustomSort();
    const bool prefix = AValue.endsWith(QLatin1String("..."));
    // "prod..." becomes "prod" and matches "PRODUCTION". A bare "..." leaves an empty prefix that
    // matches every profile, whereas an empty AValue matches only profiles whose field is blank.
    const QString wanted = prefix ? AValue.chopped(3) : AValue;
    FViewList.clear();
    for (const TEntry &e : FItemList) {
        const QString value = TrimControlChars(e.Item->GetViewItemValue(AViewItem));
        const bool match = prefix ? value.size() >= wanted.size() && sameAscii(QStringView(value).left(wanted.size()), wanted)
                                  : sameAscii(value, wanted);
        if (match)
            FViewList.append(e.Item.get());
    }
    SortEx();
}

bool TLoginListManager::MoveItemsUp(QList<int> &Indexes)
{
    // A move that changes nothing returns before the flags are set, so it does not switch a column
    // sort over to the custom order.
    if (!TListTUtils::MoveIndexesUp(FViewList, Indexes))
        return false;
    CustomSorting = true;
    CustomSortingNeedsSaving = true;
    return true;
}

bool TLoginListManager::MoveItemsDown(QList<int> &Indexes)
{
    if (!TListTUtils::MoveIndexesDown(FViewList, Indexes))
        return false;
    CustomSorting = true;
    CustomSortingNeedsSaving = true;
    return true;
}

void TLoginListManager::SaveCustomSort()
{
    if (!CustomSortingNeedsSaving || FViewList.isEmpty())
        return;
    TStoreLock lock;
    if (!lock.Acquired())
        return;
    // The old order is removed whole first. Writing three names over a stored order of five would
    // otherwise leave "0003" and "0004" behind, and LoadCustomSort would read them as part of the
    // new order.
    Storage->DeleteKey(kCustomSortKey);
    for (int i = 0; i < FViewList.size(); ++i) {
        const auto entry = findEntry(FViewList[i]);
        // The name LoadCustomSort looks up: the entry's, which is the key name
        // unless the store was edited by hand.
        const QString name = entry != FItemList.end() ? entry->Name : FViewList[i]->KeyName();
        Storage->WriteString(kCustomSortKey, customSortValueName(i), name);
    }
}

void TLoginListManager::LoadCustomSort()
{
    if (FViewList.isEmpty())
        return;
    CustomSorting = true;
    CustomSortingNeedsSaving = false;
    TStoreLock lock;
    if (!lock.Acquired())
        return;
    const QList<TLoginItem *> oldView = FViewList;
    QStringList stored;
    Storage->GetValueNames(kCustomSortKey, stored);
    const QSet<QString> names(stored.begin(), stored.end());
    QList<TLoginItem *> view;
    QSet<const TLoginItem *> collected;
    for (int i = 0;; ++i) {
        const QString valueName = customSortValueName(i);
        // Reading stops at the first missing number: with "0000", "0001" and "0003" stored, the
        // last is not reached.
        if (!names.contains(valueName))
            break;
        const auto entry = findEntry(Storage->ReadString(kCustomSortKey, valueName, QString()));
        // A stored name that no longer has a profile, for instance after a delete, is passed over
        // and the reading goes on.
        if (entry == FItemList.end())
            continue;
        view.append(entry->Item.get());
        collected.insert(entry->Item.get());
    }
    for (TLoginItem *item : oldView) {
        if (!collected.contains(item))
            view.append(item);
    }
    // For a view A, B, C and a stored order C, A the result is C, A, B, again three, and is taken.
    // A stored D outside the view, or A named twice, would make it four, so the view stays as it
    // was.
    if (view.size() == oldView.size())
        FViewList = view;
}

// SaveModifiedItem does not touch the stored order, so a rename needs this call as well. Otherwise
// LoadCustomSort would find no profile under the old name and would put the renamed one at the
// end.
void TLoginListManager::ChangeLoginItemKeyName(const QString &NewKeyName, const QString &OldKeyName)
{
    if (FViewList.isEmpty() || NewKeyName == OldKeyName)
        return;
    TStoreLock lock;
    if (!lock.Acquired())
        return;
    QStringList names;
    Storage->GetValueNames(kCustomSortKey, names);
    for (const QString &name : std::as_const(names)) {
        // Compares with case, unlike the profile lookup. The value is rewritten under its own
        // number, so the profile keeps its place.
        if (Storage->ReadString(kCustomSortKey, name, QString()) == OldKeyName)
            Storage->WriteString(kCustomSortKey, name, NewKeyName);
    }
}
