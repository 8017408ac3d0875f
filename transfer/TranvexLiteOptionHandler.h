#pragma once

#include "core/options/BaseOptionHandler.h"
#include "platform/Registry.h"

#include <functional>

// The import/export program's options. It does not use the main program's
// application options: nothing is loaded from or saved to the store, every
// option keeps its default unless an administrator policy forces it to "1".
//
// SetupOptions registers "ZCacheLobs" ("1") and "UseMetaManager" ("0"), read
// by the connection manager, then ReadPolicySettings registers and evaluates
// the policy options (default "0", never loaded nor stored), each from the
// first source that applies, in this order:
//
//   RemoveImportDeleteOption  -rido;  "1" under the maker's key: HKCU, HKLM, HKLM-64
//   ReadOnly                  -ro; "readonly.lic" beside the program; AllowEditing
//                             "0" (missing counts as "1") under the older key, then
//                             the maker's key: HKCU, HKLM, HKLM-64 each
//   NoPasswordSaving          -npws;  any non-empty text under the maker's key:
//                             HKLM, HKLM-64, HKCU
//   NoOptions                 -no;    "1" under the older key, then the maker's
//                             key: HKLM, HKLM-64, HKCU each
//   Limit                     -limit; as NoOptions; also forces NoPasswordSaving
//
// The maker's key is "Software\Olvarin\Special"; the older key of an option is
// the one the main program's policies read for it, so one administrator
// setting governs both programs. This platform has one registry view: HKLM-64
// reads the machine hive again. Switches come from the program's command line
// (CLManager), the program's folder from CLManager().MyExePath. A user's "1"
// never lifts a machine's "0": every source can only turn a policy on.
//
// A read that fails counts as absent; an exception while one policy is
// evaluated leaves that policy off and the others are still evaluated.
//
// UI thread only; evaluation costs a handful of registry reads at start-up.
class TTranvexLiteOptionHandler : public TBaseOptionHandler
{
public:
    // One registry read: the value's text, or `defaultValue` when absent.
    // `view64` asks for the machine's 64-bit view.
    using TRegistryReader = std::function<QString(Registry::Hive hive, bool view64, const QString &key,
                                                  const QString &name, const QString &defaultValue)>;

    TTranvexLiteOptionHandler(IOLStoragePtr storage, const QString &appRegKey, const QString &appOptionsRegSection,
                              TRegistryReader reader = {});

    void SetupOptions() override;
    void ReadPolicySettings();

private:
    TRegistryReader FReader;
};
