#pragma once

#include <QString>

#include <optional>

// The program's version information, as the about box, the version check and
// the diagnostics report show it.

// What a program's version resource holds. Programs on this platform carry no
// resource: the build supplies version, company, copyright and release date
// (from the project's version in CMake), the running executable its names.
struct TVersionResource
{
    QString CompanyName;
    QString FileDescription;
    QString FileVersion;        // "major.minor.release.build"
    QString InternalName;
    QString LegalCopyright;
    QString OriginalFilename;
    QString ProductName;
    QString ProductVersion;
    std::optional<QString> ReleaseDate;   // none unless the build names one
};

// The running program's resource. Product name and description are the
// application name (QCoreApplication::applicationName) or else the
// executable's base name. Thread-safe once the application object exists.
TVersionResource ProgramVersionResource();

// The version of one module, read by Execute. All fields are texts; the
// version parts are "0" until read. One thread at a time.
class TInfoVersion
{
public:
    // Fills the fields from the running program's resource when ModuleName is
    // empty (it becomes the executable's path) or names the running
    // executable. Another module's resource cannot be read here: the fields
    // then keep their values. Never raises.
    void Execute();
    // Fills the fields from the given resource.
    void Execute(const TVersionResource &Resource);

    const QString &CompanyName() const { return FCompanyName; }
    const QString &FileDescription() const { return FFileDescription; }
    const QString &FileVersion() const { return FFileVersion; }
    const QString &InternalName() const { return FInternalName; }
    const QString &LegalCopyright() const { return FLegalCopyright; }
    const QString &OriginalFilename() const { return FOriginalFilename; }
    const QString &ProductName() const { return FProductName; }
    const QString &ProductVersion() const { return FProductVersion; }
    // Empty when the resource names no release date.
    const QString &ReleaseDate() const { return FReleaseDate; }
    // The first four dot-separated parts of FileVersion; "0" for a missing or
    // empty part.
    const QString &Major() const { return FMajor; }
    const QString &Minor() const { return FMinor; }
    const QString &Release() const { return FRelease; }
    const QString &Build() const { return FBuild; }
    // Major "." Minor.
    const QString &MajorMinor() const { return FMajorMinor; }
    // "64bit" or "32bit": the build's pointer size.
    const QString &BitnessString() const { return FBitnessString; }

    const QString &ModuleName() const { return FModuleName; }
    void SetModuleName(const QString &Value) { FModuleName = Value; }

private:
    QString FCompanyName;
    QString FFileDescription;
    QString FFileVersion;
    QString FInternalName;
    QString FLegalCopyright;
    QString FOriginalFilename;
    QString FProductName;
    QString FProductVersion;
    QString FReleaseDate;
    QString FMajor = QStringLiteral("0");
    QString FMinor = QStringLiteral("0");
    QString FRelease = QStringLiteral("0");
    QString FBuild = QStringLiteral("0");
    QString FMajorMinor;
    QString FBitnessString;
    QString FModuleName;
};
