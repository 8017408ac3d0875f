/*
 * Builds a tree of folders and matching files below a root folder, with helpers for its filters
 * and display names. ScanFavoritesFolder creates a TFavScan that walks depth first, adding a child
 * node for each folder it enters and storing bare file names in the node. Extensions are compared
 * in upper case, the form in which FavoritesExtensionsFromFilters returns them. Interruption is
 * polled during the walk and leaves the part of the tree built so far.
 */
#include "app/FavDir.h"

#include "core/text/CaseUtils.h"
#include "core/text/SplitUtils.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <set>

TFavDir::TFavDir(const QString &RootPath)
    : RootPath(RootPath)
{
}

// Recursive: a folder whose subfolders hold no files at any depth is empty too.
bool TFavDir::IsEmpty() const
{
    if (!FileList.isEmpty())
        return false;
    return std::all_of(DirList.begin(), DirList.end(), [](const auto &entry) { return entry.second->IsEmpty(); });
}

// The list owns the new node. Each node is a separate heap object, so the returned pointer stays
// valid when the list grows.
TFavDir *TFavDir::AddDir(const QString &Name, const QString &Path)
{
    DirList.emplace_back(Name, std::make_unique<TFavDir>(Path));
    return DirList.back().second.get();
}

namespace {

// The root folder already ends in a slash: "/" and "sql" give "/sql", not "//sql".
QString joinPath(const QString &folder, const QString &name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// Upper-cased, without its dot; empty when the name has none.
QString upperExtension(const QString &name)
{
    // The last dot counts: "dump.tar.gz" gives "GZ".
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : ApplyCaseChange(ccUpper, name.mid(dot + 1));
}

bool isSkippedFolderName(const QString &name)
{
    return name.compare(QLatin1String(".git"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String(".hg"), Qt::CaseInsensitive) == 0;
}

class TFavScan
{
public:
    TFavScan(const QStringList &extensions, const std::function<bool()> &interrupted)
        : FExtensions(extensions)
        , FInterrupted(interrupted)
    {
        FCollator.setCaseSensitivity(Qt::CaseInsensitive);
    }

    void scanFolder(TFavDir &dir, int depth)
    {
        // The root is depth 1. The limit ends the recursion where the link guard does not.
        if (interrupted() || depth > kMaxFavoritesDepth)
            return;
        const QDir folder(dir.RootPath);
        QFileInfoList entries = folder.entryInfoList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
        // The directory's own order is arbitrary on this platform; a menu
        // needs one that does not change from one scan to the next.
        std::sort(entries.begin(), entries.end(), [this](const QFileInfo &a, const QFileInfo &b) {
            const int order = FCollator.compare(a.fileName(), b.fileName());
            // Names equal but for case, such as "A.sql" and "a.sql", are ordered by their
            // character codes, so the result does not depend on the order they were read in.
            return order != 0 ? order < 0 : a.fileName() < b.fileName();
        });
        for (const QFileInfo &entry : std::as_const(entries)) {
            if (interrupted())
                return;
            const QString name = entry.fileName();
            // Tested before isDir and isFile, because those follow links and would answer for the
            // target.
            if (entry.isSymLink()) {
                const QString target = entry.canonicalFilePath();
                // An empty canonical path means the target does not exist; the link is left out.
                if (target.isEmpty())
                    continue;
                if (QFileInfo(target).isDir()) {
                    addLinkGuardPaths(dir.RootPath);
                    if (FLinkPathList.count(target) != 0 || isSkippedFolderName(name))
                        continue;
                    // The node keeps the link's name but takes the target's path as its root, so
                    // paths below it are built from the real folder.
                    scanFolder(*dir.AddDir(name, target), depth + 1);
                    continue;
                }
                addFile(dir, name);
            } else if (entry.isDir()) {
                if (!isSkippedFolderName(name))
                    scanFolder(*dir.AddDir(name, joinPath(dir.RootPath, name)), depth + 1);
            } else if (entry.isFile()) {
                // Sockets, pipes and devices pass none of the tests and are left out.
                addFile(dir, name);
            }
        }
    }

private:
    bool interrupted() const { return FInterrupted && FInterrupted(); }

    void addFile(TFavDir &dir, const QString &name)
    {
        if (FExtensions.contains(upperExtension(name)))
            dir.FileList.append(name);
    }

    // The folder a link was met in and all its ancestors, by canonical path:
    // a link whose target is one of them leads back into the chain.
    void addLinkGuardPaths(const QString &folder)
    {
        // For "/a/b/c" this inserts "/a/b/c", "/a/b", "/a" and "/". The set is kept for the whole
        // scan, so a link to "/x" that leads on to a link back to "/a" is stopped there.
        QString path = QFileInfo(folder).canonicalFilePath();
        while (!path.isEmpty()) {
            FLinkPathList.insert(path);
            if (path == u"/")
                break;
            const qsizetype slash = path.lastIndexOf(u'/');
            path = slash <= 0 ? QStringLiteral("/") : path.left(slash);
        }
    }

    // These refer to the caller's objects, which must outlive the scan; ScanFavoritesFolder keeps
    // the scanner within its own call.
    const QStringList &FExtensions;
    const std::function<bool()> &FInterrupted;
    QCollator FCollator{QLocale()};
    std::set<QString> FLinkPathList;
};

} // namespace

void ScanFavoritesFolder(TFavDir &Root, const QStringList &Extensions, const std::function<bool()> &Interrupted)
{
    TFavScan scan(Extensions, Interrupted);
    scan.scanFolder(Root, 1);
}

// Changes names without lower-case letters: "MY_SQL" becomes "My_sql". A character above "Z" other
// than "_" and "~" returns the name as it is, which covers lower-case and non-ASCII letters.
QString PrettifyFolderName(const QString &Name)
{
    if (Name.isEmpty())
        return Name;
    for (const QChar ch : Name) {
        if (ch > u'Z' && ch != u'_' && ch != u'~')
            return Name;
    }
    QString result = ApplyCaseChange(ccLower, Name);
    // A name starting with a digit keeps it: "2ND" becomes "2nd".
    if (result.at(0) >= u'a' && result.at(0) <= u'z')
        result[0] = result.at(0).toUpper();
    return result;
}

QStringList FavoritesExtensionsFromFilters(const QString &Filters)
{
    QStringList entries;
    SplitDelimitedText(ApplyCaseChange(ccUpper, Filters), u',', QChar(), entries, false);
    for (QString &entry : entries) {
        // Strips leading dots only: ".sql" becomes "SQL", while "*.sql" stays "*.SQL". An entry
        // made of dots alone becomes empty and then matches files without an extension.
        qsizetype dots = 0;
        while (dots < entry.size() && entry.at(dots) == u'.')
            ++dots;
        entry.remove(0, dots);
    }
    return entries;
}
