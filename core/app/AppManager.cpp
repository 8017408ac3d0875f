#include "core/app/AppManager.h"

#include "core/app/CmdLineUtils.h"
#include "core/dialogs/Dialogs.h"
#include "core/text/ConvertUtils.h"
#include "core/io/EncodingMngr.h"
#include "core/io/FileUtils.h"
#include "core/app/JumpListHelper.h"
#include "core/settings/KeyPath.h"
#include "core/log/Logger.h"
#include "core/format/NumberParse.h"
#include "core/settings/RegistryStorage.h"
#include "core/settings/SQLiteStaticStorage.h"
#include "platform/Exception.h"
#include "platform/ShellFolders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kSectionOrNameNotSet = QStringLiteral("Registry section or name not set.");

std::unique_ptr<TOlvarinAppManager> &theManager()
{
    static std::unique_ptr<TOlvarinAppManager> manager;
    return manager;
}

// The executable's folder without its trailing "/" (the root stays "/").
QString executableFolder()
{
    const QString path = CLManager().MyExePath;
    return path.size() > 1 && path.endsWith(u'/') ? path.chopped(1) : path;
}

QString sqliteBaseName(const QString &appName)
{
    const QString prefix = QStringLiteral("Olvarin");
    return appName.startsWith(prefix, Qt::CaseInsensitive) ? appName : prefix + appName;
}

} // namespace

TOlvarinAppManager::TOlvarinAppManager(const TAppRequiredParams &AAppParams)
    : FJumpList(std::make_unique<TJumpList>())
{
    if (AAppParams.FAppType == batNone)
        throw Exception(QStringLiteral("AppType not initialized in AppManager.Create"));
    FAppType = AAppParams.FAppType;
    FAppName = AAppParams.FAppName;
    FAppDisplayName = AAppParams.FAppDisplayName;
    FRegKey = AAppParams.FRegKey;
    FCommonRegKey = AAppParams.FCommonRegKey;
    // An empty prefix would make the start-up's clean-up mask "*", which
    // takes every old file of the temporary folder.
    if (!AAppParams.FTempFilePrefix.isEmpty())
        FTempFilePrefix = AAppParams.FTempFilePrefix;
    if (!AAppParams.FJumpListAppID.isEmpty())
        FJumpList->SetApplicationId(AAppParams.FJumpListAppID);
    SelectStorage();
}

TOlvarinAppManager::~TOlvarinAppManager() = default;

QString TOlvarinAppManager::portableChoice() const
{
    const TOLCLManager &cl = CLManager();
    if (cl.CLParamExists(QStringLiteral("Registry")))
        return QString();
    if (cl.CLParamExists(QStringLiteral("Portable"))) {
        const QString choice = cl.CLParamValue(QStringLiteral("Portable")).trimmed();
        return choice.isEmpty() ? QStringLiteral("Home") : choice;
    }
    const QString marker = executableFolder() + QStringLiteral("/portable.mode");
    if (!QFileInfo::exists(marker))
        return QString();
    QString choice;
    try {
        const TEncoding *encoding = nullptr;
        choice = LoadStringFromFile(marker, encoding).trimmed();
    } catch (const Exception &e) {
        // The marker says "portable" even when its text cannot be read.
        Log(QStringLiteral("portable.mode not read: ") + e.message());
    }
    return choice.isEmpty() ? QStringLiteral("Home") : choice;
}

void TOlvarinAppManager::SelectStorage()
{
    const QString choice = portableChoice();
    if (choice.compare(QLatin1String("home"), Qt::CaseInsensitive) == 0) {
        FPortableMode = bpmHome;
        FStorageDir = ShellFolders::roamingAppData() + QStringLiteral("/Olvarin Software");
    } else if (choice.compare(QLatin1String("Local"), Qt::CaseInsensitive) == 0) {
        FPortableMode = bpmLocal;
        FStorageDir = executableFolder();
    } else if (!choice.isEmpty() && QFileInfo(choice).isDir()) {
        FPortableMode = bpmCustom;
        FStorageDir = QDir(choice).absolutePath();
    }
    if (FPortableMode == bpmRegistry) {
        FStorage = std::make_shared<TRegStorage>();
        FCommonStorage = FStorage;
        return;
    }
    using Missing = TSQLiteStorage::TMissingFolder;
    FStorage = std::make_shared<TSQLiteStorage>(FStorageDir, sqliteBaseName(FAppName), Missing::RunWithoutFile);
    if (!FCommonRegKey.isEmpty()) {
        FCommonStorage = std::make_shared<TSQLiteStorage>(FStorageDir, QStringLiteral("OlvarinShared"),
                                                          Missing::RunWithoutFile);
    }
}

QString TOlvarinAppManager::StorageError() const
{
    for (const IOLStoragePtr &store : {FStorage, FCommonStorage}) {
        if (const auto *sqlite = dynamic_cast<const TSQLiteStorage *>(store.get())) {
            if (!sqlite->OpenError().isEmpty())
                return sqlite->FileName() + QStringLiteral(": ") + sqlite->OpenError();
        } else if (auto *registry = dynamic_cast<TRegStorage *>(store.get())) {
            if (const QString error = registry->OpenError(); !error.isEmpty())
                return registry->FileName() + QStringLiteral(": ") + error;
        }
    }
    return QString();
}

