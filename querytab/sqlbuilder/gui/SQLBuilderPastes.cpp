// What the SQL builder writes: pastes into the current editor, the popup
// menus with their composed statements, and the clipboard.
#include "querytab/sqlbuilder/gui/SQLBuilder.h"

#include "core/dialogs/Dialogs.h"
#include "core/options/BaseOptionHandler.h"
#include "core/text/CaseUtils.h"
#include "platform/Exception.h"
#include "querytab/TabInfoInterface.h"
#include "querytab/sqlbuilder/SQLBuilderTexts.h"
#include "querytab/sqlbuilder/gui/SBListViews.h"
#include "sql/editor/EditorControl.h"
#include "sql/editor/SynEditHelper.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>

namespace {

// The tag travels in each action's data and picks the case in PopupQueryClick. Detail popup items
// with a click handler of their own carry -1 instead, which would only reach the default case
// there.
enum TPopupTag {
    tagCopy = 0,
    tagPaste = 1,
    tagReplace = 2,
    tagNewTab = 3,
    tagSampleSelect = 4,
    tagSampleInsert = 5,
    tagSampleUpdate = 6,
    tagNameWithAlias = 7,
    tagPasteSelected = 11,
    tagReplaceSelected = 12,
    tagNewTabSelected = 13,
};

} // namespace

// A refusal by the main window arrives as an exception and ends here as a warning box and a null
// result, so callers need just one null test. Some of them ask for the editor before they know
// whether there is anything to write.
TEditorControl *TSQLBuilder::editor(bool ACreate)
{
    if (!FTabInfo)
        return nullptr;
    try {
        return FTabInfo->GetCurrentEditor(ACreate);
    } catch (const Exception &E) {
        ShowMessageDialog(E.message(), mtWarning, {mbOK}, mbOK, this);
        return nullptr;
    }
}

void TSQLBuilder::writeToEditor(TEditorControl &AEditor, const QString &AText, bool ACaretToEnd)
{
    // SetSelText replaces the current selection, or inserts at the caret when there is none, and
    // the block makes that one undo step. The text is converted to the editor's own line break
    // first, so that a statement composed with other line ends does not mix them in the document.
    AEditor.BeginUndoBlock();
    AEditor.SetSelText(ToEditorLineBreak(AText, AEditor.LineBreak()));
    AEditor.EndUndoBlock();
    if (ACaretToEnd)
        AEditor.SetCaretXY(EditorEndCoord(AEditor));
    // Scrolling comes after the optional caret move, because it has to follow the final caret
    // position.
    EnsureCaretVisible(AEditor);
    if (boolOption("MoveFocusOnPaste"))
        AEditor.setFocus();
}

void TSQLBuilder::PasteKeyword()
{
    QTableWidgetItem *cell = SQLStrings->currentItem();
    // Qt keeps a current cell even after the selection is gone, so being current is not enough:
    // without the selected test a keyword nobody has highlighted would be pasted.
    if (!cell || !cell->isSelected())
        return;
    const QString keyword = cell->text().trimmed();
    TEditorControl *e = editor(false);
    if (!e || e->ReadOnly() || keyword.isEmpty())
        return;
    // The neighbouring character is read before the write, while the caret still stands at the
    // insertion point; KeywordPasteText uses it with the smart format option and the keyword case
    // to build the final text.
    writeToEditor(*e,
                  KeywordPasteText(keyword, GetCharNearCaret(*e, -1), boolOption("SmartFormatPastes"),
                                   GetKeywordPasteCase()),
                  false);
}

void TSQLBuilder::PasteIdentifierText(QWidget *ASource, const QString &AText)
{
    TEditorControl *e = editor(false);
    if (!e || e->ReadOnly())
        return;
    // A selection counts as a start too, since the paste replaces it rather than continuing the
    // text before the caret.
    const bool atStart = e->SelAvail() || e->CaretXY() == EditorStartCoord();
    // Only a paste that names one of the two lists as its source counts as coming from a list. The
    // detail popup passes a null source, so the same names pasted from there can get a different
    // prefix.
    const bool fromList = ASource == ObjVListView || ASource == DetailsListView;
    const QString prefix =
        IdentifierPastePrefix(AText, GetCharNearCaret(*e, -1), boolOption("SmartFormatPastes"), fromList, atStart);
    writeToEditor(*e, prefix + AText, false);
}

void TSQLBuilder::PasteText(const QString &AText)
{
    TEditorControl *e = editor(false);
    if (!e || e->ReadOnly())
        return;
    writeToEditor(*e, AText, false);
}

