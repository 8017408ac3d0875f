/*
 * Keeps the object list of the SQL builder in two layers: FFull owns the loaded objects, and
 * FDisplay holds plain pointers to those shown, in display order. A load clears both, fills FFull
 * and then FDisplay, and sets FKind, which decides how RowTexts builds a row. Row numbers refer to
 * FDisplay throughout, so sorting or refilling it changes what a number means. Sort rearranges
 * only FDisplay, and both searches compare with the caption as displayed.
 */
#include "querytab/sqlbuilder/SBObjectList.h"

#include <algorithm>

namespace {

QString quoted(const std::function<QString(const QString &, TIdentifierKind)> &AQuote, const QString &AName,
               TIdentifierKind AKind)
{
    return AQuote ? AQuote(AName, AKind) : AName;
}

QString aliasOf(const TSBNaming &ANaming, const TSchemaObject &AObject)
{
    return ANaming.AliasOf ? ANaming.AliasOf(AObject) : QString();
}

int compareNoCase(const QString &A, const QString &B)
{
    return A.compare(B, Qt::CaseInsensitive);
}

} // namespace

// This destroys the objects, so pointers obtained from At are invalid after it, and after each
// load, since loads begin here.
void TSBObjectList::Clear()
{
    FDisplay.clear();
    FFull.clear();
    FColumns.clear();
    FKind = zolNone;
}

void TSBObjectList::LoadTables(const TZResultTable &ATable, TOzMetaType AKind, const TSBNaming &ANaming)
{
    Clear();
    FKind = AKind;
    FFull.reserve(ATable.rowCount());
    for (int r = 0; r < ATable.rowCount(); ++r) {
        const QString type = ATable.text(r, QStringLiteral("TABLE_TYPE"));
        // Sequences listed among the tables are left out, whatever the case of their type.
        if (type.toUpper() == QLatin1String("SEQUENCE"))
            continue;
        auto object = std::make_unique<TSchemaObject>();
        object->Catalog = ATable.text(r, QStringLiteral("TABLE_CAT"));
        object->Schema = ATable.text(r, QStringLiteral("TABLE_SCHEM"));
        // The raw name serves sorting and captions, which quote it themselves; ObjName holds the
        // form QuoteUnchanged gives.
        object->ObjNameRaw = ATable.text(r, QStringLiteral("TABLE_NAME"));
        object->ObjName = quoted(ANaming.QuoteUnchanged, object->ObjNameRaw, ikTable);
        object->ObjType = type == QLatin1String("BASE TABLE") ? QStringLiteral("TABLE") : type;
        object->Comment = ATable.text(r, QStringLiteral("REMARKS"));
        FFull.push_back(std::move(object));
    }
    // FillDisplay fills rows only for tables, system tables and procedures; with another AKind the
    // objects stay loaded but no row is shown.
    FillDisplay(AKind, ANaming.Firebird);
}

void TSBObjectList::LoadProcedures(const TZResultTable &ATable, const TSBNaming &ANaming)
{
    Clear();
    FKind = zolSProcs;
    FFull.reserve(ATable.rowCount());
    for (int r = 0; r < ATable.rowCount(); ++r) {
        auto object = std::make_unique<TSchemaObject>();
        object->Catalog = ATable.text(r, QStringLiteral("PROCEDURE_CAT"));
        object->Schema = ATable.text(r, QStringLiteral("PROCEDURE_SCHEM"));
        object->ObjNameRaw = ATable.text(r, QStringLiteral("PROCEDURE_NAME"));
        object->ObjName = quoted(ANaming.QuoteUnchanged, object->ObjNameRaw, ikProcedure);
        // A missing type is read as -1, which ProcedureTypeText turns into "Unknown".
        object->ObjType = ProcedureTypeText(ATable.intValue(r, QStringLiteral("PROCEDURE_TYPE"), -1));
        object->Comment = ATable.text(r, QStringLiteral("REMARKS"));
        FFull.push_back(std::move(object));
    }
    FillDisplay(zolSProcs, ANaming.Firebird);
}

void TSBObjectList::LoadResultSet(const TZResultTable &ATable, TOzMetaType AKind)
{
    Clear();
    FKind = AKind;
    for (int c = 0; c < ATable.columnCount(); ++c)
        FColumns.append(ColumnTitle(ATable.columnName(c)));
    FFull.reserve(ATable.rowCount());
    for (int r = 0; r < ATable.rowCount(); ++r) {
        auto object = std::make_unique<TSchemaObject>();
        if (ATable.columnCount() > 0)
            object->ObjNameRaw = ATable.value(r, 0).toString();
        // Catalog simply carries the second column here, whatever its title; RowTexts shows it for
        // zolSchemas.
        if (ATable.columnCount() > 1)
            object->Catalog = ATable.value(r, 1).toString();
        FFull.push_back(std::move(object));
    }
    // Sorting comes first because FDisplay copies the order of FFull. FillDisplay cannot be used
    // here, as it shows nothing for kinds other than its three.
    sortFullByName();
    for (const auto &object : FFull)
        FDisplay.push_back(object.get());
}

