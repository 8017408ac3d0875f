#pragma once

#include "core/settings/StorageInterface.h"

#include <QFlags>
#include <QString>
#include <QStringList>

#include <memory>
#include <set>

class TJumpList;

// Who the program is and where its settings live.
//
// The one application manager of a program is made by the start-up
// (SetAppManager) and reached everywhere through GetAppManager. It chooses the
// settings store once, from the command line and a marker file beside the
// program (see SelectStorage below), reads and writes single values by
// section under RegKey, owns the jump list, and keeps a list of temporary
// files to delete. Form placements are in core/gui/FormPlacement.h.
//
// Store choice, in this order:
//   "-Registry"                 the registry (wins over everything below)
//   "-Portable[:choice]"        the choice, trimmed; "Home" when empty
//   "portable.mode" beside the executable: its whole text (by byte-order
//                               mark, else UTF-8 when valid, else ANSI),
//                               trimmed; "Home" when empty
// A choice "Home" (any case) keeps the settings in "Olvarin Software" in the
// roaming application-data folder, "Local" (any case) in the executable's
// folder, and any other existing folder there; a missing folder, or no choice,
// means the registry. With a folder the program's store is the SQLite file
// named after AppName (with "Olvarin" put in front unless it begins with it),
// and, when CommonRegKey is set, the shared store "OlvarinShared.db" beside
// it. When a file cannot be opened or its folder made, that store runs
// without its file (reads give defaults, writes are lost) and StorageError()
// says why, for the start-up to tell the user.
//
// None of the section methods takes the storage lock. UI thread only.

enum TOlvarinAppType { batNone, batOracle, batVuntal, batUtility };
enum TPortableMode { bpmRegistry, bpmHome, bpmLocal, bpmCustom };

enum TFormStateOption {
    fsoNone = 0,
    fsoPosition = 0x1,
    fsoSize = 0x2,
    fsoMaximized = 0x4,
    fsoCenterOnMainForm = 0x8,
};
Q_DECLARE_FLAGS(TFormStateOptions, TFormStateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFormStateOptions)

struct TAppRequiredParams
{
    TOlvarinAppType FAppType = batNone;
    QString FAppName;          // also the base of the settings file and log names
    QString FAppDisplayName;
    QString FRegKey;           // absolute key of the program's settings
    QString FCommonRegKey;     // absolute key shared with the other program; may be empty
    QString FJumpListAppID;    // may be empty
    QString FTempFilePrefix;
};

class TOlvarinAppManager
{
public:
    // Raises "AppType not initialized in AppManager.Create" for batNone.
    explicit TOlvarinAppManager(const TAppRequiredParams &AAppParams);
    ~TOlvarinAppManager();

    TOlvarinAppManager(const TOlvarinAppManager &) = delete;
    TOlvarinAppManager &operator=(const TOlvarinAppManager &) = delete;

    TOlvarinAppType AppType() const { return FAppType; }
    void SetAppType(TOlvarinAppType Value) { FAppType = Value; }
    TPortableMode PortableMode() const { return FPortableMode; }
    // The folder of the SQLite files (no trailing "/"); empty for the registry.
    const QString &StorageDir() const { return FStorageDir; }
    const IOLStoragePtr &Storage() const { return FStorage; }
    // The registry store itself in registry mode; null in portable mode
    // without CommonRegKey.
    const IOLStoragePtr &CommonStorage() const { return FCommonStorage; }
    // Why a settings file could not be opened (a damaged file, which stays
    // untouched) or can only be read; empty when all are open for writing.
    QString StorageError() const;
    // Whether the folder of the settings files is missing (it could not be made).
    bool StorageFolderMissing() const;
    // Start-up of either program: when StorageError() is not empty, logs it
    // and warns the user once, naming the file and the error, that settings
    // will not be saved in this session.
    void WarnOfStorageError() const;

    const QString &RegKey() const { return FRegKey; }
    const QString &CommonRegKey() const { return FCommonRegKey; }
    const QString &AppName() const { return FAppName; }
    void SetAppName(const QString &Value) { FAppName = Value; }
    // The display name, or AppName when it is empty.
    QString AppDisplayName() const;
    void SetAppDisplayName(const QString &Value) { FAppDisplayName = Value; }
    const QString &StyleName() const { return FStyleName; }
    void SetStyleName(const QString &Value) { FStyleName = Value; }
    TJumpList &JumpList() const { return *FJumpList; }
    const QString &TempFilePrefix() const { return FTempFilePrefix; }
    void SetTempFilePrefix(const QString &Value) { FTempFilePrefix = Value; }

    // Values of key RegKey + "\" + Section. Read* and Write* raise "Registry
    // section or name not set." for an empty name (Read* also for an empty
    // section; Write* raise "Relative key path cannot be empty." for it).
    // ReadInteger gives vDefault for a text that is not a decimal 32-bit
    // number and for any error of the store.
    QString ReadString(const QString &Section, const QString &Name, const QString &vDefault);
    bool ReadBool(const QString &Section, const QString &Name, bool vDefault);
    int ReadInteger(const QString &Section, const QString &Name, int vDefault);
    void WriteString(const QString &Section, const QString &Name, const QString &vVal);
    void WriteBool(const QString &Section, const QString &Name, bool vVal);
    void WriteInteger(const QString &Section, const QString &Name, int vVal);

    bool SectionExists(const QString &Section);
    // Raises "Registry section or name not set." for an empty section.
    void EraseSection(const QString &Section);
    // Fills SL; raises "Registry section not set." for an empty section.
    void GetValueNames(const QString &Section, QStringList &SL);

    // RegKey / CommonRegKey joined with a section (key-path checks apply).
    QString GetKey(const QString &Section) const;
    QString GetCommonKey(const QString &Section) const;

    // Temporary files to delete at exit, by full name (compared exactly: two
    // names that differ in letter case are two files).
    void AddFileToDeleteList(const QString &AFileNameWithPath);
    // Deletes what it can; the list stays as it is.
    void DeleteTempFiles();
    const std::set<QString> &TempFiles() const { return FTempFileDeleteList; }

    // Deletes the files directly in ADir (not in sub-folders) whose names
    // match AMask ("*" and "?", letter case counts) and whose last change is
    // ADaysOld or more whole days ago (whole days: the age in 24-hour steps,
    // rounded down). Nothing when ADir or AMask is empty; failures are
    // passed over.
    void DeleteWithMask(const QString &ADir, const QString &AMask, int ADaysOld);

private:
    void SelectStorage();
    QString portableChoice() const;
    void checkSectionAndName(const QString &Section, const QString &Name) const;

    TOlvarinAppType FAppType = batNone;
    TPortableMode FPortableMode = bpmRegistry;
    QString FStorageDir;
    IOLStoragePtr FStorage;
    IOLStoragePtr FCommonStorage;
    QString FRegKey;
    QString FCommonRegKey;
    QString FAppName;
    QString FAppDisplayName;
    QString FStyleName;
    std::unique_ptr<TJumpList> FJumpList;
    QString FTempFilePrefix = QStringLiteral("OlvarinTemp");
    std::set<QString> FTempFileDeleteList;
};

// The program's application manager; null before the start-up made it.
TOlvarinAppManager *GetAppManager();
// Makes `manager` the program's (start-up and tests) and returns the one
// before it.
std::unique_ptr<TOlvarinAppManager> SetAppManager(std::unique_ptr<TOlvarinAppManager> manager);
// The program's display name; empty before the start-up.
QString GetAppDisplayName();
