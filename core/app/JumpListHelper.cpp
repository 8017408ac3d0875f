/*
 * Keeps a list's items in order, groups them into named categories on request, and passes files to
 * the recent-documents service. The file name and path overloads of AddToRecentCategory meet in
 * addFile, which filters the file and logs a failure. The process-wide identifier is one shared
 * string: a new list copies it, and SetApplicationId fills it once, while a list may go on
 * changing its own copy.
 */
#include "core/app/JumpListHelper.h"

#include "core/log/Logger.h"
#include "platform/RecentDocuments.h"

#include <QFileInfo>

#include <algorithm>

namespace {

QString &processApplicationId()
{
    static QString id;
    return id;
}

bool hasExtension(const QString &path)
{
    return !QFileInfo(path).suffix().isEmpty();
}

// Whether an item makes an entry of the custom list.
bool makesEntry(const TJumpItem &item)
{
    if (const auto *path = dynamic_cast<const TJumpPath *>(&item))
        return hasExtension(path->Path);
    // A task without a title passes only in the unnamed task section; a separator reaches the
    // final return and passes in any category.
    if (const auto *task = dynamic_cast<const TJumpTask *>(&item))
        return !task->Title.isEmpty() || task->CustomCategory.isEmpty();
    return true;
}

template<class T>
T &append(std::vector<std::unique_ptr<TJumpItem>> &items)
{
    auto item = std::make_unique<T>();
    // Taken before the move: the item lives on the heap, so this reference outlasts both the move
    // and later growth of the vector.
    T &ref = *item;
    items.push_back(std::move(item));
    return ref;
}

} // namespace

QString ProcessApplicationId()
{
    return processApplicationId();
}

TJumpList::TJumpList(std::shared_ptr<IRecentDocuments> RecentDocuments)
    : FRecentDocuments(std::move(RecentDocuments))
    , FApplicationId(processApplicationId())
{
    if (!FRecentDocuments)
        FRecentDocuments = std::make_shared<TXbelRecentDocuments>(TXbelRecentDocuments::forRunningProgram());
}

TJumpList::~TJumpList() = default;

void TJumpList::SetApplicationId(const QString &Value)
{
    if (Value == FApplicationId)
        return;
    FApplicationId = Value;
    // Later identifiers change only this list: after "A" and then "B" the list holds "B" and the
    // process still "A".
    if (processApplicationId().isEmpty() && !Value.isEmpty())
        processApplicationId() = Value;
}

void TJumpList::addFile(const QString &path)
{
    const QFileInfo file(path);
    if (!file.exists())
        return;
    if (!FApplicationId.isEmpty() && file.suffix().isEmpty())
        return;
    QString error;
    if (!FRecentDocuments->addFile(file.absoluteFilePath(), &error))
        Log(QStringLiteral("Recent files list not updated: ") + error);
}

void TJumpList::AddToRecentCategory(const QString &FileName)
{
    addFile(FileName);
}

void TJumpList::AddToRecentCategory(const TJumpPath *Path)
{
    if (Path)
        addFile(Path->Path);
}

void TJumpList::AddToRecentCategory(const TJumpTask *)
{
}

TJumpPath &TJumpList::AddJumpPath()
{
    return append<TJumpPath>(FJumpItems);
}

TJumpTask &TJumpList::AddJumpTask()
{
    return append<TJumpTask>(FJumpItems);
}

TJumpSeparator &TJumpList::AddJumpSeparator()
{
    return append<TJumpSeparator>(FJumpItems);
}

void TJumpList::Clear()
{
    // Destroys the items, so references from the Add methods and pointers in earlier Categories
    // results must not be used afterwards.
    FJumpItems.clear();
}

std::vector<TJumpCategory> TJumpList::Categories() const
{
    std::vector<TJumpCategory> categories;
    for (const auto &item : FJumpItems) {
        const QString &name = item->CustomCategory;
        const bool known = std::any_of(categories.begin(), categories.end(), [&](const TJumpCategory &c) {
            return c.Name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (!known)
            categories.push_back({name, {}});
    }
    // The empty name sorts before the others, so the task section leads the result.
    std::stable_sort(categories.begin(), categories.end(), [](const TJumpCategory &a, const TJumpCategory &b) {
        return a.Name.compare(b.Name, Qt::CaseInsensitive) < 0;
    });
    for (TJumpCategory &category : categories) {
        for (const auto &item : FJumpItems) {
            // Exact comparison, unlike the one above: items in "Files", "files", "Files" make one
            // category "Files" with the first and third.
            if (item->CustomCategory == category.Name && makesEntry(*item))
                category.Items.push_back(item.get());
        }
    }
    // Names were gathered before makesEntry was asked, so a category can still be empty here.
    std::erase_if(categories, [](const TJumpCategory &c) { return c.Items.empty(); });
    return categories;
}

void TJumpList::Apply()
{
}

void TJumpList::DeleteList()
{
}
