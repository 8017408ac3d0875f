// The connection manager's knowledge of names on the session's server:
// identifier quoting and case, schema and table lists, the table dictionary
// of completion, and the database field of a profile.
#include "db/ZConnMngr.h"

#include "core/dialogs/Dialogs.h"
#include "core/dialogs/FileDialogManager.h"
#include "core/text/SplitUtils.h"
#include "db/ConnManagerUI.h"
#include "db/OdbcPrompt.h"
#include "db/access/ZConnection.h"
#include "db/access/ZDatabaseMetadata.h"
#include "db/access/ZReadOnlyQuery.h"

#include <algorithm>

namespace {

bool ContainsIgnoringCase(const TSchemaObjectList &AList, const QString &AName)
{
    return std::any_of(AList.cbegin(), AList.cend(), [&](const TSchemaListEntry &e) {
        return e.Name.compare(AName, Qt::CaseInsensitive) == 0;
    });
}

// LIKE wildcards and the escape character, made literal.
QString EscapeLikePattern(const QString &AText)
{
    QString escaped;
    escaped.reserve(AText.size());
    for (QChar c : AText) {
        if (c == u'\\' || c == u'%' || c == u'_')
            escaped.append(u'\\');
        escaped.append(c);
    }
    return escaped;
}

} // namespace

// ---------------------------------------------------------------------------
// Identifiers

TCaseChange TZConnManager::CaseChange() const
{
    if (FIdentRules.CaseSensitive)
        return ccUnchanged;
    bool exists = false;
    const QString value = OptionValue(QStringLiteral("TableCasePastes"), QString(), exists);
    if (value == u"Uppercase")
        return ccUpper;
    if (value == u"Lowercase")
        return ccLower;
    return ccUnchanged;
}

QString TZConnManager::ChangeCase(const QString &AInput, TCaseChange ACaseChange)
{
    return ApplyCaseChange(ACaseChange, AInput);
}

QString TZConnManager::IdentQuote(const QString &AInput, TIdentifierKind AInputType, TCaseChange ACaseChange) const
{
    Q_UNUSED(AInputType);
    if (!Connected())
        return AInput;
    return FIdentRules.IdentQuote(AInput, ACaseChange);
}

QString TZConnManager::QuoteStoredName(const QString &AName, TCaseChange ACaseChange) const
{
    if (!Connected())
        return AName;
    return FIdentRules.QuoteStoredName(AName, ACaseChange);
}

void TZConnManager::ParseIdentName(const QString &AInput, QString &Schema, QString &Table)
{
    ::ParseIdentName(AInput, Schema, Table);
}

void TZConnManager::ParseTableName(const QString &AInput, QString &Schema, QString &Table)
{
    ::ParseIdentName(AInput, Schema, Table);
}

bool TZConnManager::IsIdentATable(const QString &AInput)
{
    if (FTableList.isEmpty())
        LoadTableCache();
    return ContainsIgnoringCase(FTableList, AInput);
}

bool TZConnManager::IsIdentASchema(const QString &AInput)
{
    if (FSchemaList.isEmpty()) {
        const TZResultTablePtr schemas = ZConn().metadata().getSchemas();
        const int column = schemas->findColumn(QStringLiteral("TABLE_SCHEM"));
        for (int r = 0; r < schemas->rowCount(); ++r)
            AddToSchemaCache(schemas->value(r, column).toString());
    }
    return std::any_of(FSchemaList.cbegin(), FSchemaList.cend(),
                       [&](const QString &s) { return s.compare(AInput, Qt::CaseInsensitive) == 0; });
}

// ---------------------------------------------------------------------------
// Schema and table lists

void TZConnManager::AddToSchemaCache(const QString &AName)
{
    const auto less = [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; };
    const auto at = std::lower_bound(FSchemaList.begin(), FSchemaList.end(), AName, less);
    if (at != FSchemaList.end() && at->compare(AName, Qt::CaseInsensitive) == 0)
        return;
    FSchemaList.insert(at, AName);
}

QString TZConnManager::EscapedSchemaPattern(const QString &ASchema) const
{
    // The layer takes a LIKE pattern; the current schema is a name, and a
    // "_" in it must not match other schemas.
    return EscapeLikePattern(ASchema);
}

