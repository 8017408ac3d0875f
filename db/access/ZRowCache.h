#pragma once

#include "db/access/ZRowWriter.h"
#include "db/access/ZTemporal.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>
#include <vector>

class TZRowArena;

// What a held value is. Exact decimals keep their text; Text is any string.
enum class TZCellKind : quint8 {
    Null, Boolean, Int64, UInt64, Double, Date, Time, Timestamp, Decimal, Text, Bytes
};

// One held value, read where it lies. Valid until its cache changes (a row
// appended, inserted, removed or edited, or the cache reset or destroyed);
// a default TZCell is NULL. Reading never allocates except where a method
// returns a QString, QByteArray or QVariant.
class TZCell
{
public:
    TZCell() noexcept;

    TZCellKind kind() const noexcept;
    bool isNull() const noexcept { return kind() == TZCellKind::Null; }

    bool toBoolean() const noexcept;       // Boolean
    qint64 toInt64() const noexcept;       // Int64 (UInt64 as its bits)
    quint64 toUInt64() const noexcept;     // UInt64 (Int64 as its bits)
    double toDouble() const noexcept;      // Double
    qint64 julianDay() const noexcept;     // Date, Timestamp
    // Time: since midnight; Timestamp: of its day, 0 .. microsecondsPerDay - 1.
    qint64 microsecondsOfDay() const noexcept;
    TZTimestamp timestamp() const noexcept; // Timestamp; a Date at midnight

    // Decimal and Text: the text as stored, in UTF-8 (isUtf16() false) or
    // UTF-16. isAscii(): stored as UTF-8 holding ASCII only (every decimal).
    bool isUtf16() const noexcept;
    bool isAscii() const noexcept;
    QByteArrayView utf8() const noexcept;
    QStringView utf16() const noexcept;
    QLatin1StringView ascii() const noexcept { return {utf8().data(), utf8().size()}; }
    QString text() const;                   // Decimal and Text
    QByteArray bytes() const;               // Bytes (a long value shares its buffer)
    QByteArrayView byteView() const noexcept;

    // The value as a data set gives it: bool, qlonglong, qulonglong, double,
    // QString (decimals as their text), QByteArray, QDate, QTime, QDateTime
    // (Qt::UTC, cut to milliseconds); NULL as an invalid QVariant.
    QVariant toVariant() const;
    // Hands the value, at full precision and in its own kind, to a writer.
    void writeTo(IZRowWriter &writer, int column) const;

private:
    friend class TZRowCache;
    TZCell(const quint64 *slot, quint8 tag, const TZRowArena *arena, const std::vector<QByteArray> *large) noexcept
        : FSlot(slot), FTag(tag), FArena(arena), FLarge(large)
    {
    }
    const char *storage(qsizetype &size) const noexcept;

    const quint64 *FSlot;
    quint8 FTag;
    const TZRowArena *FArena;
    const std::vector<QByteArray> *FLarge;
};

// The rows a data set holds, packed: blocks of up to 1024 rows, each cell a
// kind byte and an 8-byte slot (numbers, Booleans, dates, times and time
// stamps in the slot; texts, exact decimals and bytes of up to seven bytes in
// the slot too), longer texts and bytes in the cache's own buffers, values of
// 2 KiB and more in a buffer of their own. Texts are kept as UTF-8, or as
// UTF-16 where that is smaller. No allocation per cell: the buffers grow in
// chunks, up to 8 MiB each once the cache is large.
//
// Rows are numbered from 0. Fetched rows are appended through beginRow()'s
// writer; editing (setValue, insertRow, removeRow) moves the rows it touches
// out of the packed blocks into rows of their own, and from then on rows are
// found through a row map (4 bytes a row). A removed fetched row keeps its
// packed space until the cache is reset.
//
// Owned by one data set and used by the thread that uses the data set; not
// synchronised. Cost: reading a cell is constant time; insertRow and
// removeRow move the row map.
class TZRowCache
{
public:
    TZRowCache();
    ~TZRowCache();
    TZRowCache(TZRowCache &&other) noexcept;
    TZRowCache &operator=(TZRowCache &&other) noexcept;
    TZRowCache(const TZRowCache &) = delete;
    TZRowCache &operator=(const TZRowCache &) = delete;

    // Bytes that the caches of the process hold in memory mapped apart from
    // the heap (their large buffers), for measuring what rows take besides
    // the heap's own figures. Thread-safe.
    static size_t mappedBytes() noexcept;

    // Drops every row and frees their memory.
    void reset(int columnCount);
    void clear() { reset(FColumns); }
    int columnCount() const noexcept { return FColumns; }
    int rowCount() const noexcept { return FMapped ? int(FMap.size()) : FPacked; }

    // Appending: beginRow() starts a row after the last one, every column
    // NULL, and returns the writer that fills it; commitRow() keeps it,
    // discardRow() forgets it (a fetch that found no row or failed). The
    // writer is valid until the commit or discard; one row at a time.
    IZRowWriter &beginRow();
    void commitRow();
    void discardRow();

    TZCell cell(int row, int column) const noexcept;
    bool isNull(int row, int column) const noexcept { return cell(row, column).isNull(); }
    QVariant value(int row, int column) const { return cell(row, column).toVariant(); }
    // Copies a held row to `to`, one call per column, at full precision.
    void writeRow(int row, IZRowWriter &to) const;

    // Editing. Values are taken as writeVariant() hands them on (an int as a
    // 64-bit integer, a QDateTime by the date and clock time it reads).
    void setValue(int row, int column, const QVariant &value);
    // Sets one value through a call that writes it to the writer given, as a
    // fetch does (at full precision: a time's microseconds, say).
    void setWith(int row, int column, const std::function<void(IZRowWriter &, int)> &write);
    void appendRow(const QVariantList &values);
    void insertRow(int before, const QVariantList &values);
    void removeRow(int row);
    // Copies a row of another cache with the same columns over `row`, at
    // full precision.
    void replaceRow(int row, const TZRowCache &from, int fromRow);
    // Sets one value from a value held by any cache (not this one's `row`),
    // at full precision.
    void setCell(int row, int column, const TZCell &value);

private:
    struct Block;
    struct SideRow;
    class Appender;
    struct Place
    {
        const Block *block;
        int row;
    };

    Place place(int row) const noexcept;
    Block &blockForNewRow();
    void useMap();
    quint32 addSideRow(std::unique_ptr<SideRow> row);
    std::unique_ptr<SideRow> sideRowWith(int row, int changedColumn,
                                         const std::function<void(IZRowWriter &, int)> &write) const;
    std::unique_ptr<SideRow> sideRowOf(const QVariantList &values) const;
    void replaceWith(int row, std::unique_ptr<SideRow> side);

    int FColumns = 0;
    int FPacked = 0;
    std::unique_ptr<TZRowArena> FArena;           // the packed blocks' cells and bytes                              // rows in the packed blocks
    std::vector<std::unique_ptr<Block>> FBlocks;
    bool FMapped = false;
    std::vector<quint32> FMap;                    // row -> packed row, or side row | sideBit
    std::vector<std::unique_ptr<SideRow>> FSide;  // edited and inserted rows
    std::vector<quint32> FFreeSide;
    std::unique_ptr<Appender> FAppender;
    Block *FOpenBlock = nullptr;                  // the block of the row being written
};
