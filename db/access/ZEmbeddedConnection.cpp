#include "db/access/ZEmbeddedConnection.h"

#include <QDir>
#include <QFile>

void TZEmbeddedConnection::commit()
{
    execute(QStringLiteral("COMMIT"));
}

void TZEmbeddedConnection::rollback()
{
    execute(QStringLiteral("ROLLBACK"));
}

void TZEmbeddedConnection::ping()
{
    execute(QStringLiteral("SELECT 1"));
}

TZClientEncoding TZEmbeddedConnection::clientEncoding()
{
    return {QStringLiteral("UTF-8"), 1, 65001};
}

QList<QVariantList> TZEmbeddedConnection::rows(const QString &sql, const QVariantList &values)
{
    TZRewrittenSql text;
    text.sql = sql;
    return prepare(text, TZProperties())->fetchAllRows(values);
}

void TZEmbeddedConnection::execute(const QString &sql)
{
    TZRewrittenSql text;
    text.sql = sql;
    const std::unique_ptr<IZDriverStatement> statement = prepare(text, TZProperties());
    for (std::optional<TZDriverResult> result = statement->execute({}); result; result = statement->nextResult()) {
    }
}

TZDatabaseInfo TZEmbeddedConnection::embeddedDatabaseInfo(const QString &productName, const QStringList &reservedWords)
{
    TZDatabaseInfo info;
    info.productName = productName;
    info.setReservedWords(reservedWords);
    info.productVersion = clientVersion();
    info.serverVersion = info.productVersion;
    return info;
}

QString TZEmbeddedConnection::cannotOpenMessage(const QString &database, const QString &reason)
{
    return QStringLiteral("Cannot open database \"%1\": %2").arg(database, reason);
}

QByteArray TZEmbeddedConnection::fileNameOf(const QString &database)
{
    if (database.contains(u':') && database != u":memory:" && QDir::isRelativePath(database))
        return QFile::encodeName(QStringLiteral("./") + database);
    return QFile::encodeName(database);
}
