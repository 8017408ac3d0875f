/*
 * Evaluates a table of administrator policies and forces the matching options to "1". SetupOptions
 * registers the two fixed options and hands over to ReadPolicySettings, which walks the table row
 * by row: switch first, then marker file, then the row's registry places in order, stopping at the
 * first that applies. Registry reads go through FReader, so the caller of the constructor can
 * supply another source of values.
 */
#include "transfer/TranvexLiteOptionHandler.h"

#include "core/app/CmdLineUtils.h"
#include "core/settings/RegistryUtils.h"

#include <QFileInfo>

#include <vector>

namespace {

using Hive = Registry::Hive;

struct Source
{
    Hive hive;
    bool view64;
    const char *key;
};

// How a registry text is judged. The whole text is compared, so "01" or "1 " does not count as
// "1".
enum class Test { IsOne, IsZero, NotEmpty };

// One row of the table. The order of its sources only decides how soon the search stops, as a
// source can turn the policy on but not off.
struct Policy
{
    const char *option;
    const char *switchName;
    bool marker;              // "readonly.lic" beside the program
    const char *valueName;
    Test test;
    std::vector<Source> sources;
};

constexpr const char *kMaker = "Software\\Olvarin\\Special";
// The keys the main program's policies read for the same options.
constexpr const char *kOlderReadOnly = "Software\\Olvarin\\Skarvel\\Special";
constexpr const char *kOlderRestrict = "Software\\Olvarin\\Corvane32\\Special";

constexpr Hive CU = Hive::CurrentUser;
constexpr Hive LM = Hive::LocalMachine;

std::vector<Source> userFirst(const char *key)
{
    return {{CU, false, key}, {LM, false, key}, {LM, true, key}};
}

std::vector<Source> machineFirst(const char *key)
{
    return {{LM, false, key}, {LM, true, key}, {CU, false, key}};
}

// Takes the first list by value, so it can be extended and returned while the second stays
// untouched.
std::vector<Source> join(std::vector<Source> a, const std::vector<Source> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<Policy> &policies()
{
    // Built once, on the first call. Limit stays behind NoPasswordSaving because its row also sets
    // that option, which must be registered by then.
    static const std::vector<Policy> list = {
        {"RemoveImportDeleteOption", "rido", false, "RemoveImportDeleteOption", Test::IsOne, userFirst(kMaker)},
        {"ReadOnly", "ro", true, "AllowEditing", Test::IsZero, join(userFirst(kOlderReadOnly), userFirst(kMaker))},
        {"NoPasswordSaving", "npws", false, "NoPasswordSaving", Test::NotEmpty, machineFirst(kMaker)},
        {"NoOptions", "no", false, "NoOptions", Test::IsOne,
         join(machineFirst(kOlderRestrict), machineFirst(kMaker))},
        {"Limit", "limit", false, "Limit", Test::IsOne, join(machineFirst(kOlderRestrict), machineFirst(kMaker))},
    };
    return list;
}

QString readRegistry(Hive hive, bool view64, const QString &key, const QString &name, const QString &defaultValue)
{
    return view64 ? ReadRegistryString64(hive, key, name, defaultValue)
                  : ReadRegistryString(hive, key, name, defaultValue);
}

} // namespace

// An empty reader is replaced by readRegistry, so FReader can be called without a test.
TTranvexLiteOptionHandler::TTranvexLiteOptionHandler(IOLStoragePtr storage, const QString &appRegKey,
                                                     const QString &appOptionsRegSection, TRegistryReader reader)
    : TBaseOptionHandler(std::move(storage), appRegKey, appOptionsRegSection)
    , FReader(reader ? std::move(reader) : TRegistryReader(readRegistry))
{
}

void TTranvexLiteOptionHandler::SetupOptions()
{
    AddOption(QStringLiteral("ZCacheLobs"), QStringLiteral("1"));
    AddOption(QStringLiteral("UseMetaManager"), QStringLiteral("0"));
    ReadPolicySettings();
}

void TTranvexLiteOptionHandler::ReadPolicySettings()
{
    for (const Policy &policy : policies()) {
        const QString option = QString::fromLatin1(policy.option);
        // Registered before anything is evaluated, so the option exists with "0" even when its
        // sources raise.
        AddOption(option, QStringLiteral("0"), QString(), false, false);
        bool applies = false;
        try {
            applies = policy.switchName && CLManager().CLParamExists(QLatin1String(policy.switchName));
            if (!applies && policy.marker)
                applies = QFileInfo::exists(CLManager().MyExePath + QStringLiteral("readonly.lic"));
            const QString name = QString::fromLatin1(policy.valueName);
            // A missing AllowEditing allows editing.
            const QString missing = policy.test == Test::IsZero ? QStringLiteral("1") : QString();
            // Does not run at all when a switch or the marker already applied. For ReadOnly, a
            // user value of "1" fails the test and the search goes on; a machine value of "0" then
            // applies and ends it.
            for (auto it = policy.sources.begin(); !applies && it != policy.sources.end(); ++it) {
                const QString text = FReader(it->hive, it->view64, QString::fromLatin1(it->key), name, missing);
                switch (policy.test) {
                case Test::IsOne: applies = text == u"1"; break;
                case Test::IsZero: applies = text == u"0"; break;
                case Test::NotEmpty: applies = !text.isEmpty(); break;
                }
            }
        } catch (const std::exception &) {
            // A policy whose sources cannot be read stays off; the others go on.
            applies = false;
        }
        if (!applies)
            continue;
        SetOption(option, QStringLiteral("1"), true, false);
        if (option == u"Limit")
            SetOption(QStringLiteral("NoPasswordSaving"), QStringLiteral("1"), true, false);
    }
}
