// The query tab's run prompts and output views: the log and text views, the
// plain-text result layouts, the bind prompt and the hidden input.

#include "querytab/TabFrm.h"

#include "core/dialogs/Dialogs.h"
#include "core/gui/DialogPlacement.h"
#include "core/log/LogFile.h"
#include "db/access/ZAbstractRODataset.h"
#include "grid/DataGrid.h"
#include "grid/manager/GridManager.h"
#include "querytab/script/BindValue.h"
#include "querytab/script/OutputLayout.h"
#include "sql/editor/BindEditorExFrm.h"
#include "sql/editor/VarListFrm.h"
#include "sql/vars/BindEditorRows.h"
#include "sql/vars/GridStrings.h"
#include "sql/vars/VarMgr.h"

#include <QPlainTextEdit>
#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>

#include <utility>

namespace {

// A result set as the layouts read it, its texts made by the grid manager.
class TDataSetRowSource : public IScriptRowSource
{
public:
    // Owns neither the data set nor the manager. It is made as a local for one layout call and
    // must not outlive them.
    TDataSetRowSource(TZAbstractRODataset *DataSet, TGridMgr &Manager) : FDataSet(DataSet), FManager(Manager)
    {
        // Column settings belong to the columns of the bound result only.
        FGrid = DataSet && Manager.GetDataSet() == DataSet ? Manager.DataGrid : nullptr;
    }

