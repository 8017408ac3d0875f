/*
 * Plays the user's part in tests: the Answer and Cancel methods append entries to a queue, and
 * each dialog override consumes one through take(). An override wraps its request in a
 * TAskedDialog; take() records it, checks it against the front entry, and either removes and
 * returns that entry or throws. Entries must therefore be queued in the order in which the dialogs
 * will appear. The queueing methods return the service itself, so calls can be chained.
 */
#include "core/dialogs/ScriptedDialogService.h"

namespace {

// Carries no data; its type alone lets FileDialog recognise a state that this service made.
class TScriptedFileDialogState final : public TFileDialogState
{
};

} // namespace

QString DialogKindName(TDialogKind kind)
{
    switch (kind) {
    case TDialogKind::Message: return QStringLiteral("message");
    case TDialogKind::InputQuery: return QStringLiteral("input query");
    case TDialogKind::PickList: return QStringLiteral("pick list");
    case TDialogKind::SelectFolder: return QStringLiteral("folder selection");
    case TDialogKind::OpenFile: return QStringLiteral("open-file dialog");
    case TDialogKind::SaveFile: return QStringLiteral("save-file dialog");
    case TDialogKind::Font: return QStringLiteral("font dialog");
    }
    // Reached only for a value outside the enumeration, since each enumerator returns above.
    return {};
}

TScriptedDialogService &TScriptedDialogService::Answer(TScriptedAnswer answer)
{
    FAnswers.push_back(std::move(answer));
    return *this;
}

TScriptedDialogService &TScriptedDialogService::AnswerMessage(TModalResult result,
                                                              const QString &expectedText)
{
    TScriptedAnswer a;
    a.Kind = TDialogKind::Message;
    a.ExpectedText = expectedText;
    // MessageDialog returns Result and never looks at Accept, so a cancelled message is scripted
    // as a result such as mrCancel.
    a.Result = result;
    return Answer(a);
}

TScriptedDialogService &TScriptedDialogService::AnswerInput(const QString &value,
                                                            const QString &expectedPrompt)
{
    TScriptedAnswer a;
    a.Kind = TDialogKind::InputQuery;
    a.ExpectedText = expectedPrompt;
    a.Value = value;
    return Answer(a);
}

TScriptedDialogService &TScriptedDialogService::CancelInput(const QString &expectedPrompt)
{
    TScriptedAnswer a;
    a.Kind = TDialogKind::InputQuery;
    a.ExpectedText = expectedPrompt;
    // With Accept false, InputQuery returns false and leaves the caller's value as it was.
    a.Accept = false;
    return Answer(a);
}

TScriptedDialogService &TScriptedDialogService::AnswerPickList(int index)
{
    TScriptedAnswer a;
    a.Kind = TDialogKind::PickList;
    a.Index = index;
    // A negative index turns into a cancel, which PickList reports as -1.
    a.Accept = index >= 0;
    return Answer(a);
}

TScriptedDialogService &TScriptedDialogService::AnswerFolder(const QString &folder)
{
    TScriptedAnswer a;
    a.Kind = TDialogKind::SelectFolder;
    a.Value = folder;
    return Answer(a);
}

TScriptedDialogService &TScriptedDialogService::CancelFolder()
{
    TScriptedAnswer a;
    a.Kind = TDialogKind::SelectFolder;
    a.Accept = false;
    return Answer(a);
}

TScriptedDialogService &TScriptedDialogService::AnswerOpenFile(const QStringList &files,
                                                               std::optional<int> fileTypeIndex,
                                                               std::optional<int> encodingIndex,
                                                               int tabTypeIndex)
{
    TScriptedAnswer a;
    a.Kind = TDialogKind::OpenFile;
    a.Files = files;
    // Left unset, the two indexes are filled from the request in FileDialog, as if the user had
    // not touched those choices.
    a.FileTypeIndex = fileTypeIndex;
    a.EncodingIndex = encodingIndex;
    a.TabTypeIndex = tabTypeIndex;
    return Answer(a);
}

TScriptedDialogService &TScriptedDialogService::AnswerSaveFile(const QString &file,
                                                               std::optional<int> fileTypeIndex,
                                                               std::optional<int> encodingIndex)
{
    TScriptedAnswer a;
    a.Kind = TDialogKind::SaveFile;
    a.Files = QStringList{file};
    a.FileTypeIndex = fileTypeIndex;
    a.EncodingIndex = encodingIndex;
    return Answer(a);
}

TScriptedDialogService &TScriptedDialogService::CancelFile(TFileDialogKind kind)
{
    TScriptedAnswer a;
    // An answer's kind tells open from save, so cancelling the wrong one is caught as a mismatch
    // in take().
    a.Kind = kind == TFileDialogKind::Open ? TDialogKind::OpenFile : TDialogKind::SaveFile;
    a.Accept = false;
    return Answer(a);
}

