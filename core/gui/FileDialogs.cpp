#include "core/gui/FileDialogs.h"

#include "core/gui/MessageForm.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>

QStringList TabTypeCaptions()
{
    return {QStringLiteral("Open into new tab"), QStringLiteral("Open into current tab"),
            QStringLiteral("Open into new private tab")};
}

namespace {

QStringList maskList(const QString &masks)
{
    static const QRegularExpression separators(QStringLiteral("[;,\\s]+"));
    return masks.split(separators, Qt::SkipEmptyParts);
}

bool sameMasks(const QStringList &a, const QStringList &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].compare(b[i], Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

// True when the caption already ends in "(<the masks>)", as stored filter
// lists write it ("SQL Files (*.sql)|*.sql"); the dialog then takes its
// patterns from the caption as it stands.
bool namesItsMasks(const QString &name, const QStringList &masks)
{
    const QString trimmed = name.trimmed();
    if (!trimmed.endsWith(u')'))
        return false;
    const qsizetype open = trimmed.lastIndexOf(u'(');
    return open >= 0 && sameMasks(maskList(trimmed.mid(open + 1, trimmed.size() - open - 2)), masks);
}

} // namespace

QStringList QtNameFilters(const QList<QPair<QString, QString>> &fileTypes)
{
    QStringList filters;
    for (const auto &[name, masks] : fileTypes) {
        const QStringList parts = maskList(masks);
        if (namesItsMasks(name, parts))
            filters.append(name.trimmed());
        else
            filters.append(QStringLiteral("%1 (%2)").arg(name, parts.join(u' ')));
    }
    return filters;
}

TQtFileDialogState::TQtFileDialogState(TFileDialogKind kind)
{
    FDialog = new QFileDialog;
    FDialog->setOption(QFileDialog::DontUseNativeDialog);
    FDialog->setAcceptMode(kind == TFileDialogKind::Open ? QFileDialog::AcceptOpen
                                                         : QFileDialog::AcceptSave);
    FEncodingLabel = new QLabel(QStringLiteral("Encoding:"), FDialog);
    FEncodingCombo = new QComboBox(FDialog);
    FEncodingCombo->setObjectName(QStringLiteral("EncodingCombo"));
    FEncodingLabel->setBuddy(FEncodingCombo);
    FTabTypeLabel = new QLabel(QStringLiteral("Open:"), FDialog);
    FTabTypeCombo = new QComboBox(FDialog);
    FTabTypeCombo->setObjectName(QStringLiteral("TabTypeCombo"));
    FTabTypeCombo->addItems(TabTypeCaptions());
    FTabTypeLabel->setBuddy(FTabTypeCombo);
    // Qt's own file dialog lays itself out on a grid: the extra rows go under
    // the file type row, label in the label column.
    if (auto *grid = qobject_cast<QGridLayout *>(FDialog->layout())) {
        int row = grid->rowCount();
        grid->addWidget(FEncodingLabel, row, 0);
        grid->addWidget(FEncodingCombo, row, 1);
        ++row;
        grid->addWidget(FTabTypeLabel, row, 0);
        grid->addWidget(FTabTypeCombo, row, 1);
    }
    // Qt's own size cuts the size, type and date columns short; the user's
    // later size stays while the dialog is kept.
    QSize size = FDialog->sizeHint().expandedTo(QSize(820, 520));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableSize() * 9 / 10);
    FDialog->resize(size);
}

TQtFileDialogState::~TQtFileDialogState()
{
    // The process-wide managers end after the application object; a widget
    // must not be deleted then (the process is ending anyway).
    if (QCoreApplication::instance())
        delete FDialog.data();
}

QFileDialog *TQtFileDialogState::Dialog() const
{
    return FDialog.data();
}

void TQtFileDialogState::Prepare(const TFileDialogRequest &request)
{
    QFileDialog *d = FDialog;
    if (!d)
        return;
    const bool open = request.Kind == TFileDialogKind::Open;
    d->setFileMode(open ? (request.AllowMultiSelect ? QFileDialog::ExistingFiles
                                                    : QFileDialog::ExistingFile)
                        : QFileDialog::AnyFile);
    d->setOption(QFileDialog::DontConfirmOverwrite, !open && !request.OverwriteWarning);

    const QStringList filters = QtNameFilters(request.FileTypes);
    d->setNameFilters(filters);
    if (request.FileTypeIndex >= 1 && request.FileTypeIndex <= filters.size())
        d->selectNameFilter(filters[request.FileTypeIndex - 1]);
    d->setDefaultSuffix(request.DefaultExtension);
    if (!request.Folder.isEmpty())
        d->setDirectory(request.Folder);
    d->selectFile(request.FileName);

    const bool useEncoding = !request.EncodingList.isEmpty();
    FEncodingLabel->setVisible(useEncoding);
    FEncodingCombo->setVisible(useEncoding);
    FEncodingCombo->clear();
    FEncodingCombo->addItems(request.EncodingList);
    if (request.EncodingIndex >= 0 && request.EncodingIndex < request.EncodingList.size())
        FEncodingCombo->setCurrentIndex(request.EncodingIndex);

    const bool useTabs = open && request.UseTabOptions;
    FTabTypeLabel->setVisible(useTabs);
    FTabTypeCombo->setVisible(useTabs);
    FTabTypeCombo->setCurrentIndex(0);
}

