/*
 * Builds and reads ODBC connection strings of the form "KEY=value;KEY=value". ZOdbcConnectString()
 * settles the base text first, lists its keywords with ZOdbcConnectStringKeys(), and then adds the
 * user and password entries that are not there yet.
 */
#include "db/access/odbc/ZOdbcConnectString.h"

QString ZOdbcQuoteValue(const QString &value)
{
    // front() and back() need a text that is not empty, hence the order of the tests.
    const bool plain = !value.contains(u';') && !value.contains(u'{') && !value.contains(u'}')
        && (value.isEmpty() || (!value.front().isSpace() && !value.back().isSpace()));
    if (plain)
        return value;
    // The value a;b} becomes {a;b}}}: the doubled brace stands for the value's own, the last one
    // closes it.
    return u'{' + QString(value).replace(QStringLiteral("}"), QStringLiteral("}}")) + u'}';
}

QStringList ZOdbcConnectStringKeys(const QString &connectString)
{
    QStringList keys;
    qsizetype i = 0;
    const qsizetype n = connectString.size();
    while (i < n) {
        const qsizetype equals = connectString.indexOf(u'=', i);
        const qsizetype semicolon = connectString.indexOf(u';', i);
        // In "abc;UID=x" the semicolon at 3 comes before the "=" at 7, so reading goes on at 4.
        if (equals < 0 || (semicolon >= 0 && semicolon < equals)) {
            // An entry without "=" (or the rest of the text).
            if (semicolon < 0)
                break;
            i = semicolon + 1;
            continue;
        }
        const QString key = connectString.mid(i, equals - i).trimmed().toUpper();
        if (!key.isEmpty())
            keys.append(key);
        i = equals + 1;
        while (i < n && connectString.at(i) == u' ')
            ++i;
        // Without this step "PWD={a;UID=b};DSN=c" would list a UID that is only part of the
        // password; as it is, the result is PWD and DSN.
        if (i < n && connectString.at(i) == u'{') {
            // A braced value ends at a "}" that is not doubled.
            ++i;
            while (i < n) {
                if (connectString.at(i) == u'}') {
                    if (i + 1 < n && connectString.at(i + 1) == u'}') {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
        }
        const qsizetype end = connectString.indexOf(u';', i);
        if (end < 0)
            break;
        i = end + 1;
    }
    return keys;
}

QString ZOdbcConnectString(const QString &database, const QString &user, const QString &password)
{
    const QString field = database.trimmed();
    QString text = field.contains(u'=') ? field : QStringLiteral("DSN=") + ZOdbcQuoteValue(field);
    const QStringList keys = ZOdbcConnectStringKeys(text);
    auto add = [&](const QString &key, const QString &value) {
        // The keywords are upper-cased in the list, so an entry "uid=" in the field also keeps the
        // given user out.
        if (value.isEmpty() || keys.contains(key))
            return;
        if (!text.isEmpty() && !text.endsWith(u';'))
            text += u';';
        text += key + u'=' + ZOdbcQuoteValue(value);
    };
    add(QStringLiteral("UID"), user);
    add(QStringLiteral("PWD"), password);
    return text;
}