TScriptedAnswer TScriptedDialogService::take(TAskedDialog asked)
{
    // Both are copied out first because `asked` is moved into the record on the next step.
    // Recording comes before the checks, so Asked() also holds the questions that fail them.
    const TDialogKind kind = asked.Kind;
    const QString text = asked.Text;
    FAsked.append(std::move(asked));

    // The first failed test names the problem. The test for an empty queue has to come first, as
    // the others read front().
    QString problem;
    if (FAnswers.empty())
        problem = QStringLiteral("no answer is queued");
    else if (FAnswers.front().Kind != kind)
        problem = QStringLiteral("the next answer is for a %1").arg(DialogKindName(FAnswers.front().Kind));
    else if (!text.contains(FAnswers.front().ExpectedText))
        problem = QStringLiteral("the answer expects \"%1\"").arg(FAnswers.front().ExpectedText);
    if (!problem.isEmpty()) {
        // An example line: Unexpected pick list "Schema": no answer is queued. The three-argument
        // arg() substitutes in one pass, so a "%1" inside the dialog text stays as it is.
        const QString line = QStringLiteral("Unexpected %1 \"%2\": %3.")
                                 .arg(DialogKindName(kind), text, problem);
        FUnexpected.append(line);
        // The mismatched answer stays at the front of the queue, so PendingAnswers() still counts
        // it and the next question meets it again.
        throw EDialogServiceError(line);
    }
    // Moved out before pop_front(), which destroys the element.
    TScriptedAnswer answer = std::move(FAnswers.front());
    FAnswers.pop_front();
    return answer;
}

TModalResult TScriptedDialogService::MessageDialog(const TMessageDialogRequest &request)
{
    return take({TDialogKind::Message, request.Message, request}).Result;
}

bool TScriptedDialogService::InputQuery(const TInputQueryRequest &request, QString &value)
{
    const TScriptedAnswer a = take({TDialogKind::InputQuery, request.Prompt, request});
    if (a.Accept)
        value = a.Value;
    return a.Accept;
}

int TScriptedDialogService::PickList(const TPickListRequest &request)
{
    const TScriptedAnswer a = take({TDialogKind::PickList, request.Caption, request});
    return a.Accept ? a.Index : -1;
}

bool TScriptedDialogService::SelectFolder(const TSelectFolderRequest &request, QString &folder)
{
    const TScriptedAnswer a = take({TDialogKind::SelectFolder, request.Title, request});
    if (a.Accept)
        folder = a.Value;
    return a.Accept;
}

bool TScriptedDialogService::FileDialog(const TFileDialogRequest &request, TFileDialogResult &result,
                                        std::unique_ptr<TFileDialogState> &state)
{
    // A null state, or one made by another service, fails the cast and is replaced. A manager that
    // passes the same state again adds nothing to the count. This happens before take(), so the
    // state exists even when the question is cancelled or unexpected.
    if (!dynamic_cast<TScriptedFileDialogState *>(state.get())) {
        state = std::make_unique<TScriptedFileDialogState>();
        ++FFileDialogsCreated;
    }
    const TDialogKind kind =
        request.Kind == TFileDialogKind::Open ? TDialogKind::OpenFile : TDialogKind::SaveFile;
    // The text compared is the request's FileName, which a manager has already stripped of its
    // folder.
    const TScriptedAnswer a = take({kind, request.FileName, request});
    if (!a.Accept)
        return false;
    result.Files = a.Files;
    // An unset index keeps the proposal: a request with filter 2 comes back with 2.
    result.FileTypeIndex = a.FileTypeIndex.value_or(request.FileTypeIndex);
    result.EncodingIndex = a.EncodingIndex.value_or(request.EncodingIndex);
    result.TabTypeIndex = a.TabTypeIndex;
    return true;
}

TScriptedDialogService &TScriptedDialogService::AnswerFont(const QString &fontText)
{
    TScriptedAnswer a;
    a.Kind = TDialogKind::Font;
    a.Value = fontText;
    return Answer(a);
}

TScriptedDialogService &TScriptedDialogService::CancelFont()
{
    TScriptedAnswer a;
    a.Kind = TDialogKind::Font;
    a.Accept = false;
    return Answer(a);
}

bool TScriptedDialogService::FontDialog(const TFontDialogRequest &request, QString &fontText)
{
    // Follows the same pattern as InputQuery: the caller's text changes only on acceptance, and
    // ExpectedText is matched against the title.
    const TScriptedAnswer a = take({TDialogKind::Font, request.Title, request});
    if (a.Accept)
        fontText = a.Value;
    return a.Accept;
}
