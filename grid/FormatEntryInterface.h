#pragma once

#include "core/settings/StorageInterface.h"

#include <QFlags>
#include <QString>

#include <memory>

class QWidget;

// The date, time and timestamp format dialog behind an interface: the query
// tab's column formats and the import/export program's default formats use
// it. Formats are in the class library's notation ("yyyy-mm-dd", "hh:nn").
// UI thread only.

enum TFormatEntryType { fetDate, fetTime, fetTimestamp };

enum TFormatEntryOption {
    // Offer "None" entries (no date part, no time part); honoured only for
    // fetTimestamp.
    feoAllowNones = 0x1,
    // Show the "Use for future columns with this name" check box.
    feoShowUseInFuture = 0x2,
};
Q_DECLARE_FLAGS(TFormatEntryOptions, TFormatEntryOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFormatEntryOptions)

class IFormatEntry
{
public:
    virtual ~IFormatEntry() = default;

    virtual bool GetUseInFuture() const = 0;
    virtual void SetUseInFuture(bool value) = 0;
    // The date or time format as entered, blanks and control characters
    // removed at both ends.
    virtual QString GetDateFormat() const = 0;
    virtual void SetDateFormat(const QString &value) = 0;
    virtual QString GetTimeFormat() const = 0;
    virtual void SetTimeFormat(const QString &value) = 0;
    // The date and time formats joined by one blank, "None" counting as empty.
    virtual QString GetTimestampFormat() const = 0;

    // Shows the dialog modally for the format type; true when closed with OK.
    // With a key path and value name, the formats used before are offered
    // from `storage` (read at once, written back when the entry is
    // destroyed; a failed write is ignored).
    virtual bool Execute(const IOLStoragePtr &storage, TFormatEntryType formatType,
                         TFormatEntryOptions options, const QString &regPath, const QString &regName) = 0;
};

// A new format entry with its own dialog (no owner window).
std::unique_ptr<IFormatEntry> CreateFormatEntry();
