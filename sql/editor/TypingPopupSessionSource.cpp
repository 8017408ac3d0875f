/*
 * Answers the completion popup's questions about the session by forwarding them to the connection
 * manager, the alias manager and the options; it caches nothing itself. A word from the editor or
 * the popup goes through StoredName, and a catalog and schema pair through place, before a list
 * call hands it to the metadata layer. Metadata results arrive as tables, from which one column is
 * read as a string list. The state and option getters tolerate a missing manager, but the schema
 * and table checks and the list calls do not, so Connected must have returned true before them.
 */
#include "sql/editor/TypingPopupSessionSource.h"

#include "core/options/AppOptionHandler.h"
#include "db/AliasManager.h"
#include "db/IdentifierRules.h"
#include "db/SchemaLists.h"
#include "db/ZConnMngr.h"
#include "db/ZDBStruct.h"
#include "db/access/ZConnection.h"

namespace {

// The metadata layer takes LIKE patterns for schemas; a name must match only
// itself ("_" and "%" would match other schemas).
QString likeLiteral(const QString &AName)
{
    // The backslash is escaped along with the two wildcards, since it would otherwise escape the
    // character after it. HR_APP becomes HR\_APP.
    QString pattern;
    pattern.reserve(AName.size());
    for (QChar c : AName) {
        if (c == u'\\' || c == u'_' || c == u'%')
            pattern += QLatin1Char('\\');
        pattern += c;
    }
    return pattern;
}

QStringList columnTexts(const TZResultTablePtr &ATable, const QString &AColumn)
{
    QStringList texts;
    // A result without the column gives the same empty list as a result without rows, so the
    // caller sees no names rather than an error.
    const int column = ATable->findColumn(AColumn);
    if (column < 0)
        return texts;
    texts.reserve(ATable->rowCount());
    for (int r = 0; r < ATable->rowCount(); ++r)
        texts.append(ATable->value(r, column).toString());
    return texts;
}

} // namespace

TSessionPopupSource::TSessionPopupSource(TZConnManager *AConnManager, TBaseOptionHandler *AOptions)
    : FConnManager(AConnManager), FOptions(AOptions)
{
}

TZConnManager *TSessionPopupSource::conn() const
{
    return FConnManager ? FConnManager : GetConnManager();
}

TBaseOptionHandler *TSessionPopupSource::options() const
{
    return FOptions ? FOptions : GetAppOptionHandler();
}

bool TSessionPopupSource::Connected() const
{
    TZConnManager *c = conn();
    return c && c->Connected();
}

int TSessionPopupSource::LoginCounter() const
{
    TZConnManager *c = conn();
    return c ? c->LoginCounter() : 0;
}

QString TSessionPopupSource::SessionCatalog() const
{
    TZConnManager *c = conn();
    return c ? c->Catalog() : QString();
}

bool TSessionPopupSource::catalogsAreSchemas() const
{
    TZConnManager *c = conn();
    return c && c->GetOurProtocol().compare(QLatin1String("MySQL"), Qt::CaseInsensitive) == 0;
}

std::pair<QString, QString> TSessionPopupSource::place(const QString &ACatalog, const QString &ASchema) const
{
    // On MySQL the database travels in the catalog half and the schema half stays empty. A given
    // schema wins over the catalog: catalog shop with schema crm gives crm, and without a schema
    // it gives shop. On other servers each name keeps its own half.
    const TIdentifierRules &rules = conn()->IdentifierRules();
    if (catalogsAreSchemas())
        return {StoredName(ASchema.isEmpty() ? ACatalog : ASchema, rules), QString()};
    return {StoredName(ACatalog, rules), StoredName(ASchema, rules)};
}

QString TSessionPopupSource::SessionSchema() const
{
    TZConnManager *c = conn();
    if (!c)
        return QString();
    return catalogsAreSchemas() ? c->Catalog() : c->Schema();
}

QString TSessionPopupSource::ObjectFromAlias(const QString &AAlias) const
{
    TAliasMngr *aliases = GetAliasManager();
    return aliases ? aliases->GetObjectFromAlias(AAlias) : QString();
}

void TSessionPopupSource::AddTempAlias(const QString &AAlias, const QString &AObject)
{
    if (TAliasMngr *aliases = GetAliasManager())
        aliases->AddTempAlias(AAlias, AObject);
}