void TSQLBuilder::pasteSelectedObject()
{
    const QString caption = selectedObjectCaption();
    if (!caption.isEmpty())
        PasteIdentifierText(ObjVListView, caption);
}

void TSQLBuilder::pasteSelectedDetails()
{
    const QStringList names = GetSelectedColumnNames();
    if (!names.isEmpty())
        PasteIdentifierText(DetailsListView, names.join(QStringLiteral(", ")));
}

QStringList TSQLBuilder::GetAllColumnNames() const
{
    // Column 0 of a detail row holds its id and column 1 the name, as showDetailRows lays them
    // out. While a status such as "Loading..." is shown the list has a header but no rows, so the
    // result is empty.
    QStringList names;
    for (int r = 0; r < DetailsListView->topLevelItemCount(); ++r)
        names.append(DetailsListView->topLevelItem(r)->text(1));
    return names;
}

QStringList TSQLBuilder::GetSelectedColumnNames() const
{
    QStringList names;
    // Walking the rows from top to bottom returns the names in displayed order, whatever order the
    // user selected them in.
    for (int r = 0; r < DetailsListView->topLevelItemCount(); ++r) {
        QTreeWidgetItem *item = DetailsListView->topLevelItem(r);
        if (item->isSelected())
            names.append(item->text(1));
    }
    return names;
}

QStringList TSQLBuilder::GetColumnNamesWithoutAlias() const
{
    // The prefix is worked out again from the alias bar, and only its length is used: with the
    // alias "e" the prefix "e." cuts two characters, so "e.ENAME" becomes "ENAME". Without a shown
    // alias the length is 0 and the names stay whole.
    const QString prefix = shownAliasPrefix();
    return WithoutAliasPrefix(GetAllColumnNames(), int(prefix.size()));
}

// ---------------------------------------------------------------- popups

void TSQLBuilder::objectContextMenu(const QPoint &AGlobalPos)
{
    QMenu *menu = BuildObjectPopup();
    if (!menu->isEmpty())
        menu->popup(AGlobalPos);
}

QMenu *TSQLBuilder::BuildObjectPopup()
{
    // Clearing deletes the actions the menu owns, and their connections go with them. An action
    // kept from an earlier build must therefore not be used after this call.
    ObjectPopupMenu->clear();
    const QString caption = selectedObjectCaption();
    if (caption.isEmpty())
        return ObjectPopupMenu;
    // The caption is captured by reference, which holds only because this lambda is called inside
    // the builder. The click handler outlives the builder and so captures just the panel and the
    // action.
    auto add = [this, &caption](const QString &AText, const QString &AHint, int ATag) {
        QAction *item = ObjectPopupMenu->addAction(QString(AText).replace(QLatin1String("%s"), caption));
        item->setStatusTip(AHint);
        item->setToolTip(AHint);
        item->setData(ATag);
        connect(item, &QAction::triggered, this, [this, item] { PopupQueryClick(item); });
        return item;
    };
    add(QStringLiteral("Copy to Clipboard"), QStringLiteral("Copy selection to clipboard."), tagCopy);
    const TOzMetaType kind = GetShowType();
    if (kind != zolTables && kind != zolSysTables)
        return ObjectPopupMenu;
    ObjectPopupMenu->addSeparator();
    const TSchemaObject *entry = selectedObject();
    QAction *withAlias = add(QStringLiteral("Paste name with alias | %s"),
                             QStringLiteral("Paste name with alias into current tab."), tagNameWithAlias);
    // The alias is part of the visible text because PopupQueryClick pastes whatever follows the "
    // | ". For EMP with the alias e, the item "Paste name with alias | EMP e" pastes "EMP e".
    withAlias->setText(QStringLiteral("Paste name with alias | ") + caption + QLatin1Char(' ')
                       + (entry ? objectAlias(*entry) : QString()));
    add(QStringLiteral("Paste | select * from %s"), QStringLiteral("Paste select into current tab."), tagPaste);
    add(QStringLiteral("Replace | select * from %s"), QStringLiteral("Replace current tab's text with select."),
        tagReplace);
    add(QStringLiteral("New Tab | select * from %s"), QStringLiteral("Create a new tab with the select text."),
        tagNewTab);
    ObjectPopupMenu->addSeparator();
    add(QStringLiteral("New Tab | Sample full select statement for %s"),
        QStringLiteral("Create a new tab with the full column list select text."), tagSampleSelect);
    add(QStringLiteral("New Tab | Sample insert statement for %s"),
        QStringLiteral("Create a new tab with a sample insert statement."), tagSampleInsert);
    add(QStringLiteral("New Tab | Sample update statement for %s"),
        QStringLiteral("Create a new tab with a sample update statement."), tagSampleUpdate);
    return ObjectPopupMenu;
}