QStringList TZConnManager::GetSchemaList()
{
    if (FSchemaList.isEmpty()) {
        if (GetOurProtocol().compare(QLatin1String("MySQL"), Qt::CaseInsensitive) == 0) {
            for (const QString &name : ZConn().catalogNames())
                AddToSchemaCache(name);
        } else {
            const TZResultTablePtr schemas = ZConn().metadata().getSchemas();
            const int column = schemas->findColumn(QStringLiteral("TABLE_SCHEM"));
            for (int r = 0; r < schemas->rowCount(); ++r)
                AddToSchemaCache(schemas->value(r, column).toString());
        }
    }
    return FSchemaList;
}

void TZConnManager::LoadTableCache()
{
    QString schema = Schema();
    QStringList types{QStringLiteral("TABLE"), QStringLiteral("VIEW")};
    if (ZConn().isProtocol(QStringLiteral("OLEDB"))) {
        types.clear();
        if (schema.isEmpty())
            schema = QStringLiteral("dbo");
    }
    const TZResultTablePtr tables =
        ZConn().metadata().getTables(Catalog(), EscapedSchemaPattern(schema), QString(), types);
    StampPing();
    FTableList.clear();
    for (int r = 0; r < tables->rowCount(); ++r) {
        const QString type = tables->text(r, QStringLiteral("TABLE_TYPE"));
        const QString upper = type.toUpper();
        if (upper != u"TABLE" && upper != u"VIEW" && upper != u"SYNONYM")
            continue;
        auto object = std::make_shared<TSchemaObject>();
        object->Catalog = tables->text(r, QStringLiteral("TABLE_CAT"));
        object->Schema = tables->text(r, QStringLiteral("TABLE_SCHEM"));
        object->ObjNameRaw = tables->text(r, QStringLiteral("TABLE_NAME"));
        object->ObjName = object->ObjNameRaw;
        object->ObjType = type;
        object->Comment = tables->text(r, QStringLiteral("REMARKS"));
        FTableList.append({object->ObjName, std::move(object)});
    }
}

TSchemaObjectList TZConnManager::GetTableList(const QString &ASchemaPattern, const QString &ATablePattern,
                                              TCaseChange ACaseChange)
{
    TSchemaObjectList list;
    if (!ASchemaPattern.isEmpty() || !ATablePattern.isEmpty()) {
        const QString schema = ASchemaPattern.isEmpty() ? EscapedSchemaPattern(Schema()) : ASchemaPattern;
        for (const QString &name : ZConn().tableNames(schema, ATablePattern))
            list.append({name, nullptr});
    } else {
        if (FTableList.isEmpty())
            LoadTableCache();
        list = FTableList;
    }
    for (TSchemaListEntry &entry : list)
        entry.Name = IdentQuote(entry.Name, ikTable, ACaseChange);
    return list;
}

QStringList TZConnManager::GetTableListWithSchema(const QString &ASchemaPattern, const QString &ATablePattern,
                                                  TCaseChange ACaseChange)
{
    std::lock_guard guard(FQueryManager->ZCrit());
    const QString schema = ASchemaPattern.isEmpty() ? Schema() : ASchemaPattern;
    QStringList names;
    if (!ASchemaPattern.isEmpty() || !ATablePattern.isEmpty()) {
        // A pattern's answer is a subset: kept apart, so that the cache still
        // lists every table of the schema.
        const QString pattern = ASchemaPattern.isEmpty() ? EscapedSchemaPattern(Schema()) : ASchemaPattern;
        names = ZConn().tableNames(pattern, ATablePattern);
    } else {
        if (FTableList.isEmpty())
            LoadTableCache();
        for (const TSchemaListEntry &entry : std::as_const(FTableList))
            names.append(entry.Name);
    }
    // The current schema is written as SQL names it, as the table is.
    const QString owner = ASchemaPattern.isEmpty() ? QuoteStoredName(schema, ACaseChange) : schema;
    for (QString &name : names)
        name = JoinNonEmptyStrings(QStringLiteral("."), {owner, IdentQuote(name, ikTable, ACaseChange)}, false,
                                   false);
    return names;
}

