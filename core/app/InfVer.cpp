/*
 * Fills a TInfoVersion with the running program's version data. Execute without arguments settles
 * which module is meant and goes on only if that is the running executable; it then passes the
 * record from ProgramVersionResource to the other Execute, which copies the texts and derives the
 * version parts, MajorMinor and the bitness text. The record joins build-time macros with names
 * read from the executable's path.
 */
#include "core/app/InfVer.h"

#include "core/app/VersionConfig.h"
#include "platform/ProgramFile.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

// Canonical paths resolve symbolic links, so a link to the executable matches it. A file that does
// not exist has an empty canonical path; without the first test a missing module would equal an
// unresolved executable.
bool isRunningExecutable(const QString &path)
{
    const QString running = QFileInfo(ProgramFilePath()).canonicalFilePath();
    return !running.isEmpty() && QFileInfo(path).canonicalFilePath() == running;
}

} // namespace

TVersionResource ProgramVersionResource()
{
    const QFileInfo exe(ProgramFilePath());
    const QString appName = QCoreApplication::instance() ? QCoreApplication::applicationName() : QString();
    const QString product = appName.isEmpty() ? exe.completeBaseName() : appName;
    TVersionResource r;
    r.CompanyName = QStringLiteral(OLVARIN_COMPANY_NAME);
    r.FileDescription = product;
    r.FileVersion = QStringLiteral(OLVARIN_FILE_VERSION);
    r.InternalName = exe.completeBaseName();
    r.LegalCopyright = QStringLiteral(OLVARIN_LEGAL_COPYRIGHT);
    r.OriginalFilename = exe.fileName();
    r.ProductName = product;
    r.ProductVersion = QStringLiteral(OLVARIN_PRODUCT_VERSION);
    const QString releaseDate = QStringLiteral(OLVARIN_RELEASE_DATE);
    if (!releaseDate.isEmpty())
        r.ReleaseDate = releaseDate;
    return r;
}

void TInfoVersion::Execute()
{
    if (FModuleName.isEmpty())
        FModuleName = ProgramFilePath();
    if (isRunningExecutable(FModuleName))
        Execute(ProgramVersionResource());
}

void TInfoVersion::Execute(const TVersionResource &Resource)
{
    FCompanyName = Resource.CompanyName;
    FFileDescription = Resource.FileDescription;
    FFileVersion = Resource.FileVersion;
    FInternalName = Resource.InternalName;
    FLegalCopyright = Resource.LegalCopyright;
    FOriginalFilename = Resource.OriginalFilename;
    FProductName = Resource.ProductName;
    FProductVersion = Resource.ProductVersion;
    if (Resource.ReleaseDate)
        FReleaseDate = *Resource.ReleaseDate;

    QString *const parts[] = {&FMajor, &FMinor, &FRelease, &FBuild};
    // "2.5" gives 2, 5, 0, 0; "1..3.4.9" gives 1, 0, 3, 4, and the fifth part is dropped.
    const QStringList texts = FFileVersion.split(u'.');
    for (qsizetype i = 0; i < 4; ++i) {
        const QString part = i < texts.size() ? texts[i] : QString();
        *parts[i] = part.isEmpty() ? QStringLiteral("0") : part;
    }
    FMajorMinor = FMajor + u'.' + FMinor;
    FBitnessString = sizeof(void *) == 8 ? QStringLiteral("64bit") : QStringLiteral("32bit");
}
