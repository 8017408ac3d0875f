#pragma once

#include <QString>

// The desktop's list of recently used files, which file dialogs and launchers
// offer: the stand-in for the taskbar's recent documents.
class IRecentDocuments
{
public:
    virtual ~IRecentDocuments() = default;
    // Adds an existing file, given by its absolute path, or marks it used
    // again. False, with `error` set, when the list could not be written.
    virtual bool addFile(const QString &path, QString *error) = 0;
};

// The freedesktop.org shared list "recently-used.xbel" in the user's data
// folder ($XDG_DATA_HOME, ~/.local/share), which every desktop program shares.
//
// An entry holds the file's URI, its MIME type and the programs that used it
// with a count. Adding reads the whole file, updates or appends the file's
// entry and our program's application record in it, keeps every other entry
// and element as it was, and replaces the file in one step (write to a new
// file, then rename), so that a reader never sees half a file. A file that is
// not well-formed XBEL is left alone and the add fails: the other programs'
// entries are never lost. Like the desktop's own programs, two writers at the
// same moment may lose one of the two adds.
//
// One thread at a time per object.
class TXbelRecentDocuments : public IRecentDocuments
{
public:
    // `appName` names the program in the list; `appExec` is the command line
    // that opens a file with it ("%u" standing for the file's URI).
    TXbelRecentDocuments(const QString &file, const QString &appName, const QString &appExec);

    // The desktop's file and the running program (QCoreApplication's
    // application name, else the executable's name).
    static QString defaultFile();
    static TXbelRecentDocuments forRunningProgram();

    bool addFile(const QString &path, QString *error) override;

    const QString &fileName() const { return FFile; }

private:
    QString FFile;
    QString FAppName;
    QString FAppExec;
};