void TSBObjectList::LoadDatabaseDetails(const TZDatabaseInfo &AInfo, const QString &AProtocol,
                                        const QString &AClientVersion, const QString &AServerVersion)
{
    Clear();
    FKind = zolDatabaseInfo;
    FColumns = {QStringLiteral("Property"), QStringLiteral("Value")};
    // Each entry keeps the property in ObjNameRaw and its value in ObjName, the pair RowTexts
    // returns. The rows stay in the order of the calls below.
    auto add = [this](const QString &AName, const QString &AValue) {
        auto object = std::make_unique<TSchemaObject>();
        object->ObjNameRaw = AName;
        object->ObjName = AValue;
        // The pointer must be taken before the move, which leaves object empty.
        FDisplay.push_back(object.get());
        FFull.push_back(std::move(object));
    };
    const bool unknownProduct =
        AInfo.productName.isEmpty() || AInfo.productName.compare(QLatin1String("unknown"), Qt::CaseInsensitive) == 0;
    add(QStringLiteral("DbProduct"), unknownProduct ? AProtocol : AInfo.productName);
    add(QStringLiteral("DbVersion"), AInfo.productVersion);
    // The version the server reports gets its own row only when it differs from the product
    // version, ignoring case.
    if (AInfo.serverVersion.compare(AInfo.productVersion, Qt::CaseInsensitive) != 0)
        add(QStringLiteral("ServerVersion"), AInfo.serverVersion);
    add(QStringLiteral("Client Version"), AClientVersion);
    add(QStringLiteral("Server Version"), AServerVersion);
    add(QStringLiteral("Identifier Case"),
        AInfo.supportsMixedCaseIdentifiers ? QStringLiteral("Sensitive") : QStringLiteral("Insensitive"));
    if (AInfo.storesUpperCaseIdentifiers)
        add(QStringLiteral("Schema Info Case"), QStringLiteral("Upper"));
    if (AInfo.storesLowerCaseIdentifiers)
        add(QStringLiteral("Schema Info Case"), QStringLiteral("Lower"));
    if (AInfo.storesMixedCaseIdentifiers)
        add(QStringLiteral("Schema Info Case"), QStringLiteral("Mixed"));
}

// Works from the objects already loaded, so it can switch between tables and system tables without
// another load. It starts again from name order, which drops an order set by Sort. A kind it does
// not handle empties the display and leaves FKind as it was.
void TSBObjectList::FillDisplay(TOzMetaType AKind, bool AFirebird)
{
    FDisplay.clear();
    if (AKind != zolTables && AKind != zolSysTables && AKind != zolSProcs)
        return;
    FKind = AKind;
    sortFullByName();
    FColumns = {QStringLiteral("Name"), QStringLiteral("Type"),
                AKind == zolSProcs ? QStringLiteral("Note") : QStringLiteral("Alias")};
    for (const auto &object : FFull) {
        // The type test is case-sensitive: Firebird reports "SYSTEM TABLE".
        const bool system = object->ObjType.contains(QLatin1String("SYSTEM"));
        // On Firebird a "SYSTEM TABLE" appears only under zolSysTables; on other engines it is
        // listed under zolTables as well.
        if (AKind == zolTables && AFirebird && system)
            continue;
        if (AKind == zolSysTables && !system)
            continue;
        FDisplay.push_back(object.get());
    }
}

// Out-of-range rows give null, so the -1 that RowOf and the searches return may be passed in.
const TSchemaObject *TSBObjectList::At(int ARow) const
{
    return ARow >= 0 && ARow < Count() ? FDisplay[size_t(ARow)] : nullptr;
}

// Compares addresses, so an object that is loaded but filtered out of the display gives -1.
int TSBObjectList::RowOf(const TSchemaObject *AObject) const
{
    const auto it = std::find(FDisplay.begin(), FDisplay.end(), AObject);
    return it == FDisplay.end() ? -1 : int(it - FDisplay.begin());
}

