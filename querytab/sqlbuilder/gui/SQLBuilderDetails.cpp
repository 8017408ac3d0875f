// The detail list of the SQL builder: loading the selected object's
// details, the column and parameter views, their sorting and tips, the alias
// bar and the timing of the detail popup.
#include "querytab/sqlbuilder/gui/SQLBuilder.h"

#include "db/AliasManager.h"
#include "db/ZConnMngr.h"
#include "querytab/sqlbuilder/SQLBuilderTexts.h"
#include "querytab/sqlbuilder/gui/SBListViews.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>

#include <chrono>
#include <thread>

namespace {

// The request's identity against the selected entry: the same catalog,
// schema and raw name. (A loaded table carries the raw name, or for a
// synonym its target's, so the displayed, quoted name cannot be compared.)
bool sameObject(const TSchemaObject &ARequest, const TSchemaObject *ASelected)
{
    return ASelected && ASelected->Catalog == ARequest.Catalog && ASelected->Schema == ARequest.Schema
           && ASelected->ObjNameRaw == ARequest.ObjNameRaw && ASelected->ObjType == ARequest.ObjType;
}

} // namespace

void TSQLBuilder::showDetailStatus(const QString &AText)
{
    DetailsListView->clear();
    FDetails = {};
    DetailsListView->setColumnCount(1);
    DetailsListView->setHeaderLabels({AText});
    AutoSizeColumns(*DetailsListView);
}

QString TSQLBuilder::shownAliasPrefix() const
{
    if (!UseAliasCheckBox->isChecked() || SelectedObjectRow() < 0 || AliasEdit->text().isEmpty())
        return QString();
    return AliasEdit->text() + QLatin1Char('.');
}

void TSQLBuilder::refreshDetailView()
{
    DetailsListView->clear();
    FDetails = {};
    setIgnoringClicks([this] { AliasEdit->clear(); });
    if (!connected())
        return;
    const TSchemaObject *entry = selectedObject();
    if (!entry)
        return;
    const TOzMetaType kind = GetShowType();
    if (kind != zolTables && kind != zolSysTables && kind != zolSProcs)
        return;
    FLastObjCatalog = entry->Catalog;
    FLastObjSchema = entry->Schema;
    FLastObjName = entry->ObjName;
    // The request reads its object when it runs; the list may be refilled
    // before that, so it gets a copy that lives as long as the request.
    std::shared_ptr<TSchemaObject> request = entry->Clone();
    if (kind == zolTables || kind == zolSysTables) {
        setIgnoringClicks([&] { AliasEdit->setText(objectAlias(*entry)); });
        showDetailStatus(QStringLiteral("Loading..."));
        ++FPending;
        FConn->QueueMetaDataEx(
            zolTableInfo, request.get(),
            TDoneMethod(this, [this, request](TWorkItem &AItem) { tableInfoDone(AItem, *request); }), cancelEvent());
    } else {
        showDetailStatus(QStringLiteral("Loading..."));
        ++FPending;
        FConn->QueueMetaData(
            zolSProcInfo, entry->Catalog, entry->Schema, entry->ObjNameRaw,
            TDoneMethod(this, [this, request](TWorkItem &AItem) { procInfoDone(AItem, *request); }), cancelEvent());
    }
}

void TSQLBuilder::tableInfoDone(TWorkItem &AItem, const TSchemaObject &ARequest)
{
    --FPending;
    FCurrentObj.reset();
    TTaskResultMetaData &result = AItem.MetaDataResult();
    std::unique_ptr<TDBBaseMetaInfo> info = std::move(result.ObjectInfo);
    if (!info) {
        showDetailStatus(QStringLiteral("Error: ") + result.ErrorMessage);
        return;
    }
    const TSchemaObject *entry = selectedObject();
    if (!entry)
        return;
    if (!sameObject(ARequest, entry) || !dynamic_cast<TDBTableInfo *>(info.get())) {
        setIgnoringClicks([this] { AliasEdit->clear(); });
        return;
    }
    FCurrentObj = std::move(info);
    setIgnoringClicks([&] { AliasEdit->setText(objectAlias(*entry)); });
    fillColumnView();
}

