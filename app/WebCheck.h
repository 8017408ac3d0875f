#pragma once

#include <QString>
#include <QStringList>

// The version page of the web check: one small UTF-8 text page holding the
// newest version ("fversion"), its release date ("fdate") and the download
// address ("furl"), each found by its key. In the first line that contains the
// key (letter case counts), the text after the key and one more character is
// the value; when it begins with a double quote, the value is the text up to
// the closing one, two double quotes inside standing for one.
//
// The page is fetched once, on the first question (HttpGetText, reload, with
// TimeoutMs). Any failure, and an empty page, leave the single line "FAILED":
// the questions then answer empty texts and nothing is shown; the caller
// tells the user that no new version was found.
//
// UI thread: the first question blocks while the page loads (see HttpGetText).
// Whether a download address from the page may be handed to the desktop's
// browser: an absolute http or https address with a host. Anything else (a
// local file, a program, another scheme) is not to be opened.
bool IsWebDownloadURL(const QString &Url);

class TOLWebCheck
{
public:
    // The page's address (the option "VersionCheckURL"); set before the
    // first question.
    QString WebURL;
    int TimeoutMs = 30000;

    QString GetVersion();
    QString GetDate();
    QString GetDownloadURL();

    // The page's version against LocalVersion, both dotted numbers compared
    // part by part as numbers, a missing part counting as 0: above 0 when the
    // page's is newer, 0 when equal, below 0 when older. A page without a
    // version (or that failed to load) gives -1. A part that is not a decimal
    // number raises EConvertError.
    int CompareVersion(const QString &LocalVersion);

    // The page's lines (loaded on first use).
    const QStringList &DataList();

    // The value of Key in the lines of a page (see above); empty when no line
    // holds the key.
    static QString GetPageValue(const QStringList &Lines, const QString &Key);

private:
    void LoadPage();
    QString GetPageValue(const QString &Key);

    QStringList FDataList;
};