QStringList TSBObjectList::RowTexts(int ARow, const TSBNaming &ANaming, bool AUseSchema) const
{
    const TSchemaObject *object = At(ARow);
    if (!object)
        return {};
    switch (FKind) {
    case zolTables:
    case zolSysTables:
    case zolSProcs: {
        QString caption = quoted(ANaming.Quote, object->ObjNameRaw, ikTable);
        if (AUseSchema) {
            // Engines without schemas (SQLite) give none: ".name" would not parse.
            const QString schema = ANaming.MySQL ? object->Catalog : object->Schema;
            if (!schema.isEmpty())
                caption = quoted(ANaming.Quote, schema, ikOther) + QLatin1Char('.') + caption;
        }
        QStringList texts{caption, object->ObjType.toLower()};
        // Procedures get two texts although FillDisplay sets three titles, so their Note column
        // has no text from here.
        if (FKind != zolSProcs)
            texts.append(aliasOf(ANaming, *object));
        return texts;
    }
    case zolDatabaseInfo:
        return {object->ObjNameRaw, object->ObjName};
    case zolSchemas:
        return {object->ObjNameRaw, object->Catalog};
    default:
        return {object->ObjNameRaw};
    }
}

QString TSBObjectList::Caption(int ARow, const TSBNaming &ANaming, bool AUseSchema) const
{
    const QStringList texts = RowTexts(ARow, ANaming, AUseSchema);
    return texts.isEmpty() ? QString() : texts.first();
}

void TSBObjectList::Sort(int AColumn, bool AAscending, const TSBNaming &ANaming)
{
    auto key = [&](const TSchemaObject *AObject) {
        if (AColumn == 1)
            return AObject->ObjType;
        if (AColumn == 2) {
            const QString alias = aliasOf(ANaming, *AObject);
            // The tilde sorts after ASCII letters and digits, so objects without an alias come
            // after such aliases when ascending and before them when descending.
            return alias.isEmpty() ? QStringLiteral("~~~") : alias;
        }
        // Column 0 sorts by the raw name, so neither quotes nor a schema prefix in the caption
        // affect the order.
        return AObject->ObjNameRaw;
    };
    std::stable_sort(FDisplay.begin(), FDisplay.end(), [&](const TSchemaObject *A, const TSchemaObject *B) {
        const int c = compareNoCase(key(A), key(B));
        return AAscending ? c < 0 : c > 0;
    });
}

int TSBObjectList::Search(const QString &AText, int ASelected, const TSBNaming &ANaming, bool AUseSchema) const
{
    if (AText.isEmpty())
        return -1;
    auto hit = [&](int ARow) { return Caption(ARow, ANaming, AUseSchema).contains(AText, Qt::CaseInsensitive); };
    // Starting below the selected row lets a repeated search move on to the next hit. With -1 as
    // the selection this pass covers the whole list.
    for (int row = ASelected + 1; row < Count(); ++row)
        if (hit(row))
            return row;
    // The wrapped pass ends with the selected row itself. The test against Count() guards against
    // a selection beyond the end of the list.
    if (ASelected > 0)
        for (int row = 0; row <= ASelected && row < Count(); ++row)
            if (hit(row))
                return row;
    return -1;
}

int TSBObjectList::IncrementalSearch(const QString &AText, int AStart, bool AWrap, const TSBNaming &ANaming,
                                     bool AUseSchema) const
{
    // The start row itself is tested, so a longer prefix can stay on the row already found. With 5
    // rows and a start of 3 the order is 3, 4 and, when wrapping, 0, 1, 2.
    const int start = std::clamp(AStart, 0, Count());
    // The match begins at the front of the caption, so with schemas shown "emp" does not find
    // "hr.emp".
    auto hit = [&](int ARow) { return Caption(ARow, ANaming, AUseSchema).startsWith(AText, Qt::CaseInsensitive); };
    for (int row = start; row < Count(); ++row)
        if (hit(row))
            return row;
    if (AWrap)
        for (int row = 0; row < start; ++row)
            if (hit(row))
                return row;
    return -1;
}

QString TSBObjectList::ColumnTitle(const QString &ALabel)
{
    if (ALabel == QLatin1String("TABLE_CATALOG") || ALabel == QLatin1String("TABLE_CAT"))
        return QStringLiteral("Catalog");
    if (ALabel == QLatin1String("TABLE_SCHEM"))
        return QStringLiteral("Schema");
    return ALabel;
}

QString TSBObjectList::ProcedureTypeText(int AType)
{
    switch (AType) {
    case 0:
    case 1:
        return QStringLiteral("Procedure");
    case 2:
        return QStringLiteral("Function");
    default:
        return QStringLiteral("Unknown");
    }
}

// Only the owning pointers move, not the objects, so pointers in FDisplay stay valid but keep
// their old order until it is refilled.
void TSBObjectList::sortFullByName()
{
    std::stable_sort(FFull.begin(), FFull.end(), [](const auto &A, const auto &B) {
        return compareNoCase(A->ObjNameRaw, B->ObjNameRaw) < 0;
    });
}
