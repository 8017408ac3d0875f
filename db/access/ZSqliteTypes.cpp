#include "db/access/ZSqliteTypes.h"

#include <sqlite3.h>

#include <QDateTime>
#include <QRegularExpression>

namespace {

void sizeFromDeclaration(TZColumnDesc &column, const QString &declared)
{
    static const QRegularExpression numbers(QStringLiteral("\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\)"));
    const QRegularExpressionMatch m = numbers.match(declared);
    if (!m.hasMatch())
        return;
    column.size = m.captured(1).toInt();
    column.precision = column.size;
    column.scale = m.captured(2).toInt();
}

} // namespace

void TZSqliteTypes::describe(TZColumnDesc &column, const QByteArray &declaredType, int firstStorageClass)
{
    const QString declared = QString::fromUtf8(declaredType).trimmed();
    const QString upper = declared.toUpper();
    column.typeName = declared;
    column.size = column.precision = column.scale = 0;
    const QString base = upper.section(u'(', 0, 0).trimmed();
    TZSQLType type;
    if (declared.isEmpty()) {
        switch (firstStorageClass) {
        case SQLITE_INTEGER: type = stLong; break;
        case SQLITE_FLOAT: type = stDouble; break;
        case SQLITE_BLOB: type = stBinaryStream; break;
        default: type = stUnicodeString; break;
        }
    } else if (base == u"BOOLEAN" || base == u"BOOL") {
        type = stBoolean;
    } else if (base == u"SMALLINT" || base == u"INT2" || base == u"TINYINT") {
        type = stSmall;
    } else if (upper.contains(u"INT")) {
        type = stLong;   // SQLite integers are 64-bit
    } else if (base == u"DATE") {
        type = stDate;
    } else if (base == u"TIME") {
        type = stTime;
    } else if (base == u"DATETIME" || base.startsWith(u"TIMESTAMP")) {
        type = stTimestamp;
    } else if (base == u"GUID" || base == u"UUID") {
        type = stGUID;
    } else if (base == u"TEXT" || upper.contains(u"CLOB")) {
        type = stUnicodeStream;
    } else if (upper.contains(u"CHAR")) {
        type = stUnicodeString;
        sizeFromDeclaration(column, declared);
    } else if (upper.contains(u"BLOB")) {
        type = stBinaryStream;
    } else if (upper.contains(u"REAL") || upper.contains(u"FLOA") || upper.contains(u"DOUB")) {
        type = stDouble;
    } else if (base == u"MONEY" || base == u"CURRENCY") {
        type = stCurrency;
    } else {
        // NUMERIC, DECIMAL and any other name: numeric affinity, kept exact.
        type = stBigDecimal;
        sizeFromDeclaration(column, declared);
    }
    column.sqlType = type;
    column.fieldType = fieldTypeOfSqlType(type);
}

QVariant TZSqliteTypes::parseTemporal(TZSQLType type, const QString &text)
{
    const QString t = text.trimmed();
    auto time = [](QStringView s) -> QTime {
        // hh:mm[:ss[.fff...]]
        if (s.size() < 5 || s.at(2) != u':')
            return QTime();
        const int h = s.mid(0, 2).toInt(), m = s.mid(3, 2).toInt();
        int sec = 0, ms = 0;
        if (s.size() >= 8 && s.at(5) == u':')
            sec = s.mid(6, 2).toInt();
        else if (s.size() != 5)
            return QTime();
        if (s.size() > 8) {
            if (s.at(8) != u'.')
                return QTime();
            const QString fraction = s.mid(9, 3).toString().leftJustified(3, u'0');
            bool ok = false;
            ms = fraction.toInt(&ok);
            if (!ok)
                return QTime();
        }
        return QTime(h, m, sec, ms);
    };
    if (type == stTime) {
        const QTime tm = time(t);
        return tm.isValid() ? QVariant(tm) : QVariant();
    }
    if (t.size() < 10 || t.at(4) != u'-' || t.at(7) != u'-')
        return QVariant();
    const QDate date = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return QVariant();
    if (type == stDate)
        return t.size() == 10 ? QVariant(date) : QVariant();
    if (t.size() == 10)
        return QDateTime(date, QTime(0, 0), Qt::UTC);
    if (t.at(10) != u' ' && t.at(10) != u'T')
        return QVariant();
    QStringView rest = QStringView(t).mid(11);
    if (rest.endsWith(u'Z'))
        rest.chop(1);
    const QTime tm = time(rest);
    return tm.isValid() ? QVariant(QDateTime(date, tm, Qt::UTC)) : QVariant();
}

QString TZSqliteTypes::temporalText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime: {
        const QTime t = value.toTime();
        return t.toString(t.msec() ? QStringLiteral("hh:mm:ss.zzz") : QStringLiteral("hh:mm:ss"));
    }
    default: {
        const QDateTime dt = value.toDateTime();
        return dt.toString(dt.time().msec() ? QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")
                                            : QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    }
}
