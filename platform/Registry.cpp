#include "platform/Registry.h"

#include "platform/PrivatePaths.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QtDebug>

namespace {

// A writer of the other program finishes a settings save well within this.
constexpr int kBusyTimeoutMs = 5000;

QString fold(const QString &text)
{
    QString out(text.size(), Qt::Uninitialized);
    QChar *dst = out.data();
    for (qsizetype i = 0, n = text.size(); i < n; ++i)
        dst[i] = text.at(i).toUpper();
    return out;
}

// A value from its type column and the data column after it.
Registry::Value valueAt(const SqliteQuery &q, int typeColumn)
{
    Registry::Value v;
    v.Type = Registry::ValueType(q.integer(typeColumn));
    if (v.Type == Registry::ValueType::DWord)
        v.Number = quint32(q.integer(typeColumn + 1));
    else
        v.Text = q.text(typeColumn + 1);
    return v;
}

QString lastComponent(const QString &path)
{
    return path.mid(path.lastIndexOf(u'\\') + 1);
}

} // namespace

Registry::Registry(Hive hive)
    : FFile(hiveFile(hive))
    , FAccess(hive == Hive::CurrentUser ? Access::ReadWrite : Access::ReadOnly)
    , FUserHive(hive == Hive::CurrentUser)
{
}

Registry::Registry(const QString &file, Access access)
    : FFile(file)
    , FAccess(access)
{
}

QString Registry::hiveFile(Hive hive)
{
    if (hive == Hive::CurrentUser) {
        const QString moved = qEnvironmentVariable("OLVARIN_HKCU");
        if (!moved.isEmpty())
            return moved;
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
               + QStringLiteral("/Olvarin/registry.db");
    }
    const QString moved = qEnvironmentVariable("OLVARIN_HKLM");
    return moved.isEmpty() ? QStringLiteral("/etc/xdg/Olvarin/registry.db") : moved;
}

Registry::Path Registry::parse(const QString &key)
{
    Path path;
    QString rest = key.startsWith(u'\\') ? key.mid(1) : key;
    if (rest.isEmpty()) {
        path.Valid = true;
        return path;
    }
    path.Parts = rest.split(u'\\');
    for (const QString &part : std::as_const(path.Parts)) {
        if (part.isEmpty())
            return path;
    }
    path.Fold = fold(rest);
    path.Valid = true;
    return path;
}

bool Registry::fail(const QString &what, const Exception &e)
{
    const QString text = what + QStringLiteral(": ") + e.message();
    // A damaged file is left as it is for the rest of the session: nothing
    // is written into it, not even by a later open.
    if (const auto *sqlite = dynamic_cast<const SqliteError *>(&e); sqlite && sqlite->damagedFile()) {
        FDb.close();
        if (FDamage.isEmpty())
            FDamage = text;
    }
    return fail(text);
}

bool Registry::fail(const QString &text)
{
    // One line per distinct failure: a broken hive would otherwise repeat it
    // for every setting.
    if (text != FLastError)
        qWarning().noquote() << "Registry" << FFile << "-" << text;
    FLastError = text;
    return false;
}

bool Registry::open()
{
    if (!ensureOpen())
        return false;
    // The file opens, but for reading only: every write would fail, which
    // the caller must hear of now rather than lose each setting in silence.
    if (FAccess == Access::ReadWrite && FDb.isReadOnly())
        return fail(QStringLiteral("it can be read but not written"));
    return true;
}

