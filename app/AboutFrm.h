#pragma once

#include <QDialog>

class QLabel;
class TInfoVersion;

// The about box: the program's name, logo, version, release date and legal
// notice, and a link to the maker's web site when the build names one (the
// CMake setting OLVARIN_WEB_SITE). A logo that cannot be read leaves the
// picture out; nothing else here can fail. UI thread only.
class TAboutBox : public QDialog
{
    Q_OBJECT

public:
    explicit TAboutBox(QWidget *parent = nullptr);

    // Fills the texts from a version resource (the constructor reads the
    // running program's).
    void ShowVersion(const TInfoVersion &Version);

    // "Version: " + major.minor + "  Build: " + build + " - 64bit".
    static QString VersionText(const TInfoVersion &Version);
    // The web site's address of this build; empty when it names none.
    static QString WebSiteAddress();

    QLabel *SloganLabel = nullptr;
    QLabel *AppNameLabel = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *VersionLabel = nullptr;
    QLabel *ReleaseDateLabel = nullptr;
    QLabel *LegalLabel = nullptr;
    QLabel *WebSiteURLLabel = nullptr;
};
