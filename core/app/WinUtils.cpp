/*
 * Classifies and resolves the paths and links that are to be opened through the desktop. The
 * scheme at the start of a text decides the route: IsURLPath only asks whether there is one, while
 * IsSafeToOpenFromOutside accepts a few link schemes at once and sends plain paths and file URLs
 * through checks on the file itself. MakeAbsolutePath works on the text alone and does not look at
 * the disk.
 */
#include "core/app/WinUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace {

// Kinds of file that a desktop opener may run even without an execute bit.
bool isLauncherKind(const QFileInfo &info)
{
    static const QStringList kinds = {
        QStringLiteral("desktop"), QStringLiteral("exe"), QStringLiteral("com"), QStringLiteral("bat"),
        QStringLiteral("cmd"), QStringLiteral("msi"), QStringLiteral("jar"),
    };
    return kinds.contains(info.suffix(), Qt::CaseInsensitive);
}

QString schemeOf(const QString &text)
{
    // One letter and at least one more character must precede the colon, which keeps the drive
    // letter of "C:\x" from counting as a scheme. The result is lower-cased so that callers can
    // compare it directly.
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.\\-]+):"));
    const QRegularExpressionMatch m = scheme.match(text);
    return m.hasMatch() ? m.captured(1).toLower() : QString();
}

} // namespace

bool IsURLPath(const QString &text)
{
    return !schemeOf(text).isEmpty();
}

bool IsRelativePath(const QString &path)
{
    return QDir::isRelativePath(path);
}

QString MakeAbsolutePath(const QString &path, const QString &baseFolder)
{
    QString joined = path;
    if (IsRelativePath(path)) {
        joined = baseFolder;
        if (!joined.endsWith(u'/'))
            joined += u'/';
        joined += path;
    }
    // With base "/a/b", "../x" becomes "/a/b/../x" and then "/a/x". The loop below turns
    // "/../../x" into "/../x" and then "/x"; its test of the fourth character leaves a real name
    // such as "/..x" alone.
    QString clean = QDir::cleanPath(joined);
    // cleanPath keeps ".." that would climb above the root; the root has no parent.
    while (clean.startsWith(QStringLiteral("/..")) && (clean.size() == 3 || clean[3] == u'/'))
        clean = clean.size() == 3 ? QStringLiteral("/") : clean.mid(3);
    return clean;
}

bool IsSafeToOpenFromOutside(const QString &text, QString *reason)
{
    const auto refuse = [reason](const QString &why) {
        if (reason)
            *reason = why;
        return false;
    };
    QString localPath = text;
    // A plain file name with an early colon, such as "ab:c.txt", is read as having the scheme "ab"
    // and refused.
    const QString scheme = schemeOf(text);
    if (!scheme.isEmpty()) {
        if (scheme == u"http" || scheme == u"https" || scheme == u"ftp" || scheme == u"mailto")
            return true;
        if (scheme != u"file")
            return refuse(QStringLiteral("Links of the kind \"%1:\" are not opened; only http, https, ftp "
                                         "and mailto links and documents are.").arg(scheme));
        const QUrl url(text);
        if (!url.isLocalFile())
            return refuse(QStringLiteral("Only local documents can be opened."));
        localPath = url.toLocalFile();
    }
    const QFileInfo info(localPath);
    if (!info.exists())
        return refuse(QStringLiteral("The document \"%1\" does not exist.").arg(localPath));
    // Tested before the execute permission because folders normally carry that bit too and would
    // be reported as programs.
    if (!info.isFile())
        return refuse(QStringLiteral("\"%1\" is not a document.").arg(localPath));
    if (info.isExecutable() || isLauncherKind(info))
        return refuse(QStringLiteral("\"%1\" is a program or launcher and is not started from here.")
                          .arg(localPath));
    return true;
}
