#pragma once

#include "core/settings/StorageInterface.h"

#include <QString>
#include <QStringList>

class QObject;

// Settings export and import: all values of the program's settings key and of
// the shared key in one file, to move them to another computer or between the
// registry and a portable installation; and the copy of one key's values.
//
// The export file: UTF-8 without byte-order mark, CR LF after every line, one
// line per value (key path, value name, value; a field holding a comma, a
// double quote, CR or LF is quoted, inner quotes doubled). First the program's
// key and all below it, then the shared key and all below it, each in the
// store's dump order. Lines holding "Login,LastPassword," or
// "Login,LastPassword64," are left out. The file is written user-only (it
// holds the connection profiles) and replaces an existing one only when
// complete.
//
// UI thread. The export and the import take no storage lock; the key copy
// runs entirely under it.

// The stores and keys the export and import work on (the application
// manager's). Storage and CommonStorage may be the same store (registry mode).
struct TOptionsStores
{
    IOLStoragePtr Storage;
    QString RegKey;               // the program's settings key
    IOLStoragePtr CommonStorage;  // the store of the shared key
    QString CommonRegKey;         // the shared key; empty: no shared block
    QString AppName;              // names the proposed file and the filters
};

// The lines of an export, in file order.
QStringList CollectExportLines(const TOptionsStores &stores);

// Writes the export file. Raises EFCreateError / EWriteError when it cannot
// (a read-only folder, a full disk); an existing file then stays as it was.
void ExportAllOptionsToFile(const TOptionsStores &stores, const QString &fileName);

// Writes every record of an export file whose key is the program's key or
// below it into Storage, and the shared key's into CommonStorage; other
// records are passed over. Values of the same key and name are replaced,
// nothing is deleted. Returns whether any record was taken: false for an
// empty file, or one whose first record has fewer than three fields.
// A record whose key the store refuses raises (EOLKeyPathError from the
// registry store); values written before it stay. Raises EFOpenError when the
// file cannot be read.
bool ImportAllOptionsFromFile(const TOptionsStores &stores, const QString &fileName);

// Whether an import of this process took a value (ImportAllOptionsFromFile
// or ImportAllOptions): the imported options then stand until the next start,
// and a window does not write its own settings over them at exit. Set back
// only by SetOptionsImportedThisRun.
bool OptionsImportedThisRun();
void SetOptionsImportedThisRun(bool imported);

// The same with the dialogs: a save dialog, then the file (false when the
// user cancels; errors raise).
bool ExportAllOptions(const TOptionsStores &stores, QObject *owner = nullptr);
// An open dialog, the confirmation "Are you sure you want to replace current
// options with ones from the import file?", then the import; false when the
// user cancels either, else what the import returns.
bool ImportAllOptions(const TOptionsStores &stores, QObject *owner = nullptr);

// Copies every value of `sourceKey` in `source` to `destKey` in `dest`, except
// the names in `excludedNames` (letter case ignored), under the storage lock
// (waiting without limit). False when the lock could not be had (nothing
// copied). Store errors raise after the lock is released.
bool CopyStorageKeyValues(IOLStorage &source, IOLStorage &dest, const QString &sourceKey,
                          const QString &destKey, const QStringList &excludedNames);
