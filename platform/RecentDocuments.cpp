#include "platform/RecentDocuments.h"

#include "platform/ProgramFile.h"
#include "platform/ShellFolders.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

const QString kBookmarkNs = QStringLiteral("http://www.freedesktop.org/standards/desktop-bookmarks");
const QString kMimeNs = QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info");

// The form the desktop's own programs write: "'program %u'", the command as
// one shell-quoted word.
QString shellQuoted(const QString &text)
{
    QString inner = text;
    inner.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + inner + u'\'';
}

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// Rewrites one list, token by token, with the file's entry updated or added.
class XbelUpdate
{
public:
    XbelUpdate(const QString &uri, const QString &mimeType, const QString &appName, const QString &appExec)
        : FUri(uri), FMimeType(mimeType), FAppName(appName), FAppExec(appExec),
          FNow(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs))
    {
    }

    QByteArray fresh()
    {
        QByteArray out;
        QXmlStreamWriter w(&out);
        w.writeStartDocument();
        w.writeCharacters(QStringLiteral("\n"));
        w.writeStartElement(QStringLiteral("xbel"));
        w.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
        w.writeNamespace(kBookmarkNs, QStringLiteral("bookmark"));
        w.writeNamespace(kMimeNs, QStringLiteral("mime"));
        w.writeCharacters(QStringLiteral("\n"));
        writeBookmark(w);
        w.writeEndElement();
        w.writeEndDocument();
        return out;
    }

    // Empty with `error` set when `existing` is not a well-formed list.
    QByteArray update(const QByteArray &existing, QString *error)
    {
        QByteArray out;
        QXmlStreamWriter w(&out);
        QXmlStreamReader r(existing);
        int depth = 0;
        bool found = false, inOurs = false, inApps = false, sawApps = false, sawOurApp = false;
        while (!r.atEnd()) {
            r.readNext();
            if (r.hasError())
                break;
            if (r.isStartElement()) {
                ++depth;
                if (depth == 1 && r.name() != u"xbel") {
                    fail(error, QStringLiteral("not a recently-used list"));
                    return {};
                }
                const QXmlStreamAttributes attrs = r.attributes();
                if (depth == 2 && r.name() == u"bookmark" && attrs.value(QStringLiteral("href")) == FUri) {
                    found = inOurs = true;
                    writeElementWith(w, r, {{QStringLiteral("modified"), FNow}, {QStringLiteral("visited"), FNow}});
                    continue;
                }
                if (inOurs && r.namespaceUri() == kBookmarkNs && r.name() == u"applications") {
                    inApps = sawApps = true;
                } else if (inApps && r.namespaceUri() == kBookmarkNs && r.name() == u"application"
                           && attrs.value(QStringLiteral("name")) == FAppName) {
                    sawOurApp = true;
                    const int count = attrs.value(QStringLiteral("count")).toInt();
                    writeElementWith(w, r, {{QStringLiteral("modified"), FNow},
                                            {QStringLiteral("count"), QString::number(count + 1)}});
                    continue;
                }
            } else if (r.isEndElement()) {
                if (inApps && r.namespaceUri() == kBookmarkNs && r.name() == u"applications") {
                    if (!sawOurApp)
                        writeApplication(w, 1);
                    inApps = false;
                } else if (inOurs && depth == 2) {
                    if (!sawApps)
                        writeInfo(w);
                    inOurs = false;
                } else if (depth == 1 && !found) {
                    writeBookmark(w);
                }
                --depth;
            }
            w.writeCurrentToken(r);
        }
        if (r.hasError() || depth != 0) {
            fail(error, QStringLiteral("not well-formed: %1").arg(r.errorString()));
            return {};
        }
        return out;
    }

