#pragma once

#include "core/options/BaseOptionHandler.h"

#include <functional>
#include <memory>

class QMenu;

// The main program's application options and the administrator policies.
//
// SetupOptions registers the application options with their defaults,
// migrates the options of the previous major version once (registry store
// only: when "\Software\Olvarin\Skarvel\Login" exists and RegKey + "\Login"
// does not), loads the stored values, and then registers the policy options
// and forces each one that a switch, the marker file "readonly.lic" beside
// the program or a registry value asks for:
//
//   ReadOnly               -ro     readonly.lic; AllowEditing "0" under
//                                  Software\Olvarin\Skarvel\Special or
//                                  Software\Olvarin\Special (HKCU, HKLM);
//                                  ReadOnly "1" under
//                                  Software\Policies\OlvarinSoftware\Corvane (HKCU)
//   NoPasswordSaving       -npws   any text of NoPasswordSaving under
//                                  Software\Olvarin\Special; also with Limit
//   NoPasswordChanging     -npwc   any text of NoPasswordChanging, as above
//   NoOptions              -no     "1" under ...\Corvane32\Special or ...\Olvarin\Special
//   Limit                  -limit  "1" under ...\Corvane32\Special or ...\Olvarin\Special
//   NoBuilder              -nb     "1" under ...\Corvane\Special, or under
//                                  Software\Policies\OlvarinSoftware\Corvane (HKCU)
//   HideWebUpdateMenuItem  -hwumi  "1" under Software\Olvarin\Special
//   NoURLLaunching                 "1" under Software\Olvarin\Special
//
// (keys relative to the hives, read in HKLM and HKCU unless one is named; a
// value that is not a string reads as empty). A forced policy reads "1" and is
// never stored, except NoURLLaunching, which a save writes. Policies are read
// from the user's hive too, so a user can add restrictions but never lift
// them. Switches come from the program's command line (CLManager).
//
// UI thread only.
class TAppOptionHandler : public TBaseOptionHandler
{
public:
    // Whether a font family is installed (QFontDatabase in the program); the
    // editor and grid fonts default to the first installed of two.
    using TFontInstalled = std::function<bool(const QString &family)>;

    TAppOptionHandler(IOLStoragePtr storage, const QString &appRegKey, const QString &appOptionsRegSection,
                      TFontInstalled fontInstalled = {});

    void SetupOptions() override;

    // The editor's and the result grid's context menus, set by the main
    // window at start-up for the tabs to show; not owned.
    QMenu *EditorPopupMenu = nullptr;
    QMenu *GridPopupMenu = nullptr;

private:
    void MigrateVersion1Options();
    void ApplyRestrictionOptions();

    TFontInstalled FFontInstalled;
};

// The program's option handler; null before the start-up made it.
TAppOptionHandler *GetAppOptionHandler();
// Whether a disconnect keeps the rows of the grids ("DataGridRetainData").
bool RetainGridDataOnDisconnect();
// Makes `handler` the program's (start-up and tests) and returns the one before.
std::unique_ptr<TAppOptionHandler> SetAppOptionHandler(std::unique_ptr<TAppOptionHandler> handler);
