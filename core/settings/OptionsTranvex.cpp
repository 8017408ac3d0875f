/*
 * Moves settings between stores and an export file, and copies the values of one key to another.
 * Export gathers dump lines from the stores, filters out the saved login password and writes the
 * rest in one go; import reads the file record by record and picks the store by the record's key.
 * The dialog versions put a file choice, and for import a confirmation, in front of the same
 * steps. An import also sets a process-wide flag that callers can query and reset.
 */
#include "core/settings/OptionsTranvex.h"

#include "core/io/DelimFileUtils.h"
#include "core/dialogs/Dialogs.h"
#include "core/io/FileUtils.h"
#include "core/settings/MutexUtils.h"
#include "core/text/SplitUtils.h"

#include <memory>

namespace {

constexpr int kImportBufferSize = 32768;

QString exportFileName(const TOptionsStores &stores)
{
    return stores.AppName + QStringLiteral(".OlOptExport");
}

// The key itself or a key below it; a key that merely begins with the same
// text ("...\Skarvel2X") belongs to another program.
bool isAtOrBelow(const QString &key, const QString &root)
{
    // An empty root matches nothing, so a missing shared key takes no records. With root "\A\B",
    // the keys "\a\b" and "\A\B\C" match, while "\A\BX" fails on the character after the root.
    if (root.isEmpty() || !key.startsWith(root, Qt::CaseInsensitive))
        return false;
    return key.size() == root.size() || key.at(root.size()) == u'\\';
}

bool chooseFile(const TOptionsStores &stores, TFileDialogKind kind, QObject *owner, QString &fileName)
{
    // Each dialog remembers its folder for the run.
    static std::unique_ptr<TFileDialogState> saveState;
    static std::unique_ptr<TFileDialogState> openState;
    TFileDialogRequest request;
    request.Kind = kind;
    request.FileName = exportFileName(stores);
    request.Owner = owner;
    if (kind == TFileDialogKind::Save) {
        request.DefaultExtension = QStringLiteral("OlOptExport");
        request.FileTypes = {{stores.AppName + QStringLiteral(" Export File"), QStringLiteral("*.OlOptExport")}};
        request.OverwriteWarning = true;
    } else {
        request.DefaultExtension = QStringLiteral("csv");
        request.FileTypes = {{stores.AppName + QStringLiteral(" Options Export"), QStringLiteral("*.OlOptExport")}};
    }
    TFileDialogResult result;
    // Cancelling and returning without a file count alike, and fileName is then left unchanged.
    if (!DialogService().FileDialog(request, result, kind == TFileDialogKind::Save ? saveState : openState)
        || result.Files.isEmpty())
        return false;
    fileName = result.Files.first();
    return true;
}

bool gOptionsImported = false;

bool importRecords(const TOptionsStores &stores, TDelimRecordReader &reader)
{
    // A record needs key, name and value. With fewer fields at the start nothing is written and
    // the flag stays as it was.
    if (reader.FieldCount() <= 2)
        return false;
    bool taken = false;
    for (; !reader.Eof(); reader.NextRecord()) {
        taken = true;
        // Set before the write: values written before a failure stand too.
        gOptionsImported = true;
        const QString key = reader.GetField(0);
        // The program's key is tested first, so a record that fits both roots goes to Storage
        // alone.
        if (isAtOrBelow(key, stores.RegKey))
            stores.Storage->WriteString(key, reader.GetField(1), reader.GetField(2));
        else if (isAtOrBelow(key, stores.CommonRegKey))
            stores.CommonStorage->WriteString(key, reader.GetField(1), reader.GetField(2));
    }
    return taken;
}

} // namespace

bool OptionsImportedThisRun()
{
    return gOptionsImported;
}

void SetOptionsImportedThisRun(bool imported)
{
    gOptionsImported = imported;
}

QStringList CollectExportLines(const TOptionsStores &stores)
{
    QStringList lines;
    // Passing true appends, which keeps this block in front of the shared one.
    stores.Storage->GetKeyData(stores.RegKey + QStringLiteral("\\*"), lines, true);
    if (!stores.CommonRegKey.isEmpty())
        stores.CommonStorage->GetKeyData(stores.CommonRegKey + QStringLiteral("\\*"), lines, true);
    // Earlier versions kept the last login password in a "Login" key; it never
    // leaves. The record's key and name decide: a value that merely holds the
    // same text is exported like any other.
    lines.removeIf([](const QString &line) {
        // Splitting undoes the quoting, so a comma inside a quoted value does not raise the field
        // count above three.
        QStringList fields;
        SplitCommaText(line, fields);
        return fields.size() == 3 && fields[0].endsWith(QLatin1String("Login"))
               && (fields[1] == QLatin1String("LastPassword") || fields[1] == QLatin1String("LastPassword64"));
    });
    return lines;
}

void ExportAllOptionsToFile(const TOptionsStores &stores, const QString &fileName)
{
    // Collected in full before the file is touched, so a store that raises leaves an existing file
    // alone.
    const QStringList lines = CollectExportLines(stores);
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toUtf8() + "\r\n";
    // The file holds every connection profile: readable by the user alone.
    SaveBytesToFile(bytes, fileName, true);
}

bool ImportAllOptionsFromFile(const TOptionsStores &stores, const QString &fileName)
{
    const auto reader = TDelimRecordReader::CreateCSV(fileName, kImportBufferSize);
    return importRecords(stores, *reader);
}

bool ExportAllOptions(const TOptionsStores &stores, QObject *owner)
{
    QString fileName;
    if (!chooseFile(stores, TFileDialogKind::Save, owner, fileName))
        return false;
    ExportAllOptionsToFile(stores, fileName);
    return true;
}

bool ImportAllOptions(const TOptionsStores &stores, QObject *owner)
{
    QString fileName;
    if (!chooseFile(stores, TFileDialogKind::Open, owner, fileName))
        return false;
    // Created before the question, so a file that cannot be opened raises without asking the user
    // first.
    const auto reader = TDelimRecordReader::CreateCSV(fileName, kImportBufferSize);
    if (ShowMessageDialog(QStringLiteral("Are you sure you want to replace current options with ones from the import file?"),
                          mtInformation, mbOK | mbCancel, mbCancel, owner)
        != mrOk)
        return false;
    return importRecords(stores, *reader);
}

bool CopyStorageKeyValues(IOLStorage &source, IOLStorage &dest, const QString &sourceKey,
                          const QString &destKey, const QStringList &excludedNames)
{
    // Declared ahead of the work so that its destructor releases the lock on every way out, also
    // when a store raises halfway.
    TRegWriteLockScope lock;
    if (!lock.Acquired())
        return false;
    QStringList names;
    source.GetValueNames(sourceKey, names);
    for (const QString &name : std::as_const(names)) {
        if (excludedNames.contains(name, Qt::CaseInsensitive))
            continue;
        // Values travel as text. Names already in destKey but absent from the source are not
        // removed.
        dest.WriteString(destKey, name, source.ReadString(sourceKey, name, QString()));
    }
    return true;
}
