#pragma once

#include <QString>

#include <memory>
#include <vector>

class IRecentDocuments;

// The program's jump list: its application identifier, the files it adds to
// the desktop's recent-files list, and a custom list of tasks, paths and
// separators in named categories.
//
// On this platform the recent list is the desktop's shared one
// (TXbelRecentDocuments); taskbars offer no custom jump lists, so Apply and
// DeleteList publish nothing, and a task cannot be a recent item. A recent
// list that cannot be written is logged, never shown. UI thread only.

class TJumpItem
{
public:
    virtual ~TJumpItem() = default;
    QString CustomCategory;   // empty: the task section
};

class TJumpSeparator : public TJumpItem
{
};

class TJumpPath : public TJumpItem
{
public:
    QString Path;
};

class TJumpTask : public TJumpItem
{
public:
    QString Arguments;
    QString ApplicationPath;    // empty: the running program
    QString Description;
    int IconResourceIndex = 0;  // -1: no icon
    QString IconResourcePath;   // empty: the running program
    QString Title;
    QString WorkingDirectory;
};

// One category of the list Apply publishes: its name (empty for the user
// tasks) and the items that make it, in list order.
struct TJumpCategory
{
    QString Name;
    std::vector<const TJumpItem *> Items;
};

class TJumpList
{
public:
    // Takes over the process's application identifier when one is set. With
    // no recent list given, the desktop's list is used.
    explicit TJumpList(std::shared_ptr<IRecentDocuments> RecentDocuments = nullptr);
    ~TJumpList();

    TJumpList(const TJumpList &) = delete;
    TJumpList &operator=(const TJumpList &) = delete;

    const QString &ApplicationId() const { return FApplicationId; }
    // Stores a changed value; the first non-empty identifier any list is
    // given becomes the process's (ProcessApplicationId), never replaced.
    void SetApplicationId(const QString &Value);

    // An existing file; with an identifier set, only a name with an
    // extension. Anything else is passed over.
    void AddToRecentCategory(const QString &FileName);
    // The path as above (nothing for null).
    void AddToRecentCategory(const TJumpPath *Path);
    // A task is a command, not a file: the desktop's list cannot hold it.
    void AddToRecentCategory(const TJumpTask *Task);

    // Appends an item for the caller to fill; the list owns it.
    TJumpPath &AddJumpPath();
    TJumpTask &AddJumpTask();
    TJumpSeparator &AddJumpSeparator();

    const std::vector<std::unique_ptr<TJumpItem>> &JumpItems() const { return FJumpItems; }
    void Clear();

    // The categories of the custom list: the distinct category names, sorted
    // and compared without regard to letter case, each with the items whose
    // category is exactly the first spelling met (an item spelled otherwise
    // is left out), and without the items that make no entry (a path without
    // an extension, a task without title that has a category). Categories
    // left empty are dropped.
    std::vector<TJumpCategory> Categories() const;
    // Publish and remove the custom list (Categories): taskbars here have
    // none, so both do nothing.
    void Apply();
    void DeleteList();

    bool ShowFrequentCategory = false;
    bool ShowRecentCategory = false;

private:
    void addFile(const QString &path);

    std::shared_ptr<IRecentDocuments> FRecentDocuments;
    std::vector<std::unique_ptr<TJumpItem>> FJumpItems;
    QString FApplicationId;
};

// The identifier the process took from the first list given one; empty until
// then.
QString ProcessApplicationId();