bool Registry::ensureOpen()
{
    if (FDb.isOpen())
        return true;
    if (!FDamage.isEmpty())
        return fail(FDamage);
    FMissing = false;
    try {
        if (FAccess == Access::ReadOnly) {
            if (!QFileInfo::exists(FFile)) {
                FMissing = true;
                return false;
            }
            FDb.open(FFile, SqliteDb::Access::ReadOnly, kBusyTimeoutMs);
            SqliteQuery q(FDb, "SELECT count(*) FROM sqlite_master WHERE name IN ('RegKeys', 'RegValues')");
            FMissing = !q.next() || q.integer(0) != 2;
            return !FMissing;
        }
        QString error;
        if (!PrivatePaths::makePath(QFileInfo(FFile).absolutePath(), &error)
            || !PrivatePaths::ensureFile(FFile, &error))
            throw Exception(error);
        FDb.open(FFile, SqliteDb::Access::ReadWrite, kBusyTimeoutMs);
        // The first read proves the file is a database; until then nothing is
        // written to it (a damaged file stays as it is).
        bool haveSchema = false;
        {
            SqliteQuery q(FDb, "SELECT count(*) FROM sqlite_master WHERE name IN ('RegKeys', 'RegValues')");
            haveSchema = q.next() && q.integer(0) == 2;
        }
        // The user's hive: readers never wait for the writer, and a commit
        // costs no disk flush (the log is flushed at checkpoints), so a whole
        // options save stays cheap. A crash loses at most the last commits,
        // never the file. A hive filled for other users keeps the rollback
        // journal: the write-ahead log needs a shared-memory file beside the
        // database even to read, which they cannot create in its folder.
        // The pragmas only tune; a hive that refuses them still works.
        try {
            if (FUserHive) {
                FDb.exec("PRAGMA journal_mode=WAL");
                FDb.exec("PRAGMA synchronous=NORMAL");
            } else {
                FDb.exec("PRAGMA journal_mode=DELETE");
            }
        } catch (const SqliteError &) {
        }
        if (!haveSchema) {
            SqliteTransaction tx(FDb, SqliteTransaction::Kind::Immediate);
            FDb.exec("CREATE TABLE IF NOT EXISTS RegKeys ("
                     " Fold TEXT PRIMARY KEY,"
                     " Path TEXT NOT NULL"
                     ") WITHOUT ROWID;"
                     "CREATE TABLE IF NOT EXISTS RegValues ("
                     " KeyFold TEXT NOT NULL,"
                     " NameFold TEXT NOT NULL,"
                     " Name TEXT NOT NULL,"
                     " Type INTEGER NOT NULL,"
                     " Data,"
                     " PRIMARY KEY (KeyFold, NameFold)"
                     ") WITHOUT ROWID;");
            tx.commit();
        }
        return true;
    } catch (const Exception &e) {
        FDb.close();
        return fail(QStringLiteral("cannot open the hive"), e);
    }
}

bool Registry::ensureWritable()
{
    if (FAccess == Access::ReadOnly)
        return fail(QStringLiteral("the hive is read-only"));
    return ensureOpen();
}

bool Registry::existsIn(const Path &path)
{
    if (path.Fold.isEmpty())
        return true;
    SqliteQuery q(FDb, "SELECT 1 FROM RegKeys WHERE Fold = ?1");
    q.bind(1, path.Fold);
    return q.next();
}

QString Registry::displayPath(const QString &foldedPath)
{
    SqliteQuery q(FDb, "SELECT Path FROM RegKeys WHERE Fold = ?1");
    q.bind(1, foldedPath);
    return q.next() ? q.text(0) : QString();
}

void Registry::createIn(const Path &path)
{
    QString foldSoFar;
    QString shownSoFar;
    for (const QString &part : path.Parts) {
        const QString partFold = fold(part);
        foldSoFar = foldSoFar.isEmpty() ? partFold : foldSoFar + u'\\' + partFold;
        const QString existing = displayPath(foldSoFar);
        if (!existing.isEmpty()) {
            shownSoFar = existing;
            continue;
        }
        // A new component keeps the case the caller gave; existing parents keep theirs.
        shownSoFar = shownSoFar.isEmpty() ? part : shownSoFar + u'\\' + part;
        SqliteQuery ins(FDb, "INSERT INTO RegKeys (Fold, Path) VALUES (?1, ?2)");
        ins.bind(1, foldSoFar).bind(2, shownSoFar).run();
    }
}

bool Registry::keyExists(const QString &key)
{
    const Path path = parse(key);
    if (!path.Valid || !ensureOpen())
        return false;
    try {
        return existsIn(path);
    } catch (const Exception &e) {
        return fail(QStringLiteral("cannot look up key \"%1\"").arg(key), e);
    }
}

bool Registry::createKey(const QString &key)
{
    const Path path = parse(key);
    if (!path.Valid || !ensureWritable())
        return false;
    try {
        SqliteTransaction tx(FDb, SqliteTransaction::Kind::Immediate);
        createIn(path);
        tx.commit();
        return true;
    } catch (const Exception &e) {
        return fail(QStringLiteral("cannot create key \"%1\"").arg(key), e);
    }
}

bool Registry::deleteKey(const QString &key)
{
    const Path path = parse(key);
    if (!path.Valid || path.Fold.isEmpty() || !ensureWritable())
        return false;
    try {
        SqliteTransaction tx(FDb, SqliteTransaction::Kind::Immediate);
        if (!existsIn(path))
            return false;
        // Every key below "A\B" sorts between "A\B\" and "A\B]" ("]" follows "\").
        const QString lo = path.Fold + u'\\';
        const QString hi = path.Fold + u']';
        SqliteQuery values(FDb, "DELETE FROM RegValues WHERE KeyFold = ?1 OR (KeyFold >= ?2 AND KeyFold < ?3)");
        values.bind(1, path.Fold).bind(2, lo).bind(3, hi).run();
        SqliteQuery keys(FDb, "DELETE FROM RegKeys WHERE Fold = ?1 OR (Fold >= ?2 AND Fold < ?3)");
        keys.bind(1, path.Fold).bind(2, lo).bind(3, hi).run();
        tx.commit();
        return true;
    } catch (const Exception &e) {
        return fail(QStringLiteral("cannot delete key \"%1\"").arg(key), e);
    }
}