QMenu *TSQLBuilder::BuildDetailPopup()
{
    DetailPopupMenu->clear();
    const TOzMetaType kind = GetShowType();
    // FCurrentObj is set only when the details of the selected entry have arrived, so the menu
    // stays empty while they load or after an error.
    if ((kind != zolTables && kind != zolSysTables) || !FCurrentObj)
        return DetailPopupMenu;
    const QString caption = selectedObjectCaption();
    auto add = [this, &caption](const QString &AText, const QString &AHint, int ATag,
                                std::function<void()> AClick = {}) {
        QAction *item = DetailPopupMenu->addAction(QString(AText).replace(QLatin1String("%s"), caption));
        item->setStatusTip(AHint);
        item->setToolTip(AHint);
        item->setData(ATag);
        // Items that work on the names alone bring their own handler; those that compose a
        // statement leave it empty and go through PopupQueryClick by their tag.
        if (AClick)
            connect(item, &QAction::triggered, this, std::move(AClick));
        else
            connect(item, &QAction::triggered, this, [this, item] { PopupQueryClick(item); });
        return item;
    };
    // The handlers below copy this separator, since they run after the builder has returned. They
    // read the names at click time, not when the menu is built.
    const QString commas = QStringLiteral(", ");
    add(QStringLiteral("Paste selected with commas"), QStringLiteral("Paste comma separated selected items to editor."),
        -1, [this, commas] { PasteIdentifierText(nullptr, GetSelectedColumnNames().join(commas)); });
    add(QStringLiteral("Paste all with commas"), QStringLiteral("Paste comma separated items to editor."), -1,
        [this, commas] { PasteIdentifierText(nullptr, GetAllColumnNames().join(commas)); });
    add(QStringLiteral("Paste all with CRLF"), QStringLiteral("Past CRLF separated items to editor."), -1, [this] {
        const QString text = NamesWithLineBreaks(GetAllColumnNames());
        if (!text.isEmpty())
            PasteIdentifierText(nullptr, text);
    });
    DetailPopupMenu->addSeparator();
    add(QStringLiteral("Copy items to Clipboard"), QStringLiteral("Copy comma separated items to clipboard."), -1,
        [this] {
            const QStringList names = GetSelectedColumnNames();
            if (!names.isEmpty())
                QGuiApplication::clipboard()->setText(names.first());
        });
    add(QStringLiteral("Copy all to clipboard"), QStringLiteral("Copy comma separated items to clipboard."), -1,
        [this, commas] {
            const QStringList names = GetAllColumnNames();
            if (!names.isEmpty())
                QGuiApplication::clipboard()->setText(names.join(commas));
        });
    // The statement items need a loaded table and an object name to put into the SQL. Without them
    // the menu ends with the paste and copy items above.
    const bool tableLoaded = dynamic_cast<const TDBTableInfo *>(FCurrentObj.get()) != nullptr;
    if (!tableLoaded || caption.isEmpty())
        return DetailPopupMenu;
    if (!GetSelectedColumnNames().isEmpty()) {
        DetailPopupMenu->addSeparator();
        add(QStringLiteral("Paste | select [selectedcols] from %s"),
            QStringLiteral("Paste query with selected columns into current tab."), tagPasteSelected);
        add(QStringLiteral("Replace | select [selectedcols] from %s"),
            QStringLiteral("Replace current tab's text with query."), tagReplaceSelected);
        add(QStringLiteral("New Tab | select [selectedcols] from %s"),
            QStringLiteral("Create a new tab containing query with selected columns."), tagNewTabSelected);
    }
    DetailPopupMenu->addSeparator();
    add(QStringLiteral("New Tab | Sample full select statement for %s"),
        QStringLiteral("Create a new tab with the full column list select text."), tagSampleSelect);
    add(QStringLiteral("New Tab | Sample insert statement for %s"),
        QStringLiteral("Create a new tab with a sample insert statement."), tagSampleInsert);
    add(QStringLiteral("New Tab | Sample update statement for %s"),
        QStringLiteral("Create a new tab with a sample update statement."), tagSampleUpdate);
    return DetailPopupMenu;
}