private:
    // The element at the reader with some attributes set to new values (added
    // when missing), every other attribute and namespace declaration kept.
    static void writeElementWith(QXmlStreamWriter &w, const QXmlStreamReader &r,
                                 const QList<QPair<QString, QString>> &changes)
    {
        w.writeStartElement(r.namespaceUri().toString(), r.name().toString());
        for (const QXmlStreamNamespaceDeclaration &ns : r.namespaceDeclarations())
            w.writeNamespace(ns.namespaceUri().toString(), ns.prefix().toString());
        QList<QPair<QString, QString>> pending = changes;
        for (const QXmlStreamAttribute &a : r.attributes()) {
            auto changed = std::find_if(pending.begin(), pending.end(), [&](const auto &c) {
                return a.namespaceUri().isEmpty() && a.name() == c.first;
            });
            if (changed == pending.end()) {
                w.writeAttribute(a);
            } else {
                w.writeAttribute(changed->first, changed->second);
                pending.erase(changed);
            }
        }
        for (const auto &[name, value] : std::as_const(pending))
            w.writeAttribute(name, value);
    }

    void writeApplication(QXmlStreamWriter &w, int count)
    {
        w.writeCharacters(QStringLiteral("  "));
        w.writeEmptyElement(kBookmarkNs, QStringLiteral("application"));
        w.writeAttribute(QStringLiteral("name"), FAppName);
        w.writeAttribute(QStringLiteral("exec"), FAppExec);
        w.writeAttribute(QStringLiteral("modified"), FNow);
        w.writeAttribute(QStringLiteral("count"), QString::number(count));
        w.writeCharacters(QStringLiteral("\n        "));
    }

    void writeInfo(QXmlStreamWriter &w)
    {
        w.writeCharacters(QStringLiteral("  "));
        w.writeStartElement(QStringLiteral("info"));
        w.writeCharacters(QStringLiteral("\n      "));
        w.writeStartElement(QStringLiteral("metadata"));
        w.writeAttribute(QStringLiteral("owner"), QStringLiteral("http://freedesktop.org"));
        w.writeCharacters(QStringLiteral("\n        "));
        w.writeEmptyElement(kMimeNs, QStringLiteral("mime-type"));
        w.writeAttribute(QStringLiteral("type"), FMimeType);
        w.writeCharacters(QStringLiteral("\n        "));
        w.writeStartElement(kBookmarkNs, QStringLiteral("applications"));
        w.writeCharacters(QStringLiteral("\n        "));
        writeApplication(w, 1);
        w.writeEndElement();
        w.writeCharacters(QStringLiteral("\n      "));
        w.writeEndElement();
        w.writeCharacters(QStringLiteral("\n    "));
        w.writeEndElement();
        w.writeCharacters(QStringLiteral("\n  "));
    }

    void writeBookmark(QXmlStreamWriter &w)
    {
        w.writeCharacters(QStringLiteral("  "));
        w.writeStartElement(QStringLiteral("bookmark"));
        w.writeAttribute(QStringLiteral("href"), FUri);
        w.writeAttribute(QStringLiteral("added"), FNow);
        w.writeAttribute(QStringLiteral("modified"), FNow);
        w.writeAttribute(QStringLiteral("visited"), FNow);
        w.writeCharacters(QStringLiteral("\n  "));
        writeInfo(w);
        w.writeEndElement();
        w.writeCharacters(QStringLiteral("\n"));
    }

    QString FUri;
    QString FMimeType;
    QString FAppName;
    QString FAppExec;
    QString FNow;
};

} // namespace

TXbelRecentDocuments::TXbelRecentDocuments(const QString &file, const QString &appName, const QString &appExec)
    : FFile(file), FAppName(appName), FAppExec(appExec)
{
}

QString TXbelRecentDocuments::defaultFile()
{
    return ShellFolders::localAppData() + QStringLiteral("/recently-used.xbel");
}

TXbelRecentDocuments TXbelRecentDocuments::forRunningProgram()
{
    const QString exe = ProgramFilePath();
    QString name = QCoreApplication::instance() ? QCoreApplication::applicationName() : QString();
    if (name.isEmpty())
        name = QFileInfo(exe).fileName();
    return TXbelRecentDocuments(defaultFile(), name, shellQuoted(exe + QStringLiteral(" %u")));
}

bool TXbelRecentDocuments::addFile(const QString &path, QString *error)
{
    const QString uri = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    const QString mimeType = QMimeDatabase().mimeTypeForFile(path).name();
    XbelUpdate update(uri, mimeType, FAppName, FAppExec);

    QByteArray existing;
    QFile in(FFile);
    if (in.exists()) {
        if (!in.open(QIODevice::ReadOnly))
            return fail(error, QStringLiteral("%1: %2").arg(FFile, in.errorString()));
        existing = in.readAll();
        in.close();
    }
    QString why;
    const QByteArray bytes = existing.trimmed().isEmpty() ? update.fresh() : update.update(existing, &why);
    if (bytes.isEmpty())
        return fail(error, QStringLiteral("%1: %2").arg(FFile, why));

    QDir().mkpath(QFileInfo(FFile).absolutePath());
    QSaveFile out(FFile);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        return fail(error, QStringLiteral("%1: %2").arg(FFile, out.errorString()));
    return true;
}
