#pragma once

#include "core/dialogs/DialogService.h"
#include "core/settings/StorageInterface.h"

#include <QHash>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class QComboBox;
class QFileDialog;
class QLabel;

// The Qt file and folder dialogs of the dialog service: Qt's own (non-native)
// QFileDialog, which takes extra rows: "Encoding" with the encoding choice and
// "Open" with the open-into-tab choice. UI thread only.

// The captions of the open-into-tab choice, by TabTypeIndex.
QStringList TabTypeCaptions();

// Qt name filters ("Text Files (*.txt)") of (display name, masks) pairs; a
// display name that already ends in its masks in brackets is taken as it is.
QStringList QtNameFilters(const QList<QPair<QString, QString>> &fileTypes);

// A file dialog kept between uses by its manager.
class TQtFileDialogState final : public TFileDialogState
{
public:
    explicit TQtFileDialogState(TFileDialogKind kind);
    ~TQtFileDialogState() override;

    // Hands the request to the dialog (everything but the modal run).
    void Prepare(const TFileDialogRequest &request);
    // The answers of the dialog after the user confirmed.
    TFileDialogResult Result() const;

    QFileDialog *Dialog() const;   // null once a parent window deleted it
    QComboBox *EncodingCombo() const { return FEncodingCombo; }
    QComboBox *TabTypeCombo() const { return FTabTypeCombo; }

private:
    QPointer<QFileDialog> FDialog;   // a parent window may delete it first
    QLabel *FEncodingLabel = nullptr;
    QComboBox *FEncodingCombo = nullptr;
    QLabel *FTabTypeLabel = nullptr;
    QComboBox *FTabTypeCombo = nullptr;
};

// Where dialogs with a client GUID remember their last folder. The default
// keeps it for the life of the process.
class IFolderMemory
{
public:
    virtual ~IFolderMemory() = default;
    virtual QString LastFolder(const QString &clientGuid) = 0;
    virtual void SetLastFolder(const QString &clientGuid, const QString &folder) = 0;
};

class TProcessFolderMemory final : public IFolderMemory
{
public:
    QString LastFolder(const QString &clientGuid) override;
    void SetLastFolder(const QString &clientGuid, const QString &folder) override;

private:
    QHash<QString, QString> FFolders;
};

// Keeps the folders in the settings store, one value per client GUID under
// `key`, so they outlast the process. Storage errors go to the caller.
class TStorageFolderMemory final : public IFolderMemory
{
public:
    TStorageFolderMemory(IOLStoragePtr storage, const QString &key);
    QString LastFolder(const QString &clientGuid) override;
    void SetLastFolder(const QString &clientGuid, const QString &folder) override;

private:
    IOLStoragePtr FStorage;
    QString FKey;
};

// The modal runs behind TQtDialogService::FileDialog and ::SelectFolder.
bool ExecuteFileDialog(const TFileDialogRequest &request, TFileDialogResult &result,
                       std::unique_ptr<TFileDialogState> &state, IFolderMemory &memory);
bool ExecuteSelectFolder(const TSelectFolderRequest &request, QString &folder,
                         IFolderMemory &memory);
