/*
 * Turns a manager's public fields into a request for the dialog service and copies a confirmed
 * answer back into them. Execute drives the exchange: PrepareRequest builds the common part,
 * FillRequest adds what the open or save manager needs, and TakeResult receives what only that
 * kind returns. FState, FExecuted and FClientGuid outlive a call, so a later Execute continues
 * with the same dialog state and GUID.
 */
#include "core/dialogs/FileDialogManager.h"

#include "core/io/EncodingMngr.h"
#include "core/text/SplitUtils.h"

#include <QDir>
#include <QFileInfo>

namespace {

QStringList encodingNames(bool includeAutoDetect)
{
    QStringList names;
    SplitCommaText(EncodingNameList(includeAutoDetect), names);
    return names;
}

} // namespace

QList<QPair<QString, QString>> SplitFileTypeList(const QString &fileTypeList)
{
    const QStringList parts = fileTypeList.split(u'|');
    QList<QPair<QString, QString>> pairs;
    // Stepping by two and requiring i + 1 drops an unpaired last name: "A|*.a|B" has three parts
    // and yields only (A, *.a).
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        pairs.append({parts[i].trimmed(), parts[i + 1].trimmed()});
    return pairs;
}

QString FileExtension(const QString &fileName)
{
    // A slash after the last dot means that the dot belongs to a folder: "/a.b/c" has no
    // extension.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0 || fileName.indexOf(u'/', dot) >= 0)
        return {};
    return fileName.mid(dot);
}

TFileDialogManager::TFileDialogManager(TFileDialogKind kind) : FKind(kind)
{
}

TFileDialogManager::~TFileDialogManager() = default;

QString TFileDialogManager::EncodingName() const
{
    return EncodingIndex >= 0 && EncodingIndex < EncodingList.size() ? EncodingList[EncodingIndex]
                                                                     : QString();
}

TFileDialogRequest TFileDialogManager::PrepareRequest(QObject *parent,
                                                      const QString &clientGuid) const
{
    TFileDialogRequest r;
    r.Kind = FKind;
    // Once executed, the GUID of the first call wins and the argument is ignored.
    r.ClientGuid = FExecuted ? FClientGuid : clientGuid;
    r.FileTypes = SplitFileTypeList(FileTypeList);
    r.FileTypeIndex = FileTypeIndex;
    if (UseEncoding) {
        r.EncodingList = EncodingList;
        r.EncodingIndex = EncodingIndex;
    }
    r.DefaultExtension = DefaultExtension;
    r.Folder = DefaultFolder;
    r.FileName = FileName;
    // "/a/b.sql" splits into folder "/a" and name "b.sql". For "/b.sql" the slash is at 0, where
    // left(0) would give an empty folder, hence the explicit root.
    const qsizetype slash = FileName.lastIndexOf(u'/');
    if (slash >= 0) {
        r.Folder = slash == 0 ? QStringLiteral("/") : FileName.left(slash);
        r.FileName = FileName.mid(slash + 1);
    }
    r.Owner = parent;
    FillRequest(r);
    return r;
}

bool TFileDialogManager::Execute(QObject *parent, const QString &clientGuid)
{
    const TFileDialogRequest request = PrepareRequest(parent, clientGuid);
    // The GUID is fixed by the first call even if the user then cancels.
    if (!FExecuted) {
        FExecuted = true;
        FClientGuid = clientGuid;
    }
    TFileDialogResult result;
    // A confirmation without files counts as a cancel, so first() below has an element to return.
    if (!DialogService().FileDialog(request, result, FState) || result.Files.isEmpty())
        return false;
    FFiles = result.Files;
    FileName = result.Files.first();
    FileTypeIndex = result.FileTypeIndex;
    // PrepareRequest sent no encoding in this case, so the returned index would mean nothing here.
    if (UseEncoding)
        EncodingIndex = result.EncodingIndex;
    TakeResult(result);
    // The main window resolves relative names against the current folder,
    // so it follows the user's last choice.
    QDir::setCurrent(QFileInfo(FileName).absolutePath());
    return true;
}

TOpenFileDialogManager::TOpenFileDialogManager() : TFileDialogManager(TFileDialogKind::Open)
{
    EncodingList = encodingNames(true);
}

void TOpenFileDialogManager::FillRequest(TFileDialogRequest &request) const
{
    request.UseTabOptions = UseTabOptions;
    request.AllowMultiSelect = AllowMultiSelect;
}

void TOpenFileDialogManager::TakeResult(const TFileDialogResult &result)
{
    // Without tab options the index goes back to 0, so a choice from an earlier Execute does not
    // linger.
    FTabTypeIndex = UseTabOptions ? result.TabTypeIndex : 0;
}

TSaveFileDialogManager::TSaveFileDialogManager() : TFileDialogManager(TFileDialogKind::Save)
{
    EncodingList = encodingNames(false);
}

void TSaveFileDialogManager::FillRequest(TFileDialogRequest &request) const
{
    request.OverwriteWarning = OverwriteWarning;
}

void TSaveFileDialogManager::TakeResult(const TFileDialogResult &)
{
}

void TSaveFileDialogManager::SetEncodingIndexFromName(const QString &name)
{
    for (qsizetype i = 0; i < EncodingList.size(); ++i)
        if (EncodingList[i].compare(name, Qt::CaseInsensitive) == 0) {
            EncodingIndex = int(i);
            return;
        }
}

int TSaveFileDialogManager::SetFileTypeIndexFromExtension(const QString &fileName)
{
    const QList<QPair<QString, QString>> pairs = SplitFileTypeList(FileTypeList);
    // Returns the 1-based position that FileTypeIndex uses, which leaves 0 free for "not found".
    auto findMask = [&pairs](const QString &wanted) -> int {
        for (qsizetype i = 0; i < pairs.size(); ++i)
            for (const QString &mask : pairs[i].second.split(u';'))
                if (mask.trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
                    return int(i) + 1;
        return 0;
    };
    const QString ext = FileExtension(fileName);
    // With the default list, "x.SQL" looks for "*.SQL", finds nothing, then matches "*.*" in the
    // second pair and gives 2.
    int index = ext.isEmpty() ? 0 : findMask(QStringLiteral("*") + ext);
    if (index == 0)
        index = findMask(QStringLiteral("*.*"));
    FileTypeIndex = index == 0 ? 1 : index;
    return FileTypeIndex;
}

TOpenFileDialogManager &OpenFileDialogMgr()
{
    static TOpenFileDialogManager manager;
    return manager;
}

TSaveFileDialogManager &SaveFileDialogMgr()
{
    static TSaveFileDialogManager manager;
    return manager;
}
