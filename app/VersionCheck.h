#pragma once

#include <QString>

class QObject;

// The check behind Help's "Check for updates": the version page (TOLWebCheck)
// is loaded from PageURL and its version compared with the program's own.
// - No address: an information box says that no version page is set.
// - Not newer (also when the page could not be loaded): "No new version
//   found.".
// - Newer: a Yes/No box with both versions and dates; on Yes the page's
//   download address is opened through the desktop's opener, and only when
//   it is an http or https address (IsWebDownloadURL); any other address is
//   refused with a message naming it. Nothing goes through a shell.
// Every box goes through the dialog service. Raises EConvertError when a
// version part is not a number, and the opener's error when the desktop
// cannot open an allowed address. UI thread; blocks while the page loads
// (at most TimeoutMs without data).
struct TVersionCheckRequest
{
    QString PageURL;        // option "VersionCheckURL"
    QString LocalVersion;   // the program's file version, dotted numbers
    QString LocalDate;      // its release date, shown as it stands
    int TimeoutMs = 30000;
};

void CheckForNewVersion(const TVersionCheckRequest &Request, QObject *Parent = nullptr);

// The box text for a newer version.
QString NewVersionQuestion(const QString &LocalVersion, const QString &LocalDate, const QString &PageVersion,
                           const QString &PageDate);
