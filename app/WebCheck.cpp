/*
 * Fetches a text page, finds values in its lines by key and compares the page's dotted version
 * with a local one. The getters go through DataList, which loads the page when no lines are kept
 * yet. A failed load leaves a marker line instead of an empty list: that stops further loading,
 * and as it holds none of the keys, the version comes out empty and the comparison negative.
 */
#include "app/WebCheck.h"

#include "app/HttpGet.h"
#include "core/format/ConvertError.h"
#include "core/format/NumberParse.h"
#include "core/text/SplitUtils.h"
#include "core/text/TextUtils.h"

#include <QList>
#include <QUrl>

namespace {

// The dotted parts as numbers; raises EConvertError naming a bad part.
QList<qint64> versionParts(const QString &version)
{
    QList<qint64> parts;
    const QStringList texts = version.split(u'.');
    for (const QString &text : texts) {
        qint64 value = 0;
        if (!TryStrToInt64(text, value))
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
        parts.append(value);
    }
    return parts;
}

} // namespace

bool IsWebDownloadURL(const QString &Url)
{
    const QUrl url(Url.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // The host test refuses an address such as https:setup.exe, which has an allowed scheme but
    // names no server.
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

void TOLWebCheck::LoadPage()
{
    // Cleared first, so a failed reload does not leave the values of an earlier page.
    FDataList.clear();
    try {
        const QString page = HttpGetText(WebURL, TimeoutMs, false).trimmed();
        if (!page.isEmpty())
            FDataList = SplitLines(page);
    } catch (const std::exception &) {
        // A page that cannot be had is no new version; the check says so.
    }
    if (FDataList.isEmpty())
        FDataList = QStringList{QStringLiteral("FAILED")};
}

const QStringList &TOLWebCheck::DataList()
{
    if (FDataList.isEmpty())
        LoadPage();
    return FDataList;
}

QString TOLWebCheck::GetPageValue(const QStringList &Lines, const QString &Key)
{
    if (Key.isEmpty())
        return QString();
    for (const QString &line : Lines) {
        // The key may stand anywhere in the line, case counts, and the first line holding it
        // decides.
        const qsizetype at = line.indexOf(Key);
        if (at < 0)
            continue;
        // One character after the key is skipped, whatever it is: fversion=1.2 gives 1.2. When a
        // quote follows, only the quoted part counts, so fversion = "1.2" beta also gives 1.2.
        QString value = line.mid(at + Key.size() + 1);
        const qsizetype quote = value.indexOf(u'"');
        if (quote < 0)
            return value;
        value = value.mid(quote);
        qsizetype pos = 0;
        bool closed = false;
        const QString quoted = ExtractQuotedStr(value, pos, u'"', &closed);
        // With no closing quote the rest of the line is returned, opening quote included.
        return closed ? quoted : value;
    }
    return QString();
}

QString TOLWebCheck::GetPageValue(const QString &Key)
{
    return GetPageValue(DataList(), Key);
}

QString TOLWebCheck::GetVersion()
{
    return GetPageValue(QStringLiteral("fversion"));
}

QString TOLWebCheck::GetDate()
{
    return GetPageValue(QStringLiteral("fdate"));
}

QString TOLWebCheck::GetDownloadURL()
{
    return GetPageValue(QStringLiteral("furl"));
}

int TOLWebCheck::CompareVersion(const QString &LocalVersion)
{
    const QString pageVersion = GetVersion();
    if (pageVersion.isEmpty())
        return -1;
    const QList<qint64> page = versionParts(pageVersion);
    // An empty local version has no parts and so compares as zero.
    const QList<qint64> local = LocalVersion.isEmpty() ? QList<qint64>() : versionParts(LocalVersion);
    const qsizetype count = std::max(page.size(), local.size());
    for (qsizetype i = 0; i < count; ++i) {
        // Missing parts count as zero, so 1.2 equals 1.2.0, and parts compare as numbers, so 1.10
        // is newer than 1.9.
        const qint64 a = i < page.size() ? page.at(i) : 0;
        const qint64 b = i < local.size() ? local.at(i) : 0;
        if (a != b)
            return a > b ? 1 : -1;
    }
    return 0;
}