    // The one method that allows for a null data set. The others use the pointer unchecked, so a
    // reader has to ask IsOpen first.
    bool IsOpen() const override { return FDataSet && FDataSet->active(); }
    int FieldCount() const override { return FDataSet->fieldCount(); }
    QString FieldName(int Field) const override { return FDataSet->field(Field).fieldName(); }
    TFieldType FieldType(int Field) const override { return FDataSet->field(Field).dataType(); }
    // First and Next both tell whether a row is current afterwards, so an empty result gives false
    // at once and a loop needs no separate count.
    bool First() override
    {
        FDataSet->first();
        return !FDataSet->eof();
    }
    bool Next() override
    {
        FDataSet->next();
        return !FDataSet->eof();
    }
    // Field counts from 0 while the grid's data columns start at 1, hence the added one. An
    // invalid or null value gives an empty text.
    QString FieldText(int Field, bool WithColumnInfo) override
    {
        const TColInfo *column = WithColumnInfo && FGrid ? FGrid->GetColInfo(Field + 1, citData) : nullptr;
        QVariant value;
        FManager.GetFieldData(FDataSet->field(Field), column, true, value);
        QString text;
        if (value.isValid() && !value.isNull())
            TDataGrid::ValueText(value, text);
        return text;
    }

private:
    TZAbstractRODataset *FDataSet;
    TGridMgr &FManager;
    TDataGrid *FGrid = nullptr;
};

TTextLayoutOptions layoutOptions(const TTabForm &Tab)
{
    TTextLayoutOptions options;
    options.Heading = Tab.HeadingFlag;
    options.NoSeparators = Tab.NoSeparators;
    options.Embedded = Tab.EmbeddedFlag;
    return options;
}

// Removes the first Count lines of a document that holds more.
void removeFirstLines(QTextDocument &Document, int Count)
{
    // Inside an edit block the cursor does not lay out the line it leaves to
    // keep its column.
    QTextCursor cursor(&Document);
    cursor.beginEditBlock();
    // The anchor stays at the start of the document while the position moves to the start of line
    // Count, so the selection takes whole lines with their breaks. Count 1 removes just the first
    // line.
    cursor.setPosition(Document.findBlockByNumber(Count).position(), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    cursor.endEditBlock();
}

void appendLine(QPlainTextEdit &View, const QString &Text)
{
    View.appendPlainText(Text);
    // Scrolls to the end after each append, even if the user had scrolled up.
    View.verticalScrollBar()->setValue(View.verticalScrollBar()->maximum());
}

} // namespace

// While the tab is busy and its log hidden, lines only collect in FLogPending, which spares the
// hidden document an update per line. Otherwise the pending lines are written first, so the order
// of the log holds.
void TTabForm::AddLogLine(const QString &Text)
{
    if (BusyFlag && !LogMemo->isVisible()) {
        FLogPending.append(Text);
        // The pending list is held to the length the view itself reaches, LogLineLimit + 1. Once
        // it has overflowed, its lines alone fill the log and whatever the view holds is too old
        // to keep, which the flag records for FlushLog.
        if (FLogPending.size() > LogLineLimit + 1) {
            FLogPending.removeFirst();
            FLogPendingReplaces = true;
        }
        return;
    }
    FlushLog();
    QTextDocument *document = LogMemo->document();
    // A hidden log is not laid out line by line: the view lays out the lines
    // it shows when it is shown.
    const QSignalBlocker layoutQuiet(LogMemo->isVisible() ? nullptr : document->documentLayout());
    // The check comes before the append, so the view settles at one line above the limit: with a
    // limit of 1000, a log of 1001 lines drops one and grows back to 1001.
    if (document->blockCount() > LogLineLimit)
        removeFirstLines(*document, 1);
    appendLine(*LogMemo, Text);
}

void TTabForm::FlushLog()
{
    if (FLogPending.isEmpty())
        return;
    const QStringList lines = std::exchange(FLogPending, {});
    QTextDocument *document = LogMemo->document();
    // An empty document still counts one block, which must not be taken for a log line.
    const int held = document->isEmpty() ? 0 : document->blockCount();
    // The lines by which old and new together pass the length kept. With a limit of 1000, 900 held
    // and 150 pending, over is 49, and removing the oldest 49 leaves 1001 after the append.
    const int over = held + int(lines.size()) - (LogLineLimit + 1);
    // The exchange stands first in the condition so that the flag is reset on each flush. When
    // over reaches held no old line would remain, and clearing the view does the work of the
    // removal below.
    if (std::exchange(FLogPendingReplaces, false) || over >= held)
        LogMemo->clear();
    const QSignalBlocker layoutQuiet(LogMemo->isVisible() ? nullptr : document->documentLayout());
    if (over > 0 && over < held)
        removeFirstLines(*document, over);
    appendLine(*LogMemo, lines.join(QLatin1Char('\n')));
}

void TTabForm::ClearLog()
{
    // The pending lines go too, or the next flush would bring back lines from before the clearing.
    FLogPending.clear();
    FLogPendingReplaces = false;
    LogMemo->clear();
}

void TTabForm::AddTextViewLine(const QString &Text) { appendLine(*TextPageMemo, Text); }

// The leading colons are needed: this method has the same name as the free layout function and
// would hide it.
void TTabForm::WriteDataSetToTextView(TZAbstractRODataset *DataSet)
{
    TDataSetRowSource source(DataSet, *GridManager);
    ::WriteDataSetToTextView(source, layoutOptions(*this), [this](const QString &Line) { AddTextViewLine(Line); });
}

void TTabForm::WriteDataSetToSpool(TZAbstractRODataset *DataSet)
{
    if (!LogFile)
        return;
    TDataSetRowSource source(DataSet, *GridManager);
    // Write failures are the spool file's to keep (ErrorMessage); a line
    // that cannot be written does not stop the run.
    ::WriteDataSetToSpool(source, layoutOptions(*this), {SpoolTitle, SpoolTitleAlignment},
                          [this](const QString &Line) { LogFile->AddLine(Line, false); });
}

// The grid is gone once releaseGridManager has run, hence the null check. An empty null text is
// replaced by a visible marker, since it could not be told from an empty value.
QString TTabForm::BindNullText() const
{
    const QString text = ResultsGrid ? ResultsGrid->NullText() : QString();
    return text.isEmpty() ? QStringLiteral("[null]") : text;
}

// Leaving the bind prompt without OK sets ExitFlag, and the parameters are then not processed. The
// same holds if the flag was already set on entry.
void TTabForm::PrepareQueryParams(TZAbstractRODataset *Query)
{
    if (!Query)
        return;
    if (ScriptPromptForBindVars && Query->params().count() > 0 && ShowBindEditor(Query) != mrOk)
        ExitFlag = true;
    if (!ExitFlag)
        VarManager->ProcessParamsPreRun(Query->params(), BindNullText());
}

bool TTabForm::ValidateBindValue(const TZAbstractRODataset &Query, const QString &DataTypeName,
                                 const QString &Value, QString &ErrorText)
{
    return ValidateBindValueText(DataTypeName, Value, Query.formats(), ErrorText);
}

// Having nothing to ask for counts as mrOk, so PrepareQueryParams goes on with the run when there
// is no query or no row to fill in.
int TTabForm::ShowBindEditor(TZAbstractRODataset *Query)
{
    if (!Query)
        return mrOk;
    // The prompt works on these rows, not on the query. Parameters and variables are written only
    // after mrOk, so a cancelled prompt leaves both as they were.
    TGridStrings rows(bcCount);
    FillBindEditorRows(Query->params(), *VarManager, rows);
    if (rows.RowCount() == 0)
        return mrOk;
    const TValidateFunction validate = [Query](const QString &Type, const QString &Value, QString &Message) {
        return ValidateBindValue(*Query, Type, Value, Message);
    };
    int result = mrCancel;
    // A hook, when set, answers in place of the dialog. The dialog edits its own copy of the rows,
    // which is why they are copied in before it is shown and back afterwards.
    if (BindPromptHook) {
        result = BindPromptHook(rows, validate);
    } else {
        TBindEditorExForm form(this);
        form.Sal() = rows;
        result = form.ShowModalEx(this, validate);
        rows = form.Sal();
    }
    if (result == mrOk)
        ApplyBindEditorRows(rows, Query->params(), *VarManager, BindNullText());
    return result;
}

bool TTabForm::HiddenInputQuery(const QString &Caption, const QString &Prompt, QString &Value)
{
    return ShowHiddenInputQuery(Caption, Prompt, Value, MainForm(), 255);
}

void TTabForm::SetScriptVars()
{
    // The editor changes the same VarManager that a run reads its values from, so it does not open
    // while the tab is busy.
    if (BusyFlag)
        return;
    TVarListForm form(this);
    form.SetDefineEditorMode(VarManager.get());
    // The size must be settled before the form is centred, since centring works from it.
    form.adjustSize();
    CenterFormOnForm(&form, MainForm(), true);
    form.exec();
}

void TTabForm::ClearDefinedVars() { VarManager->ClearCache(); }
