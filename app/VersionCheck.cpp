/*
 * Runs the update check as one blocking sequence in which each outcome but the last ends with a
 * message box or a return. A single checker object serves the whole call, so the version compared,
 * the texts shown and the address opened come from the same loaded page.
 */
#include "app/VersionCheck.h"

#include "app/WebCheck.h"
#include "core/dialogs/Dialogs.h"
#include "core/gui/ShellExecute.h"
#include "platform/Exception.h"

QString NewVersionQuestion(const QString &LocalVersion, const QString &LocalDate, const QString &PageVersion,
                           const QString &PageDate)
{
    // All four values go in with one arg call, so a "%1" inside a page's text is not taken for a
    // placeholder.
    return QStringLiteral("Current Version: %1 - %2\r\nNew Version: %3 - %4\r\n\r\n"
                          "Download new version using your default browser?\r\n")
        .arg(LocalVersion, LocalDate, PageVersion, PageDate);
}

void CheckForNewVersion(const TVersionCheckRequest &Request, QObject *Parent)
{
    const QString url = Request.PageURL.trimmed();
    if (url.isEmpty()) {
        ShowMessageDialog(QStringLiteral("No version page is set: enter its address in the program options."),
                          mtInformation, mbOK, mbOK, Parent);
        return;
    }
    TOLWebCheck check;
    check.WebURL = url;
    check.TimeoutMs = Request.TimeoutMs;
    // This first question to the checker loads the page; the getters below read the lines it kept.
    if (check.CompareVersion(Request.LocalVersion) <= 0) {
        ShowMessageDialog(QStringLiteral("No new version found."), mtInformation, mbOK, mbOK, Parent);
        return;
    }
    const QString question =
        NewVersionQuestion(Request.LocalVersion, Request.LocalDate, check.GetVersion(), check.GetDate());
    if (ShowMessageDialog(question, mtInformation, TMsgDlgButtons(mbYes) | mbNo, mbYes, Parent) != mrYes)
        return;
    // The address comes from a page on the web: only a web address is handed
    // on, never a file or a program.
    const QString download = check.GetDownloadURL().trimmed();
    // The same trimmed text is tested, shown and opened.
    if (!IsWebDownloadURL(download)) {
        ShowMessageDialog(QStringLiteral("The version page's download address is not a web address:\r\n") + download,
                          mtWarning, mbOK, mbOK, Parent);
        return;
    }
    ShellOpenFromOutside(download);
}