// The caches hold the names as the server gives them: a quoted word is
// also looked up by the name inside its quotes.
bool TSessionPopupSource::IsSchema(const QString &AWord)
{
    TZConnManager *c = conn();
    const QString stored = StoredName(AWord, c->IdentifierRules());
    if (catalogsAreSchemas()) {
        const QStringList databases = c->GetSchemaList();
        return databases.contains(AWord, Qt::CaseInsensitive) || databases.contains(stored, Qt::CaseInsensitive);
    }
    // The second lookup runs only when StoredName changed the word, so a word already in stored
    // form is not looked up twice.
    return c->IsIdentASchema(AWord) || (stored != AWord && c->IsIdentASchema(stored));
}

bool TSessionPopupSource::IsTable(const QString &AWord)
{
    TZConnManager *c = conn();
    const QString stored = StoredName(AWord, c->IdentifierRules());
    return c->IsIdentATable(AWord) || (stored != AWord && c->IsIdentATable(stored));
}

QString TSessionPopupSource::QuoteName(const QString &AName, TIdentifierKind) const
{
    TZConnManager *c = conn();
    // The identifier kind has no influence here. Without a connection manager the name comes back
    // unchanged.
    return c ? c->QuoteStoredName(AName, c->CaseChange()) : AName;
}

QStringList TSessionPopupSource::CatalogNames()
{
    return conn()->ZConn().catalogNames();
}

QStringList TSessionPopupSource::SchemaNames()
{
    return conn()->GetSchemaList();
}

std::unique_ptr<TZTableDictionary> TSessionPopupSource::TableDictionary(const QString &ACatalog,
                                                                       const QString &ASchema)
{
    const auto [catalog, schema] = place(ACatalog, ASchema);
    return conn()->GetZTableDictionary(catalog, schema);
}

bool TSessionPopupSource::ResolveSynonym(TDBTableInfo &ATableInfo)
{
    return conn()->ResolveSynonym(ATableInfo);
}

QStringList TSessionPopupSource::ColumnNames(const QString &ACatalog, const QString &ASchema, const QString &ATable)
{
    TZConnManager *c = conn();
    const auto [catalog, schema] = place(ACatalog, ASchema);
    // The table name is converted here because place covers only the catalog and the schema.
    return columnTexts(c->ZConn().metadata().getColumns(catalog, schema, StoredName(ATable, c->IdentifierRules())),
                       QStringLiteral("COLUMN_NAME"));
}

QStringList TSessionPopupSource::ProcedureNames(const QString &ACatalog, const QString &ASchema)
{
    TZConnManager *c = conn();
    // The pair is a modifiable copy because Oracle requests drop the catalog and are narrowed by
    // schema alone.
    auto [catalog, schema] = place(ACatalog, ASchema);
    if (c->GetOurProtocol().toUpper() == QLatin1String("ORACLE"))
        catalog.clear();
    // Escaping follows the conversion in place, so StoredName still sees the name as it was
    // written. On MySQL the schema is empty and stays so.
    return columnTexts(c->ZConn().metadata().getProcedures(catalog, likeLiteral(schema), QString()),
                       QStringLiteral("PROCEDURE_NAME"));
}

bool TSessionPopupSource::KeywordsUpperCase() const
{
    // A missing option handler or any value other than Uppercase, compared without regard to case,
    // means lower case.
    TBaseOptionHandler *o = options();
    return o && o->GetOption(QStringLiteral("KeywordCasePastes")).compare(QLatin1String("Uppercase"),
                                                                         Qt::CaseInsensitive) == 0;
}

QString TSessionPopupSource::StoredName(const QString &AWritten, const TIdentifierRules &ARules)
{
    // A quoted name returns before the case rules below, so its case survives. The length check
    // keeps a lone delimiter from giving a negative length to mid. Taking the last character of
    // QuoteDelim serves one-character and two-character delimiters alike: with square brackets,
    // [a]]b] becomes a]b.
    if (ARules.IsQuotedIdentifier(AWritten) && AWritten.size() >= 2) {
        const QString closing = ARules.QuoteDelim.right(1);
        QString inner = AWritten.mid(1, AWritten.size() - 2);
        inner.replace(closing + closing, closing);
        return inner;
    }
    if (ARules.StoresUpper)
        return AWritten.toUpper();
    if (ARules.StoresLower)
        return AWritten.toLower();
    return AWritten;
}
