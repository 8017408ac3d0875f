#include "core/settings/SQLiteStaticStorage.h"

#include "core/settings/KeyPath.h"
#include "core/text/TextUtils.h"
#include "platform/PrivatePaths.h"

#include <QDir>
#include <QFileInfo>
#include <QtDebug>

namespace {

// Long enough for the other program's whole settings save.
constexpr int kBusyTimeoutMs = 5000;

// What COLLATE NOCASE and LIKE compare: ASCII letters folded, nothing else.
bool asciiEqualIgnoringCase(QStringView a, QStringView b)
{
    return a.size() == b.size() && SubStrAtPosIgnoreCase(a, b, 1);
}

} // namespace

TSQLiteStorage::TSQLiteStorage(const QString &dir, const QString &baseFileName, TMissingFolder missingFolder)
{
    FFileName = QDir(dir).filePath(baseFileName + QStringLiteral(".db"));
    QString error;
    if (!QFileInfo(dir).isDir() && !PrivatePaths::makePath(dir, &error)) {
        if (missingFolder == TMissingFolder::Raise)
            throw Exception(error);
        noFile(error);
        return;
    }
    open();
}

void TSQLiteStorage::noFile(const QString &error)
{
    FDB.close();
    FOpenError = error;
    qWarning().noquote() << "Settings file" << FFileName << "cannot be opened; settings are not kept:"
                         << FOpenError;
}

void TSQLiteStorage::open()
{
    try {
        QString error;
        if (!PrivatePaths::ensureFile(FFileName, &error))
            throw Exception(error);
        FDB.open(FFileName, SqliteDb::Access::ReadWrite, kBusyTimeoutMs);
        FDB.exec("PRAGMA cache_size=10000");
        FDB.exec("PRAGMA page_size=4096");
        // The first read proves the file is a database (not a folder or some
        // other file); until then nothing has been written to it.
        bool haveSchema = false;
        {
            SqliteQuery probe(FDB, "SELECT count(*) FROM sqlite_master WHERE name IN ('OlRegistry', 'OlRegView')");
            haveSchema = probe.next() && probe.integer(0) == 2;
        }
        // One write costs no disk flush of its own (the log is flushed at
        // checkpoints), which keeps a whole options save fast; readers never
        // wait for the writer. Only tuning: a file that refuses still works.
        try {
            FDB.exec("PRAGMA journal_mode=WAL");
            FDB.exec("PRAGMA synchronous=NORMAL");
        } catch (const SqliteError &) {
        }
        if (haveSchema) {
            // Still read, but no setting of this session can be kept: said
            // at start-up as an unopened file is.
            if (FDB.isReadOnly())
                FOpenError = QStringLiteral("it can be read but not written");
            return;
        }
    } catch (const Exception &e) {
        noFile(e.message());
        return;
    }
    SqliteTransaction tx(FDB, SqliteTransaction::Kind::Immediate);
    FDB.exec("CREATE TABLE IF NOT EXISTS OlRegistry (  OlKey TEXT COLLATE NOCASE,  OlName TEXT COLLATE NOCASE,"
             "  OlValue TEXT,  PRIMARY KEY (OlKey, OlName))");
    FDB.exec("CREATE VIEW IF NOT EXISTS OlRegView as   SELECT * FROM OlRegistry ORDER BY 1, 2");
    tx.commit();
}

bool TSQLiteStorage::KeyExists(const QString &key)
{
    if (!FDB.isOpen())
        return false;
    SqliteQuery q(FDB, "SELECT 1 FROM OlRegistry WHERE OlKey=? LIMIT 1");
    q.bind(1, key);
    return q.next();
}

bool TSQLiteStorage::ValueExists(const QString &key, const QString &name)
{
    if (!FDB.isOpen())
        return false;
    SqliteQuery q(FDB, "SELECT 1 FROM OlRegistry WHERE OlKey=? AND OlName=? LIMIT 1");
    q.bind(1, key).bind(2, name);
    return q.next();
}

void TSQLiteStorage::GetValueNames(const QString &key, QStringList &names)
{
    names.clear();
    if (!FDB.isOpen())
        return;
    SqliteQuery q(FDB, "SELECT OlName FROM OlRegistry WHERE OlKey=? ORDER BY OlName");
    q.bind(1, key);
    while (q.next())
        names.append(q.text(0));
}

QString TSQLiteStorage::ReadString(const QString &key, const QString &name, const QString &defaultValue)
{
    if (!FDB.isOpen())
        return defaultValue;
    SqliteQuery q(FDB, "SELECT OlValue FROM OlRegistry WHERE OlKey=? AND OlName=?");
    q.bind(1, key).bind(2, name);
    return q.next() ? q.text(0) : defaultValue;
}

void TSQLiteStorage::WriteString(const QString &key, const QString &name, const QString &value)
{
    if (!FDB.isOpen())
        return;
    SqliteQuery q(FDB, "INSERT OR REPLACE INTO OlRegistry (OlKey, OlName, OlValue) VALUES (?,?,?)");
    q.bind(1, key).bind(2, name).bind(3, value).run();
}

QString TSQLiteStorage::ReadStringHKLM(const QString &, const QString &, const QString &defaultValue)
{
    return defaultValue;
}

void TSQLiteStorage::DeleteKey(const QString &key)
{
    if (!FDB.isOpen())
        return;
    SqliteQuery q(FDB, "DELETE FROM OlRegistry WHERE OlKey=?;");
    q.bind(1, key).run();
}

void TSQLiteStorage::DeleteValue(const QString &key, const QString &name)
{
    if (!FDB.isOpen())
        return;
    SqliteQuery q(FDB, "DELETE FROM OlRegistry WHERE OlKey=? AND OlName=?;");
    q.bind(1, key).bind(2, name).run();
}

void TSQLiteStorage::GetKeyData(const QString &key, QStringList &lines, bool append)
{
    const TKeyDumpRequest request = ParseKeyDumpRequest(key);
    CheckAbsoluteKeyPath(request.Key);
    if (!append)
        lines.clear();
    if (!FDB.isOpen())
        return;
    SqliteQuery q(FDB, "SELECT OlKey, OlName, OlValue FROM OlRegistry WHERE OlKey like ? order by 1, 2");
    q.bind(1, request.Recursive ? request.Key + u'%' : request.Key);
    // LIKE alone would let "_" and "%" in a key match other characters, and
    // "<key>%" would take sibling keys that merely begin with the key's text
    // ("...\Skarvel2X"): keep the key itself and the keys below it only.
    const QString below = request.Key.endsWith(u'\\') ? request.Key : request.Key + u'\\';
    while (q.next()) {
        const QString rowKey = q.text(0);
        const bool wanted = asciiEqualIgnoringCase(rowKey, request.Key)
                            || (request.Recursive && rowKey.size() > below.size()
                                && asciiEqualIgnoringCase(QStringView(rowKey).left(below.size()), below));
        if (wanted)
            lines.append(StorageDumpLine(rowKey, q.text(1), q.text(2)));
    }
}
