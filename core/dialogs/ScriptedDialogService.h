#pragma once

#include "core/dialogs/DialogService.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <optional>
#include <variant>

// A dialog service for tests: it records every question and answers from a
// queue that the test fills in the order the code under test will ask.
// A question of another kind than the next queued answer, a question when the
// queue is empty, or a text that does not contain the answer's expected text
// is recorded in Unexpected() and raises EDialogServiceError, so a test never
// goes on with an answer it did not choose. Tests check Unexpected() and
// PendingAnswers() at the end (tests/support/ScriptedDialogs.h does).
//
// UI thread only, like every dialog service.

enum class TDialogKind { Message, InputQuery, PickList, SelectFolder, OpenFile, SaveFile, Font };

QString DialogKindName(TDialogKind kind);

struct TAskedDialog
{
    TDialogKind Kind;
    // The message, the input prompt, the pick-list caption, the folder title
    // the proposed file name or the font dialog's title: what a test most
    // often checks.
    QString Text;
    std::variant<TMessageDialogRequest, TInputQueryRequest, TPickListRequest, TSelectFolderRequest,
                 TFileDialogRequest, TFontDialogRequest>
        Request;

    const TMessageDialogRequest &Message() const { return std::get<TMessageDialogRequest>(Request); }
    const TInputQueryRequest &Input() const { return std::get<TInputQueryRequest>(Request); }
    const TPickListRequest &Pick() const { return std::get<TPickListRequest>(Request); }
    const TSelectFolderRequest &Folder() const { return std::get<TSelectFolderRequest>(Request); }
    const TFileDialogRequest &File() const { return std::get<TFileDialogRequest>(Request); }
    const TFontDialogRequest &Font() const { return std::get<TFontDialogRequest>(Request); }
};

// One queued answer. Unset optional fields keep what the request proposed.
struct TScriptedAnswer
{
    TDialogKind Kind = TDialogKind::Message;
    QString ExpectedText;   // non-empty: the question's Text must contain it
    bool Accept = true;   // false: the user cancels
    TModalResult Result = mrOk;   // message dialogs
    QString Value;   // input text, folder or font text
    int Index = -1;   // pick list
    QStringList Files;   // file dialogs
    std::optional<int> FileTypeIndex;
    std::optional<int> EncodingIndex;
    int TabTypeIndex = 0;
};

class TScriptedDialogService : public IDialogService
{
public:
    TScriptedDialogService &Answer(TScriptedAnswer answer);

    TScriptedDialogService &AnswerMessage(TModalResult result, const QString &expectedText = {});
    TScriptedDialogService &AnswerInput(const QString &value, const QString &expectedPrompt = {});
    TScriptedDialogService &CancelInput(const QString &expectedPrompt = {});
    TScriptedDialogService &AnswerPickList(int index);   // -1: cancel
    TScriptedDialogService &AnswerFolder(const QString &folder);
    TScriptedDialogService &CancelFolder();
    TScriptedDialogService &AnswerOpenFile(const QStringList &files,
                                           std::optional<int> fileTypeIndex = {},
                                           std::optional<int> encodingIndex = {},
                                           int tabTypeIndex = 0);
    TScriptedDialogService &AnswerSaveFile(const QString &file,
                                           std::optional<int> fileTypeIndex = {},
                                           std::optional<int> encodingIndex = {});
    TScriptedDialogService &CancelFile(TFileDialogKind kind);
    TScriptedDialogService &AnswerFont(const QString &fontText);
    TScriptedDialogService &CancelFont();

    // Every question asked so far, in order (unexpected ones included).
    const QList<TAskedDialog> &Asked() const { return FAsked; }
    // One line per question that could not be answered.
    const QStringList &Unexpected() const { return FUnexpected; }
    int PendingAnswers() const { return int(FAnswers.size()); }
    // File dialog states this service made (a manager makes one per life).
    int FileDialogsCreated() const { return FFileDialogsCreated; }

    TModalResult MessageDialog(const TMessageDialogRequest &request) override;
    bool InputQuery(const TInputQueryRequest &request, QString &value) override;
    int PickList(const TPickListRequest &request) override;
    bool SelectFolder(const TSelectFolderRequest &request, QString &folder) override;
    bool FileDialog(const TFileDialogRequest &request, TFileDialogResult &result,
                    std::unique_ptr<TFileDialogState> &state) override;
    bool FontDialog(const TFontDialogRequest &request, QString &fontText) override;

private:
    TScriptedAnswer take(TAskedDialog asked);

    std::deque<TScriptedAnswer> FAnswers;
    QList<TAskedDialog> FAsked;
    QStringList FUnexpected;
    int FFileDialogsCreated = 0;
};