std::optional<Registry::KeyData> Registry::readKey(const QString &key)
{
    const Path path = parse(key);
    if (!path.Valid || !ensureOpen())
        return std::nullopt;
    try {
        SqliteTransaction tx(FDb, SqliteTransaction::Kind::Deferred);
        if (!existsIn(path))
            return std::nullopt;
        KeyData data;
        {
            SqliteQuery q(FDb, "SELECT Name, Type, Data FROM RegValues WHERE KeyFold = ?1");
            q.bind(1, path.Fold);
            while (q.next()) {
                data.Values.append({q.text(0), valueAt(q, 1)});
            }
        }
        {
            // Direct children only: no further "\" after the parent's path.
            const bool root = path.Fold.isEmpty();
            SqliteQuery q(FDb, root ? "SELECT Path FROM RegKeys WHERE instr(Fold, '\\') = 0"
                                    : "SELECT Path FROM RegKeys WHERE Fold >= ?1 AND Fold < ?2"
                                      " AND instr(substr(Fold, length(?1) + 1), '\\') = 0");
            if (!root)
                q.bind(1, path.Fold + u'\\').bind(2, path.Fold + u']');
            while (q.next())
                data.SubKeys.append(lastComponent(q.text(0)));
        }
        tx.commit();
        return data;
    } catch (const Exception &e) {
        fail(QStringLiteral("cannot read key \"%1\"").arg(key), e);
        return std::nullopt;
    }
}

std::optional<QStringList> Registry::valueNames(const QString &key)
{
    std::optional<KeyData> data = readKey(key);
    if (!data)
        return std::nullopt;
    QStringList names;
    names.reserve(data->Values.size());
    for (const auto &v : std::as_const(data->Values))
        names.append(v.first);
    return names;
}

std::optional<QStringList> Registry::subKeyNames(const QString &key)
{
    std::optional<KeyData> data = readKey(key);
    if (!data)
        return std::nullopt;
    return data->SubKeys;
}

std::optional<Registry::Value> Registry::readValue(const QString &key, const QString &name)
{
    const Path path = parse(key);
    if (!path.Valid || !ensureOpen())
        return std::nullopt;
    try {
        SqliteQuery q(FDb, "SELECT Type, Data FROM RegValues WHERE KeyFold = ?1 AND NameFold = ?2");
        q.bind(1, path.Fold).bind(2, fold(name));
        if (!q.next())
            return std::nullopt;
        return valueAt(q, 0);
    } catch (const Exception &e) {
        fail(QStringLiteral("cannot read value \"%1\" of key \"%2\"").arg(name, key), e);
        return std::nullopt;
    }
}

bool Registry::valueExists(const QString &key, const QString &name)
{
    return readValue(key, name).has_value();
}

bool Registry::writeValue(const QString &key, const QString &name, const Value &value)
{
    const Path path = parse(key);
    if (!path.Valid || !ensureWritable())
        return false;
    try {
        SqliteTransaction tx(FDb, SqliteTransaction::Kind::Immediate);
        createIn(path);
        // A value written again keeps the name's first spelling, as a key does.
        SqliteQuery q(FDb, "INSERT INTO RegValues (KeyFold, NameFold, Name, Type, Data)"
                           " VALUES (?1, ?2, ?3, ?4, ?5)"
                           " ON CONFLICT (KeyFold, NameFold) DO UPDATE"
                           " SET Type = excluded.Type, Data = excluded.Data");
        q.bind(1, path.Fold).bind(2, fold(name)).bind(3, name).bind(4, qint64(value.Type));
        if (value.Type == ValueType::DWord)
            q.bind(5, qint64(value.Number));
        else
            q.bind(5, value.Text);
        q.run();
        tx.commit();
        return true;
    } catch (const Exception &e) {
        return fail(QStringLiteral("cannot write value \"%1\" of key \"%2\"").arg(name, key), e);
    }
}

bool Registry::deleteValue(const QString &key, const QString &name)
{
    const Path path = parse(key);
    if (!path.Valid || !ensureWritable())
        return false;
    try {
        SqliteTransaction tx(FDb, SqliteTransaction::Kind::Immediate);
        SqliteQuery q(FDb, "DELETE FROM RegValues WHERE KeyFold = ?1 AND NameFold = ?2");
        q.bind(1, path.Fold).bind(2, fold(name)).run();
        const bool deleted = FDb.changes() > 0;
        tx.commit();
        return deleted;
    } catch (const Exception &e) {
        return fail(QStringLiteral("cannot delete value \"%1\" of key \"%2\"").arg(name, key), e);
    }
}
