#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// The favourites: the script and workspace files under a root folder, read
// into a tree of folders that the main window turns into a cascade of
// submenus.

// One folder of the tree. A folder owns its subfolders: freeing the root frees
// the whole tree. Not shared between threads: the scanning thread builds it
// and hands it over whole.
class TFavDir
{
public:
    explicit TFavDir(const QString &RootPath);

    TFavDir(const TFavDir &) = delete;
    TFavDir &operator=(const TFavDir &) = delete;

    // The folder's full path (for a linked folder, the link's target).
    QString RootPath;
    // The subfolders under their entry names, in the order of the scan.
    std::vector<std::pair<QString, std::unique_ptr<TFavDir>>> DirList;
    // The matching files' names (without path), in the order of the scan.
    QStringList FileList;

    // No file here and every subfolder empty, all the way down.
    bool IsEmpty() const;

    // Adds a subfolder and returns it (owned by this folder).
    TFavDir *AddDir(const QString &Name, const QString &Path);
};

// Folders deeper than this below the root (the root is depth 1) are not read.
inline constexpr int kMaxFavoritesDepth = 100;

// Reads Root.RootPath into Root, recursively:
// - every entry is looked at, hidden ones too; each folder's names are sorted
//   case-insensitively by the user's locale, subfolders and files alike;
// - a file is listed when its extension, upper-cased without its dot, is one
//   of Extensions (upper case, no dots);
// - a folder becomes a subfolder, except ".git" and ".hg" (in any case), which
//   are not read; folders deeper than kMaxFavoritesDepth stay empty, which
//   cuts only their own branch;
// - a symbolic link to a folder becomes a subfolder named after the link and
//   holding the target's entries, unless the target (canonical path) is the
//   folder the link is in, one of its ancestors, or one of the ancestors of a
//   folder where an earlier link was met: such a link would loop and is
//   passed over; a link to a file counts as a file under the link's name; a
//   broken link is passed over.
// A folder that cannot be read stays empty. Interrupted is asked before each
// folder and each entry; once it answers true the scan ends, leaving the tree
// as far as it got. Cost: one directory read per folder; memory: the names.
void ScanFavoritesFolder(TFavDir &Root, const QStringList &Extensions, const std::function<bool()> &Interrupted);

// The name a menu shows for a file or folder: a name of capitals, digits and
// punctuation (no character above "Z" other than "_" and "~") is lower-cased
// with its first letter, when it begins with one, upper-cased: "NOTES.TXT"
// gives "Notes.txt", "SCRIPTS" "Scripts". Any other name is kept as it is.
QString PrettifyFolderName(const QString &Name);

// The extensions of the option "FavoritesFilters": the text upper-cased and
// split at commas, each entry without its leading dots ("sql,.txt" gives
// SQL and TXT). Nothing else is cleaned. An empty text gives none.
QStringList FavoritesExtensionsFromFilters(const QString &Filters);