bool TOlvarinAppManager::StorageFolderMissing() const
{
    const auto *sqlite = dynamic_cast<const TSQLiteStorage *>(FStorage.get());
    return sqlite && !QFileInfo(FStorageDir).isDir();
}

void TOlvarinAppManager::WarnOfStorageError() const
{
    const QString error = StorageError();
    if (error.isEmpty())
        return;
    const QString message = QStringLiteral("The settings cannot be opened: ") + error;
    Log(QStringLiteral("Application Startup Error: ") + message);
    try {
        ShowMessageDialog(message + QStringLiteral("\n\nSettings will not be saved in this session."), mtWarning,
                          {mbOK}, mbOK);
    } catch (const std::exception &) {
        // No dialog service: the log still tells.
    }
}

QString TOlvarinAppManager::AppDisplayName() const
{
    return FAppDisplayName.isEmpty() ? FAppName : FAppDisplayName;
}

void TOlvarinAppManager::checkSectionAndName(const QString &Section, const QString &Name) const
{
    if (Section.isEmpty() || Name.isEmpty())
        throw Exception(kSectionOrNameNotSet);
}

QString TOlvarinAppManager::ReadString(const QString &Section, const QString &Name, const QString &vDefault)
{
    checkSectionAndName(Section, Name);
    return FStorage->ReadString(GetKey(Section), Name, vDefault);
}

bool TOlvarinAppManager::ReadBool(const QString &Section, const QString &Name, bool vDefault)
{
    return OneZeroToBool(ReadString(Section, Name, BoolToOneZero(vDefault)));
}

int TOlvarinAppManager::ReadInteger(const QString &Section, const QString &Name, int vDefault)
{
    checkSectionAndName(Section, Name);
    try {
        int value = 0;
        return TryStrToInt(ReadString(Section, Name, QString::number(vDefault)), value) ? value : vDefault;
    } catch (const Exception &) {
        return vDefault;
    }
}

void TOlvarinAppManager::WriteString(const QString &Section, const QString &Name, const QString &vVal)
{
    if (Name.isEmpty())
        throw Exception(kSectionOrNameNotSet);
    FStorage->WriteString(GetKey(Section), Name, vVal);
}

void TOlvarinAppManager::WriteBool(const QString &Section, const QString &Name, bool vVal)
{
    WriteString(Section, Name, BoolToOneZero(vVal));
}

void TOlvarinAppManager::WriteInteger(const QString &Section, const QString &Name, int vVal)
{
    WriteString(Section, Name, QString::number(vVal));
}

bool TOlvarinAppManager::SectionExists(const QString &Section)
{
    return FStorage->KeyExists(GetKey(Section));
}

void TOlvarinAppManager::EraseSection(const QString &Section)
{
    if (Section.isEmpty())
        throw Exception(kSectionOrNameNotSet);
    FStorage->DeleteKey(GetKey(Section));
}

void TOlvarinAppManager::GetValueNames(const QString &Section, QStringList &SL)
{
    if (Section.isEmpty())
        throw Exception(QStringLiteral("Registry section not set."));
    FStorage->GetValueNames(GetKey(Section), SL);
}

QString TOlvarinAppManager::GetKey(const QString &Section) const
{
    return JoinKeyPath(FRegKey, Section);
}

QString TOlvarinAppManager::GetCommonKey(const QString &Section) const
{
    return JoinKeyPath(FCommonRegKey, Section);
}

void TOlvarinAppManager::AddFileToDeleteList(const QString &AFileNameWithPath)
{
    FTempFileDeleteList.insert(AFileNameWithPath);
}

void TOlvarinAppManager::DeleteTempFiles()
{
    for (const QString &file : FTempFileDeleteList)
        QFile::remove(file);
}

void TOlvarinAppManager::DeleteWithMask(const QString &ADir, const QString &AMask, int ADaysOld)
{
    if (ADir.isEmpty() || AMask.isEmpty())
        return;
    constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // One name pattern: a mask given as QDir's filter text would be split at
    // blanks and semicolons into several, taking files the mask never named.
    QDir dir(ADir, QString(), QDir::NoSort, QDir::Files | QDir::Hidden | QDir::System | QDir::CaseSensitive);
    dir.setNameFilters({AMask});
    for (const QFileInfo &file : dir.entryInfoList()) {
        const qint64 ageMs = file.lastModified().toUTC().msecsTo(now);
        if (ageMs >= 0 && ageMs / kDayMs >= ADaysOld)
            QFile::remove(file.filePath());
    }
}

TOlvarinAppManager *GetAppManager()
{
    return theManager().get();
}

std::unique_ptr<TOlvarinAppManager> SetAppManager(std::unique_ptr<TOlvarinAppManager> manager)
{
    std::swap(theManager(), manager);
    return manager;
}

QString GetAppDisplayName()
{
    const TOlvarinAppManager *manager = GetAppManager();
    return manager ? manager->AppDisplayName() : QString();
}