void TSQLBuilder::PopupQueryClick(QAction *AItem)
{
    if (!AItem)
        return;
    const int tag = AItem->data().toInt();
    // The action's text is also its data: everything after the first " | " is the statement, so
    // "Replace | select * from EMP" gives "select * from EMP". Rewording an item must keep that
    // separator and the statement behind it.
    const QString statement = AItem->text().section(QStringLiteral(" | "), 1);
    const QString object = selectedObjectCaption();
    auto format = [this](const QString &AText) { return FTabInfo ? FTabInfo->FormatSQLText(AText) : AText; };
    auto writeAtEnd = [this](TEditorControl &AEditor, const QString &AText) { writeToEditor(AEditor, AText, true); };

    switch (tag) {
    case tagCopy:
        if (!object.isEmpty())
            QGuiApplication::clipboard()->setText(object);
        return;
    case tagPaste:
        PasteText(format(statement));
        return;
    case tagReplace: {
        TEditorControl *e = editor(false);
        if (!e || e->ReadOnly())
            return;
        // Selecting the whole text first turns the following write into a replacement, because
        // writeToEditor writes over the selection.
        e->SetSelection(EditorStartCoord(), EditorEndCoord(*e));
        writeAtEnd(*e, format(statement));
        return;
    }
    case tagNewTab: {
        TEditorControl *e = editor(true);
        if (e && !e->ReadOnly())
            writeAtEnd(*e, format(statement));
        return;
    }
    case tagNameWithAlias:
        PasteText(statement);
        return;
    case tagSampleSelect: {
        TEditorControl *e = editor(true);
        const QStringList names = GetAllColumnNames();
        if (!e || e->ReadOnly() || names.isEmpty())
            return;
        // The names still carry the alias prefix the list shows, so the same alias has to follow
        // the table in the FROM part. With the box unchecked neither has one.
        const QString alias = UseAliasCheckBox->isChecked() ? AliasEdit->text() : QString();
        writeAtEnd(*e, format(SelectStatementText(names, object, alias)));
        return;
    }
    case tagSampleInsert:
    case tagSampleUpdate: {
        TEditorControl *e = editor(true);
        // Insert and update take the column names without the alias prefix, and they need a loaded
        // table with at least one column. The rows in the list alone would not prove that, as they
        // could be the parameters of a procedure.
        const auto *table = dynamic_cast<const TDBTableInfo *>(FCurrentObj.get());
        if (!e || e->ReadOnly() || !table || table->ColCount() == 0)
            return;
        const QStringList names = GetColumnNamesWithoutAlias();
        writeAtEnd(*e, format(tag == tagSampleInsert ? InsertStatementText(names, object)
                                                     : UpdateStatementText(names, object)));
        return;
    }
    case tagPasteSelected:
    case tagReplaceSelected:
    case tagNewTabSelected: {
        // Only the new tab variant asks for a new editor; the paste and replace variants work on
        // the current one.
        TEditorControl *e = editor(tag == tagNewTabSelected);
        const QStringList names = GetSelectedColumnNames();
        if (!e || e->ReadOnly() || names.isEmpty())
            return;
        // Here the alias is derived from the first selected name as the list shows it, with the
        // connection's quote delimiter, and not read from the alias box.
        const QString alias = UseAliasCheckBox->isChecked() && FConn
                                  ? AliasOfColumnName(names.first(), FConn->IdentifierRules().QuoteDelim)
                                  : QString();
        const QString text = format(SelectStatementText(names, object, alias));
        if (tag == tagReplaceSelected)
            e->SetSelection(EditorStartCoord(), EditorEndCoord(*e));
        writeAtEnd(*e, text);
        return;
    }
    default:
        return;
    }
}

bool TSQLBuilder::CopyToClipboard()
{
    // The focused list decides, and the object list is asked first. If neither list has the focus,
    // false tells the caller that the clipboard was not touched.
    if (ObjVListView->hasFocus()) {
        const QString caption = selectedObjectCaption();
        if (caption.isEmpty())
            return false;
        QGuiApplication::clipboard()->setText(caption);
        return true;
    }
    if (DetailsListView->hasFocus()) {
        QTreeWidgetItem *item = DetailsListView->currentItem();
        // The current row counts only while it is also selected, because Qt can keep a current
        // item that is no longer highlighted.
        if (!item || !item->isSelected())
            return false;
        QGuiApplication::clipboard()->setText(item->text(1));
        return true;
    }
    return false;
}
