#pragma once

#include "app/DocMngr.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

class TEncoding;

// The workspace file: all query tabs of the main window in one text file, and
// the auto-save text of the modified tabs in the same form.
//
// Format (lines separated by CR LF, each line followed by one): for each tab in
// page order a header line, the comma text of four fields
//   "REM WORKSPACETAB<page index>", caption, linked file (or empty), line count
// (fields holding a blank, comma, quote or control character are quoted, so a
// header begins with `"REM WORKSPACETAB`), then the tab's editor lines, which
// are left out for a linked tab. No file header, no trailer; no tabs give an
// empty text.
//
// Reading takes a tab's lines by the header's line count when the line after
// that many lines is a header or the end of the text (a linked tab counts as
// having none), and otherwise runs to the next header line. So a tab line
// that itself begins like a header survives a round trip, and files whose
// counts do not fit are read as before.
//
// Pure functions unless stated; thread-safe.

// One query tab as a workspace keeps it.
struct TWorkspaceTab
{
    QString Caption;
    QString FileName;     // the tab's file; empty for none
    QStringList Lines;    // the editor's lines, as they are
    bool Modified = false;
};

// What a workspace text holds. Valid is false when reading stopped at a line
// that should have been a tab's header and is not (the first line of a file
// that is no workspace, or a header of fewer than four fields); Tabs then
// holds the tabs before that line.
struct TWorkspaceContent
{
    QList<TWorkspaceTab> Tabs;
    bool Valid = true;
};

// "." + the option "WorkspaceExtension" upper-cased; ".KWF" for an empty one.
QString WorkspaceExtensionFromOption(const QString &Option);

// Whether the upper-cased extension of FileName ("." and what follows the
// last dot of the name) equals WorkspaceExtension (".KWF").
bool IsWorkspaceFileName(const QString &FileName, const QString &WorkspaceExtension);

// A line not empty whose first 17 characters are `"REM WORKSPACETAB`.
bool IsWorkspaceHeader(QStringView Line);

QString WorkspaceHeaderLine(int PageIndex, const QString &Caption, const QString &FileName, qsizetype LineCount);

// Whether the tab's lines go into the workspace: not for a tab with a file
// when links are saved.
bool WorkspaceTabWritesLines(const TWorkspaceTab &Tab, bool SaveLinks);

// The workspace text of all tabs, in page order.
QString BuildWorkspaceText(const QList<TWorkspaceTab> &Tabs, bool SaveLinks);

// The auto-save text: only the modified tabs, each under a header with its
// page index (its place among all tabs), its caption, an empty file field and
// its line count, followed by all its lines.
QString BuildModifiedTabsText(const QList<TWorkspaceTab> &Tabs);

// The tabs of a workspace text (see above). Linked tabs come back with their
// FileName and no lines; loading the file is the caller's.
TWorkspaceContent ParseWorkspaceText(const QString &Text);

// The encoding a workspace text is written in: "ANSI" (Windows-1252, no
// mark) when it can hold every character, else UTF-8 with its mark.
// LeavesAnsi is true when the text needs UTF-8 while the workspace was read
// or last written as "ANSI": the user is asked first (UnicodeWorkspaceWarning),
// since older versions of the program cannot open the file afterwards.
struct TWorkspaceEncoding
{
    const TEncoding *Encoding = nullptr;
    bool LeavesAnsi = false;
};
TWorkspaceEncoding ChooseWorkspaceEncoding(const QString &Text, const TEncoding *Current);

// The text of a workspace file, read by the rule its writer follows: a
// byte-order mark names the encoding, and a file without one is "ANSI"
// (ChooseWorkspaceEncoding writes UTF-8 only with its mark), also when its
// bytes happen to be valid UTF-8. Encoding: the one the user chose in the open
// dialog (a mark still wins), null for that rule; returns the encoding used.
// Raises as LoadStringFromFile, and EEncodingError for bytes the encoding
// cannot read.
QString LoadWorkspaceText(const QString &FileName, const TEncoding *&Encoding);

// "File does not appear to be a valid workspace file: " + FileName.
QString InvalidWorkspaceMessage(const QString &FileName);
// The question asked before a workspace read or written as "ANSI" is saved in
// UTF-8 (OK and Cancel).
QString UnicodeWorkspaceWarning();

// The open workspace: its file and whether it differs from it. Reading and
// writing only; asking the user, the recent lists and the tabs themselves are
// the main window's.
//
// UI thread only. Errors of the file raise (EFOpenError, EReadError,
// "File is too large to load into a string.", EFCreateError, EWriteError);
// a failed write leaves the old file as it was.
class TWorkspaceFile
{
public:
    // The file: name (empty when none) and the encoding it was read or last
    // written in (none for a new workspace).
    TFileInfo FileInfo;
    bool Dirty = false;

    // Reads a workspace file. Encoding: the one chosen in the open dialog,
    // null to detect. The file becomes the open workspace, also when its text
    // is not a valid workspace (the caller tells the user), and Dirty is
    // cleared. On a read error nothing changes.
    TWorkspaceContent Load(const QString &FileName, const TEncoding *Encoding);

    // The text and encoding of a save of these tabs; ask the user first when
    // Encoding.LeavesAnsi.
    struct TPreparedSave
    {
        QString Text;
        TWorkspaceEncoding Encoding;
    };
    TPreparedSave PrepareSave(const QList<TWorkspaceTab> &Tabs, bool SaveLinks) const;

    // Writes a prepared save to FileName (a new file, or replacing the old one
    // whole), which becomes the open workspace with the encoding used; Dirty
    // is cleared.
    void Write(const QString &FileName, const TPreparedSave &Save);

    // No open workspace: no name, no encoding, not dirty.
    void Forget();
};