void TSQLBuilder::procInfoDone(TWorkItem &AItem, const TSchemaObject &ARequest)
{
    --FPending;
    DetailsListView->clear();
    FDetails = {};
    FCurrentObj.reset();
    TTaskResultMetaData &result = AItem.MetaDataResult();
    std::unique_ptr<TDBBaseMetaInfo> info = std::move(result.ObjectInfo);
    if (!info) {
        showDetailStatus(QStringLiteral("Error: ") + result.ErrorMessage);
        return;
    }
    if (!sameObject(ARequest, selectedObject()) || !dynamic_cast<TDBSProcInfo *>(info.get()))
        return;
    FCurrentObj = std::move(info);
    fillParameterView();
}

void TSQLBuilder::fillColumnView()
{
    const auto *table = dynamic_cast<const TDBTableInfo *>(FCurrentObj.get());
    if (!table)
        return;
    TZConnManager *conn = FConn;
    FDetails = BuildColumnView(
        *table,
        [conn](const QString &AName) {
            return conn ? conn->QuoteStoredName(AName, conn->CaseChange()) : AName;
        },
        shownAliasPrefix());
    showDetailRows();
}

void TSQLBuilder::fillParameterView()
{
    const auto *proc = dynamic_cast<const TDBSProcInfo *>(FCurrentObj.get());
    if (!proc)
        return;
    FDetails = BuildParameterView(*proc);
    showDetailRows();
}

void TSQLBuilder::showDetailRows()
{
    DetailsListView->setUpdatesEnabled(false);
    DetailsListView->clear();
    DetailsListView->setColumnCount(int(FDetails.Columns.size()));
    DetailsListView->setHeaderLabels(FDetails.Columns);
    QList<QTreeWidgetItem *> items;
    items.reserve(qsizetype(FDetails.Rows.size()));
    for (const TSBDetailRow &row : FDetails.Rows) {
        auto *item = new QTreeWidgetItem(QStringList{row.Id} + row.Cells);
        const QString tip = CommentTip(row.Comment);
        if (!tip.isEmpty())
            for (int c = 0; c < item->columnCount(); ++c)
                item->setToolTip(c, tip);
        items.append(item);
    }
    DetailsListView->addTopLevelItems(items);
    AutoSizeColumns(*DetailsListView);
    DetailsListView->setUpdatesEnabled(true);
}

void TSQLBuilder::sortDetails(int AColumn)
{
    if (FDetails.Rows.empty())
        return;
    if (AColumn == FDetailsSortColumn) {
        FDetailsSortAscending = !FDetailsSortAscending;
    } else {
        FDetailsSortColumn = AColumn;
        FDetailsSortAscending = true;
    }
    SortDetailRows(FDetails.Rows, AColumn, FDetailsSortAscending);
    showDetailRows();
}

void TSQLBuilder::aliasTextChanged()
{
    if (FIgnoreClick || !dynamic_cast<const TDBTableInfo *>(FCurrentObj.get()))
        return;
    fillColumnView();
}

void TSQLBuilder::acceptAlias()
{
    const auto *table = dynamic_cast<const TDBTableInfo *>(FCurrentObj.get());
    const TSchemaObject *entry = selectedObject();
    TAliasMngr *aliases = GetAliasManager();
    if (!table || !entry || !aliases)
        return;
    // Stored under the name the alias column looks it up by (the object's
    // name as pasted, its schema too), so that the list shows the new alias
    // at once and the completion popup reads the object as SQL names it.
    const QString owner = FNaming.MySQL ? table->Catalog() : table->Schema();
    aliases->AddAlias(AliasEdit->text(), TAliasMngr::ObjectText(aliasOwner(owner), entry->ObjName));
    FObjectModel->Repaint();
}

void TSQLBuilder::detailContextMenu(const QPoint &AGlobalPos)
{
    if (DetailsListView->topLevelItemCount() == 0)
        return;
    // Shown by way of the metadata worker, so that the menu opens only after
    // the metadata work queued before it (the details of a table just
    // selected) has finished.
    QPointer<TSQLBuilder> self(this);
    if (!FConn) {
        showDetailPopup(AGlobalPos);
        return;
    }
    FConn->QueueAMetaProc([self, AGlobalPos] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, AGlobalPos] {
                if (self)
                    self->showDetailPopup(AGlobalPos);
            },
            Qt::QueuedConnection);
    });
}

void TSQLBuilder::showDetailPopup(const QPoint &AGlobalPos)
{
    QMenu *menu = BuildDetailPopup();
    if (!menu->isEmpty())
        menu->popup(AGlobalPos);
}