TFileDialogResult TQtFileDialogState::Result() const
{
    TFileDialogResult r;
    if (!FDialog)
        return r;
    r.Files = FDialog->selectedFiles();
    r.FileTypeIndex = int(FDialog->nameFilters().indexOf(FDialog->selectedNameFilter())) + 1;
    if (r.FileTypeIndex < 1)
        r.FileTypeIndex = 1;
    r.EncodingIndex = FEncodingCombo->isVisibleTo(FDialog) ? FEncodingCombo->currentIndex() : 0;
    r.TabTypeIndex = FTabTypeCombo->isVisibleTo(FDialog) ? FTabTypeCombo->currentIndex() : 0;
    return r;
}

QString TProcessFolderMemory::LastFolder(const QString &clientGuid)
{
    return FFolders.value(clientGuid);
}

void TProcessFolderMemory::SetLastFolder(const QString &clientGuid, const QString &folder)
{
    FFolders.insert(clientGuid, folder);
}

TStorageFolderMemory::TStorageFolderMemory(IOLStoragePtr storage, const QString &key)
    : FStorage(std::move(storage)), FKey(key)
{
}

QString TStorageFolderMemory::LastFolder(const QString &clientGuid)
{
    return FStorage ? FStorage->ReadString(FKey, clientGuid, QString()) : QString();
}

void TStorageFolderMemory::SetLastFolder(const QString &clientGuid, const QString &folder)
{
    if (FStorage)
        FStorage->WriteString(FKey, clientGuid, folder);
}

namespace {

// Runs a dialog over its owner's window; the owner only lends itself as the
// parent for the run, since the dialog outlives it.
int execOver(QFileDialog *d, QObject *owner)
{
    QWidget *parent = DialogPlacementForm(owner);
    if (parent == d || d->isAncestorOf(parent))
        parent = nullptr;
    const Qt::WindowFlags flags = d->windowFlags();
    d->setParent(parent, flags);
    const QPointer<QFileDialog> guard(d);
    const int rc = d->exec();
    if (guard)
        guard->setParent(nullptr, flags);
    return guard ? rc : QDialog::Rejected;
}

} // namespace

bool ExecuteFileDialog(const TFileDialogRequest &request, TFileDialogResult &result,
                       std::unique_ptr<TFileDialogState> &state, IFolderMemory &memory)
{
    auto *qtState = dynamic_cast<TQtFileDialogState *>(state.get());
    if (!qtState || !qtState->Dialog()) {
        state = std::make_unique<TQtFileDialogState>(request.Kind);
        qtState = static_cast<TQtFileDialogState *>(state.get());
    }
    TFileDialogRequest r = request;
    if (r.Folder.isEmpty() && !r.ClientGuid.isEmpty())
        r.Folder = memory.LastFolder(r.ClientGuid);
    qtState->Prepare(r);
    if (execOver(qtState->Dialog(), r.Owner) != QDialog::Accepted || !qtState->Dialog())
        return false;
    TFileDialogResult answer = qtState->Result();
    if (answer.Files.isEmpty())
        return false;
    if (!r.ClientGuid.isEmpty())
        memory.SetLastFolder(r.ClientGuid, QFileInfo(answer.Files.first()).absolutePath());
    result = answer;
    return true;
}

bool ExecuteSelectFolder(const TSelectFolderRequest &request, QString &folder,
                         IFolderMemory &memory)
{
    QPointer<QFileDialog> d = new QFileDialog;
    d->setOption(QFileDialog::DontUseNativeDialog);
    d->setFileMode(QFileDialog::Directory);
    d->setOption(QFileDialog::ShowDirsOnly);
    d->setLabelText(QFileDialog::Accept, QStringLiteral("Select"));
    d->setWindowTitle(request.Title);
    QString start = request.StartFolder;
    if (start.isEmpty() && !request.ClientGuid.isEmpty())
        start = memory.LastFolder(request.ClientGuid);
    if (!start.isEmpty())
        d->setDirectory(start);
    const bool ok = execOver(d, request.Owner) == QDialog::Accepted && d &&
                    !d->selectedFiles().isEmpty();
    if (ok) {
        folder = d->selectedFiles().first();
        if (!request.ClientGuid.isEmpty())
            memory.SetLastFolder(request.ClientGuid, folder);
    }
    delete d.data();
    return ok;
}
