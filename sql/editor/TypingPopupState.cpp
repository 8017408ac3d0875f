/*
 * Decides which list the completion popup opens with, loads and filters it, and builds the text to
 * paste. Setup starts from the remembered schema and table, lets the word before a dot override
 * them, and ends in SetListType, which GoBack and GoForward also use to move between lists.
 * Loading fills FSourceItemsList; typing never changes that list but derives FMatchingList from
 * it. Loads and accepted entries write the remembered names, which the next Setup reads, and a
 * login discards them.
 */
#include "sql/editor/TypingPopupState.h"

#include "db/IdentifierRules.h"
#include "db/SchemaLists.h"
#include "db/ZDBStruct.h"
#include "sql/GenSQLUtils.h"
#include "sql/editor/PopupListFilter.h"

#include <algorithm>
#include <exception>

namespace {

void sortIgnoringCase(QStringList &AList)
{
    // Being stable, the sort leaves names that differ only in case in the order the source gave
    // them.
    std::stable_sort(AList.begin(), AList.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
}

} // namespace

TTypingPopupState::TTypingPopupState(ITypingPopupSource *ASource) : FSource(ASource) {}

// Defined here because the header only declares TZTableDictionary, and destroying the unique_ptr
// needs the complete type.
TTypingPopupState::~TTypingPopupState() = default;

QString TTypingPopupState::sessionSchema() const
{
    return FSource ? FSource->SessionSchema() : QString();
}

bool TTypingPopupState::Setup(const TPopupCaretContext &AContext, bool AIsForcedPopup)
{
    // Checked first because setup uses the source without further null checks. The catch below
    // covers the alias, schema and table checks; a failing list load is already turned into false
    // by SetListType.
    if (!FSource || !FSource->Connected())
        return false;
    try {
        return setup(AContext, AIsForcedPopup);
    } catch (const std::exception &) {
        // A name check that could not reach the server: no popup.
        return false;
    }
}

bool TTypingPopupState::setup(const TPopupCaretContext &AContext, bool AIsForcedPopup)
{
    // Left over from the previous popup, these could make a column load register an alias the user
    // did not type this time.
    FContextWord.clear();
    FCurrentObject.clear();
    FNewTempAliasString.clear();
    FContextTriggerDot = AContext.DotTrigger;

    const int logins = FSource->LoginCounter();
    // A higher counter means a new login, so the remembered names and the table dictionary belong
    // to the old session and are replaced or dropped. Otherwise the popup resumes at the last
    // schema and table, and the catalog stays as it was.
    if (logins > FLastLoginCounter) {
        FCurrentCatalog = FSource->SessionCatalog();
        FCurrentSchema = FSource->SessionSchema();
        FLastSchema = FCurrentSchema;
        FLastTable.clear();
        FLastTableList.reset();
        FLastLoginCounter = logins;
    } else {
        FCurrentSchema = FLastSchema;
        FCurrentObject = FLastTable;
    }

    TPopupListType type = pltTables;
    FContextWord = AContext.SelectedText;
    if (AContext.DotTrigger) {
        // The word ends at the column before the dot, which stands just
        // before the word at the caret.
        const int length = std::max(0, AContext.StartIndex - 2);
        // For "e.na" the word at the caret starts at column 3, so left(1) yields "e". Clamping the
        // length to 0 matters because QString::left returns the whole string for a negative count.
        FContextWord = GetIdentifierBeforeCaret(AContext.LineText.left(length), true);
        if (!FContextWord.isEmpty() && FContextWord.at(0).isDigit())
            return false;
        // A forced popup after a dotted name does not resolve the name; it lists the tables of the
        // remembered schema.
        if (FContextWord.contains(QLatin1Char('.'))) {
            if (!AIsForcedPopup)
                return false;
        } else if (!FContextWord.isEmpty()) {
            // The order decides ambiguous words: an alias wins over a schema of the same name, and
            // a schema over a table.
            const QString object = FSource->ObjectFromAlias(FContextWord);
            if (!object.isEmpty()) {
                QString schema, name;
                ParseIdentName(object, schema, name);
                // An alias object without a schema belongs to the session's schema, not to the one
                // the last popup listed.
                FCurrentSchema = schema.isEmpty() ? sessionSchema() : schema;
                FCurrentObject = name;
                type = pltColumns;
            } else if (FSource->IsSchema(FContextWord)) {
                FCurrentSchema = FContextWord;
            } else if (FSource->IsTable(FContextWord)) {
                // The table is one of the session's schema (that is where
                // IsTable looks), also when the last popup listed another.
                FCurrentSchema = sessionSchema();
                FCurrentObject = FContextWord;
                type = pltColumns;
            } else {
                // The unknown word may be an alias the user has yet to define. It is kept until a
                // column load shows which table it stands for.
                FNewTempAliasString = FContextWord;
            }
        }
    }
    return SetListType(type);
}

bool TTypingPopupState::SetListType(TPopupListType AType)
{
    // Set before loading, because loadColumns may change it to Tables when it finds no columns.
    FCurrentListType = AType;
    bool ok = true;
    try {
        loadList(AType);
    } catch (const std::exception &) {
        // The popup then does not open, or stays with its list; the user
        // sees no message (a completion list is a convenience).
        ok = false;
    }
    // This also runs after a failure, so the shown list matches whatever was loaded and no stale
    // entries remain. FCurrentString is not applied here; the next typed or deleted character
    // filters again.
    FMatchingList = FSourceItemsList;
    return ok;
}

void TTypingPopupState::loadList(TPopupListType AType)
{
    FSourceItemsList.clear();
    if (!FSource)
        return;
    switch (AType) {
    case pltCatalogs:
        for (const QString &name : FSource->CatalogNames())
            FSourceItemsList.append(FSource->QuoteName(name, ikOther));
        break;
    case pltSchemas:
        for (const QString &name : FSource->SchemaNames())
            FSourceItemsList.append(FSource->QuoteName(name, ikOther));
        break;
    case pltTables:
        loadTables();
        break;
    case pltColumns:
        loadColumns();
        break;
    case pltStoredProcedures:
        FSourceItemsList = FSource->ProcedureNames(FCurrentCatalog, FCurrentSchema);
        sortIgnoringCase(FSourceItemsList);
        break;
    case pltKeywords:
        FSourceItemsList = PopupKeywords(FSource->KeywordsUpperCase());
        sortIgnoringCase(FSourceItemsList);
        break;
    }
}

void TTypingPopupState::loadTables()
{
    // The dictionary is kept after the list is built so that loadColumns can recognise synonyms.
    // If the call throws, the old dictionary and FLastSchema stay unchanged.
    FLastTableList = FSource->TableDictionary(FCurrentCatalog, FCurrentSchema);
    for (int i = 0; i < FLastTableList->Count(); ++i) {
        const TDBTableInfo &info = FLastTableList->At(i);
        FSourceItemsList.append(PopupTableEntry(FSource->QuoteName(info.Name(), ikTable), info.TableType()));
    }
    sortIgnoringCase(FSourceItemsList);
    FLastSchema = FCurrentSchema;
}

void TTypingPopupState::loadColumns()
{
    QString schema = FCurrentSchema;
    QString table = FCurrentObject;
    // Only the local names are redirected. For a synonym EMP pointing to HR.EMPLOYEES, the columns
    // come from HR.EMPLOYEES while FCurrentObject, FLastTable and a new alias keep EMP. Without a
    // dictionary or a resolvable synonym, the names are used as they stand.
    if (FLastTableList) {
        if (TDBTableInfo *info = FLastTableList->Find(FCurrentObject);
            info && info->TableType().compare(QLatin1String("SYNONYM"), Qt::CaseInsensitive) == 0
            && FSource->ResolveSynonym(*info)) {
            schema = info->SynSchema();
            table = info->SynTable();
        }
    }
    for (const QString &name : FSource->ColumnNames(FCurrentCatalog, schema, table))
        FSourceItemsList.append(FSource->QuoteName(name, ikColumn));
    // Returning early here leaves FLastTable alone and registers no alias for an object that gave
    // no columns.
    if (FSourceItemsList.isEmpty()) {
        FCurrentListType = pltTables;
        loadTables();
        return;
    }
    FLastTable = FCurrentObject;
    if (!FNewTempAliasString.isEmpty()) {
        // The alias must find the same table again when the popup lists
        // another schema than the session's.
        const bool otherSchema = !FCurrentSchema.isEmpty()
                                 && FCurrentSchema.compare(sessionSchema(), Qt::CaseInsensitive) != 0;
        // With session schema SCOTT, alias e and table EMP listed from HR, this registers HR.EMP;
        // listed from SCOTT it registers EMP. The alias text stays set until the next Setup, so
        // loading another table's columns in the same popup registers it again.
        FSource->AddTempAlias(FNewTempAliasString,
                              otherSchema ? FCurrentSchema + QLatin1Char('.') + FCurrentObject : FCurrentObject);
    }
}

void TTypingPopupState::TypeChar(QChar AChar)
{
    FCurrentString.append(AChar);
    FMatchingList = FilterPopupEntries(FSourceItemsList, FCurrentString);
}

void TTypingPopupState::DeleteLastChar()
{
    FCurrentString.chop(1);
    // Filtering starts from the full source list, so entries hidden by the removed character can
    // return. With nothing typed, chop does nothing.
    FMatchingList = FilterPopupEntries(FSourceItemsList, FCurrentString);
}

void TTypingPopupState::ResetTyped()
{
    FCurrentString.clear();
    FMatchingList = FSourceItemsList;
}

bool TTypingPopupState::GoBack()
{
    // Once the user navigates, the list no longer follows from the dot, so the flag is dropped
    // even when there is no step to take.
    FContextTriggerDot = false;
    switch (FCurrentListType) {
    case pltTables: return SetListType(pltSchemas);
    case pltColumns: return SetListType(pltTables);
    default: return false;
    }
}

bool TTypingPopupState::GoForward(const QString &ASelectedEntry)
{
    FContextTriggerDot = false;
    if (FCurrentListType == pltSchemas) {
        if (ASelectedEntry.isEmpty())
            return false;
        FCurrentSchema = ASelectedEntry;
        return SetListType(pltTables);
    }
    if (FCurrentListType == pltTables) {
        // A table entry also carries its type, so the bare name is extracted. It may still be
        // quoted; the source accepts names as shown.
        FCurrentObject = PopupEntryName(ASelectedEntry);
        if (FCurrentObject.isEmpty())
            return false;
        return SetListType(pltColumns);
    }
    return false;
}

QString TTypingPopupState::AcceptText(const QStringList &ASelectedEntries)
{
    QStringList names;
    for (const QString &entry : ASelectedEntries)
        names.append(FCurrentListType == pltTables ? PopupEntryName(entry) : entry);
    // Names are qualified only when no context word exists and the list shows a schema other than
    // the session's. With session SCOTT and schema HR, EMP is pasted as HR.EMP.
    if (FContextWord.isEmpty() && FCurrentListType == pltTables && !FCurrentSchema.isEmpty()
        && FCurrentSchema.compare(sessionSchema(), Qt::CaseInsensitive) != 0) {
        for (QString &name : names) {
            // The bare name is stored before the prefix is added, since the next Setup takes
            // FLastTable as an object name without its schema.
            FLastTable = name;
            name = FCurrentSchema + QLatin1Char('.') + name;
        }
    }
    if (FCurrentListType == pltTables && !names.isEmpty()) {
        FLastSchema = FCurrentSchema;
        // A dot means the name was qualified above and FLastTable is already set.
        if (!names.front().contains(QLatin1Char('.')))
            FLastTable = names.front();
    }
    return JoinAcceptedNames(names, FCurrentListType, FContextWord);
}

int TTypingPopupState::PreselectIndex(const QString &ASelectedText) const
{
    // The index refers to FMatchingList, the filtered list, so it is valid only until the next
    // load or typed character.
    if (!ASelectedText.isEmpty())
        return PopupPreselectIndex(FMatchingList, ASelectedText);
    if (FCurrentListType == pltSchemas)
        return PopupPreselectIndex(FMatchingList, FCurrentSchema);
    if (FCurrentListType == pltTables)
        return PopupPreselectIndex(FMatchingList, FCurrentObject);
    return -1;
}