std::unique_ptr<TZTableDictionary> TZConnManager::GetZTableDictionary(const QString &ACatalog, const QString &ASchema,
                                                                      TTableListOptions AOptions)
{
    std::lock_guard guard(FQueryManager->ZCrit());
    const TZResultTablePtr tables = ZConn().metadata().getTables(ACatalog, ASchema, QString());
    std::vector<std::pair<QString, std::unique_ptr<TDBTableInfo>>> entries;
    entries.reserve(size_t(tables->rowCount()));
    for (int r = 0; r < tables->rowCount(); ++r) {
        const QString type = tables->text(r, QStringLiteral("TABLE_TYPE"));
        if (type.contains(QLatin1String("SEQUENCE")))
            continue;
        if (type.contains(QLatin1String("SYSTEM")) && !AOptions.testFlag(tloIncludeSys))
            continue;
        const QString schema = tables->text(r, QStringLiteral("TABLE_SCHEM"));
        const QString name = tables->text(r, QStringLiteral("TABLE_NAME"));
        auto info = std::make_unique<TDBTableInfo>(tables->text(r, QStringLiteral("TABLE_CAT")), schema, name);
        info->SetTableType(type);
        info->SetTableComment(tables->text(r, QStringLiteral("REMARKS")));
        const QString key = AOptions.testFlag(tloKeyIncludesSchema)
                                ? JoinNonEmptyStrings(QStringLiteral("."), {schema, name}, false, false)
                                : IdentQuote(name, ikTable, ccUnchanged);
        entries.emplace_back(key, std::move(info));
    }
    return TZTableDictionary::FromEntries(std::move(entries));
}

bool TZConnManager::ResolveSynonym(TDBTableInfo &ATableInfo)
{
    if (ATableInfo.TableType().compare(QLatin1String("SYNONYM"), Qt::CaseInsensitive) != 0)
        return false;
    std::lock_guard guard(FQueryManager->ZCrit());
    try {
        std::unique_ptr<TZReadOnlyQuery> query = GetQueryReadOnly();
        query->setSQL(QStringLiteral(
            "select 0, table_owner, table_name, db_link from all_synonyms where owner = :OBJOWNER and "
            "synonym_name = :OBJNAME union select 1, table_owner, table_name, db_link from all_synonyms where "
            "owner = 'PUBLIC' and synonym_name = :OBJNAME order by 1"));
        query->params().paramByName(QStringLiteral("OBJOWNER")).setValue(ATableInfo.Schema());
        query->params().paramByName(QStringLiteral("OBJNAME")).setValue(ATableInfo.Name());
        query->open();
        if (query->eof())
            return false;
        ATableInfo.SetSynSchema(query->field(1).asString());
        ATableInfo.SetSynTable(query->field(2).asString());
        ATableInfo.SetSynTableType(QString());
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// ---------------------------------------------------------------------------
// The database field

TConnectStringParts TZConnManager::ParseConnectString(const QString &AProtocol, const QString &AConnString)
{
    return ::ParseConnectString(AProtocol, AConnString);
}

QString TZConnManager::BuildConnectString(QObject *AParent, const QString &AProtocol, const QString &AConnString)
{
    const QString protocol = AProtocol.toUpper();
    if (FUI->ControlKeyHeld() || protocol == u"SQLITE" || protocol == u"DUCKDB") {
        TOpenFileDialogManager dialog;
        dialog.UseEncoding = false;
        dialog.FileTypeList = QStringLiteral("All Files (*.*)|*.*");
        dialog.DefaultExtension = QStringLiteral("db");
        return dialog.Execute(AParent) ? dialog.FileName : AConnString;
    }
    if (protocol == u"ODBC") {
        const QString text = ::PromptODBCConnectString(*FUI, AParent, QString());
        if (text.isEmpty())
            return AConnString;
        return RemoveConnectionAttribute(text, QStringLiteral("PWD"));
    }
    if (protocol == u"SQLSERVER" || protocol == u"OLEDB" || protocol == u"ADO") {
        ShowMessageDialog(QStringLiteral("The OLE DB data link dialog is not available on this platform. "
                                         "Type the connection string into the database field instead."),
                          mtInformation, mbOK, mbOK, AParent);
        return AConnString;
    }

    const TConnectStringParts parts = ::ParseConnectString(AProtocol, AConnString);
    QString host = parts.Host;
    QString port = parts.Port == u"0" ? QString() : parts.Port;
    QString database = parts.Database;
    if (!parts.Database.isEmpty() && !parts.Schema.isEmpty())
        database += u';' + parts.Schema;
    if (!FUI->EditServerDetails(AParent, host, port, database))
        return AConnString;
    if (!host.isEmpty()) {
        QString result = QStringLiteral("//") + host;
        bool ok = false;
        const int portNumber = port.trimmed().toInt(&ok);
        if (ok && portNumber != 0)
            result += u':' + QString::number(portNumber);
        if (!database.isEmpty())
            result += u'/' + database;
        return result;
    }
    return database.isEmpty() ? AConnString : database;
}
