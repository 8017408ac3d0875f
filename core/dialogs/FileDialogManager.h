#pragma once

#include "core/dialogs/DialogService.h"

#include <QString>
#include <QStringList>

#include <memory>

class QObject;

// The open and save file dialogs of both programs, with their encoding choice
// and (open) the open-into-tab choice. The caller sets the public members,
// calls Execute and reads the results. A manager keeps its dialog from the
// first Execute on, so a dialog opened through one starts where the user left
// it; the process-wide OpenFileDialogMgr() and SaveFileDialogMgr() also keep
// the last file name, filter and encoding (clear FileName for a fresh name).
// The dialogs are shown through the dialog service. UI thread only.
class TFileDialogManager
{
public:
    virtual ~TFileDialogManager();
    TFileDialogManager(const TFileDialogManager &) = delete;
    TFileDialogManager &operator=(const TFileDialogManager &) = delete;

    // Display names and masks, all separated by "|" (masks of one filter by
    // ";"); a last display name without masks is ignored.
    QString FileTypeList = QStringLiteral("Text Files|*.txt|All Files|*.*");
    int FileTypeIndex = 1;   // 1-based, in and out
    QStringList EncodingList;
    int EncodingIndex = 0;   // 0-based, in and out
    QString DefaultExtension;   // added to a typed name without one
    QString DefaultFolder;
    QString FileName;   // in and out
    bool UseEncoding = true;

    // EncodingList[EncodingIndex], or empty outside the list.
    QString EncodingName() const;
    // All chosen names of the last confirmed Execute.
    const QStringList &Files() const { return FFiles; }
    // The client GUID the dialog was first executed with (kept for life).
    const QString &ClientGuid() const { return FClientGuid; }

    // True when the user confirmed: FileName, Files, FileTypeIndex and the
    // choices are then set, and the process's current folder becomes the
    // chosen file's folder. False on cancel, with everything unchanged.
    bool Execute(QObject *parent = nullptr, const QString &clientGuid = {});

    // What Execute hands the dialog: a FileName with a folder starts the
    // dialog in that folder (instead of DefaultFolder) with the bare name.
    TFileDialogRequest PrepareRequest(QObject *parent, const QString &clientGuid) const;

protected:
    explicit TFileDialogManager(TFileDialogKind kind);
    virtual void FillRequest(TFileDialogRequest &request) const = 0;
    virtual void TakeResult(const TFileDialogResult &result) = 0;

private:
    TFileDialogKind FKind;
    std::unique_ptr<TFileDialogState> FState;
    bool FExecuted = false;
    QString FClientGuid;
    QStringList FFiles;
};

class TOpenFileDialogManager : public TFileDialogManager
{
public:
    // EncodingList: "Auto-Detect" then the encoding names.
    TOpenFileDialogManager();

    bool UseTabOptions = false;
    bool AllowMultiSelect = false;
    // After Execute: 0 open into a new tab, 1 into the current tab, 2 into a
    // new private tab.
    int TabTypeIndex() const { return FTabTypeIndex; }

protected:
    void FillRequest(TFileDialogRequest &request) const override;
    void TakeResult(const TFileDialogResult &result) override;

private:
    int FTabTypeIndex = 0;
};

class TSaveFileDialogManager : public TFileDialogManager
{
public:
    // EncodingList: the encoding names, "ANSI" first.
    TSaveFileDialogManager();

    bool OverwriteWarning = true;

    // EncodingIndex becomes the position of `name` in EncodingList (letter
    // case ignored); a name not in the list leaves it.
    void SetEncodingIndexFromName(const QString &name);
    // Sets and returns FileTypeIndex for the file's extension: the first
    // filter with a mask "*<extension>" (whole masks, case ignored), else
    // the first with "*.*", else 1.
    int SetFileTypeIndexFromExtension(const QString &fileName);

protected:
    void FillRequest(TFileDialogRequest &request) const override;
    void TakeResult(const TFileDialogResult &result) override;
};

// (display name, masks) pairs of a FileTypeList, blanks around each trimmed
// ("Insert Statements (*.sql) | *.sql" gives the mask "*.sql").
QList<QPair<QString, QString>> SplitFileTypeList(const QString &fileTypeList);

// The extension with its dot ("/a/b.sql" gives ".sql"), empty when none.
QString FileExtension(const QString &fileName);

TOpenFileDialogManager &OpenFileDialogMgr();
TSaveFileDialogManager &SaveFileDialogMgr();
