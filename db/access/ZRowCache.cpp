#include "db/access/ZRowCache.h"

#include "db/access/ZRowWriters.h"
#include "platform/Utf8Text.h"

#include <QDate>
#include <QTime>

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

// A cell is a tag byte and an 8-byte slot. The tag holds the kind in its low
// four bits, where a text, decimal, byte string or wide time stamp lies in
// the next two, and for texts the encoding.
namespace {

constexpr quint8 kindMask = 0x0f;
constexpr quint8 placeMask = 0x30;
constexpr quint8 placeInline = 0x00;   // in the slot: up to 7 bytes, the 8th holds the length
constexpr quint8 placeHeap = 0x10;     // in the block's buffer: offset (low 32 bits), length (high 32)
constexpr quint8 placeLarge = 0x20;    // a buffer of its own: index into the block's list
constexpr quint8 utf16Flag = 0x40;
constexpr quint8 asciiFlag = 0x80;

constexpr qsizetype inlineBytes = 7;
constexpr qsizetype largeBytes = 2048;

constexpr size_t blockShift = 10;
constexpr size_t blockRows = size_t(1) << blockShift;
constexpr size_t blockMask = blockRows - 1;
constexpr int firstBlockRows = 16;

constexpr quint32 sideBit = 0x80000000u;

// Days that a time stamp in one slot (microseconds since Julian day 0) can
// reach; farther ones take 16 bytes in the buffer.
constexpr qint64 slotDays = std::numeric_limits<qint64>::max() / microsecondsPerDay - 1;

constexpr quint8 tagOf(TZCellKind kind)
{
    return quint8(kind);
}

qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

bool isAscii(const char *p, qsizetype n)
{
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 word;
        std::memcpy(&word, p + i, 8);
        if (word & 0x8080808080808080ULL)
            return false;
    }
    for (; i < n; ++i) {
        if (static_cast<unsigned char>(p[i]) & 0x80)
            return false;
    }
    return true;
}

bool isAscii(const char16_t *p, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] >= 0x80)
            return false;
    }
    return true;
}

// UTF-16 code units the UTF-8 text makes (for well-formed text).
qsizetype utf16Units(const char *p, qsizetype n)
{
    qsizetype units = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(p[i]);
        if ((b & 0xc0) != 0x80)
            ++units;
        if (b >= 0xf0)
            ++units;
    }
    return units;
}

// UTF-8 bytes of a UTF-16 text; -1 when it holds a lone surrogate, which
// only UTF-16 keeps.
qsizetype utf8Bytes(const char16_t *p, qsizetype n)
{
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = p[i];
        if (u < 0x80) {
            bytes += 1;
        } else if (u < 0x800) {
            bytes += 2;
        } else if (u >= 0xd800 && u < 0xdc00) {
            if (i + 1 >= n || p[i + 1] < 0xdc00 || p[i + 1] >= 0xe000)
                return -1;
            bytes += 4;
            ++i;
        } else if (u >= 0xdc00 && u < 0xe000) {
            return -1;
        } else {
            bytes += 3;
        }
    }
    return bytes;
}

void encodeUtf8(const char16_t *p, qsizetype n, char *out)
{
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = p[i];
        if (c >= 0xd800 && c < 0xdc00) {
            c = 0x10000 + ((c - 0xd800) << 10) + (p[i + 1] - 0xdc00);
            ++i;
        }
        if (c < 0x80) {
            *out++ = char(c);
        } else if (c < 0x800) {
            *out++ = char(0xc0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3f));
        } else if (c < 0x10000) {
            *out++ = char(0xe0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3f));
            *out++ = char(0x80 | (c & 0x3f));
        } else {
            *out++ = char(0xf0 | (c >> 18));
            *out++ = char(0x80 | ((c >> 12) & 0x3f));
            *out++ = char(0x80 | ((c >> 6) & 0x3f));
            *out++ = char(0x80 | (c & 0x3f));
        }
    }
}

const quint64 nullSlot = 0;

} // namespace

// --- buffers ---------------------------------------------------------------

namespace {
std::atomic<size_t> mappedChunkBytes{0};
} // namespace

// Where a cache's blocks keep their cells and bytes: chunks handed out in
// order and freed together. Chunks grow from 4 KiB to 8 MiB, so a small
// result takes little and a large one few allocations. Chunks of 2 MiB and
// more are mapped on huge-page boundaries and ask for huge pages: touching
// fresh memory 4 KiB at a time costs more than filling it.
class TZRowArena
{
public:
    struct Mark
    {
        size_t chunks;
        size_t current;
        size_t used;
    };

    TZRowArena() = default;
    ~TZRowArena()
    {
        for (const Chunk &c : FChunks)
            freeChunk(c);
    }
    TZRowArena(const TZRowArena &) = delete;
    TZRowArena &operator=(const TZRowArena &) = delete;

    // `n` bytes aligned to `align` (a power of two up to 16); `chunk` and
    // `offset` say where they lie for a slot to name them.
    char *allocate(size_t n, size_t align, quint32 &chunk, quint32 &offset)
    {
        if (n > maxChunk / 4) {
            // Alone in a chunk of its own, which stays out of the bump order.
            FChunks.push_back(newChunk(n, false));
            FChunks.back().used = n;
            chunk = quint32(FChunks.size() - 1);
            offset = 0;
            return FChunks.back().base;
        }
        if (!FChunks.empty()) {
            Chunk &c = FChunks[FCurrent];
            const size_t at = (c.used + align - 1) & ~(align - 1);
            if (at + n <= c.size) {
                c.used = at + n;
                chunk = quint32(FCurrent);
                offset = quint32(at);
                return c.base + at;
            }
        }
        const size_t size = qMax(FNextSize, n);
        FNextSize = qMin(FNextSize * 2, maxChunk);
        FChunks.push_back(newChunk(size, size >= hugePage && size % hugePage == 0));
        FChunks.back().used = n;
        FCurrent = FChunks.size() - 1;
        chunk = quint32(FCurrent);
        offset = 0;
        return FChunks.back().base;
    }

    const char *base(quint32 chunk) const noexcept { return FChunks[chunk].base; }

    Mark mark() const noexcept
    {
        return {FChunks.size(), FCurrent, FChunks.empty() ? 0 : FChunks[FCurrent].used};
    }
    void rollBack(const Mark &m) noexcept
    {
        while (FChunks.size() > m.chunks) {
            freeChunk(FChunks.back());
            FChunks.pop_back();
        }
        FCurrent = m.current;
        if (!FChunks.empty())
            FChunks[FCurrent].used = m.used;
    }

    static constexpr size_t maxChunk = size_t(8) << 20;

private:
    static constexpr size_t hugePage = size_t(2) << 20;

    struct Chunk
    {
        char *base;
        size_t size;
        size_t used;
        bool mapped;
    };

    static Chunk newChunk(size_t size, bool huge)
    {
        if (huge) {
            // Map one huge page more and give back the parts outside the
            // aligned range, so that every page of the chunk can be huge.
            void *p = mmap(nullptr, size + hugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p != MAP_FAILED) {
                const uintptr_t start = uintptr_t(p);
                const uintptr_t aligned = (start + hugePage - 1) & ~uintptr_t(hugePage - 1);
                if (aligned > start)
                    munmap(p, aligned - start);
                if (const size_t tail = hugePage - (aligned - start))
                    munmap(reinterpret_cast<void *>(aligned + size), tail);
                madvise(reinterpret_cast<void *>(aligned), size, MADV_HUGEPAGE);
                mappedChunkBytes += size;
                return {reinterpret_cast<char *>(aligned), size, 0, true};
            }
        }
        char *p = static_cast<char *>(std::malloc(size));
        if (!p)
            throw std::bad_alloc();
        return {p, size, 0, false};
    }

    static void freeChunk(const Chunk &c) noexcept
    {
        if (c.mapped) {
            munmap(c.base, c.size);
            mappedChunkBytes -= c.size;
        } else {
            std::free(c.base);
        }
    }

    std::vector<Chunk> FChunks;
    size_t FCurrent = 0;
    size_t FNextSize = 4096;
};

// --- blocks ----------------------------------------------------------------

// A slot naming bytes in the arena: offset (24 bits), length (12 bits),
// chunk (28 bits).
constexpr int lengthShift = 24;
constexpr int chunkShift = 36;
static_assert(TZRowArena::maxChunk <= (size_t(1) << lengthShift));
static_assert(largeBytes <= (1 << (chunkShift - lengthShift)));

struct TZRowCache::Block
{
    Block(int columns, TZRowArena &arena) : columns(columns), arena(&arena) {}

    size_t cellIndex(int row, int column) const { return size_t(row) * size_t(columns) + size_t(column); }

    // Room for `wanted` rows; the rows held move along.
    void reserveRows(int wanted)
    {
        if (wanted <= capacity)
            return;
        const size_t cells = size_t(wanted) * size_t(qMax(columns, 1));
        quint32 chunk = 0, offset = 0;
        char *p = arena->allocate(cells * (sizeof(quint64) + 1), alignof(quint64), chunk, offset);
        auto *newSlots = reinterpret_cast<quint64 *>(p);
        auto *newTags = reinterpret_cast<quint8 *>(p + cells * sizeof(quint64));
        const size_t held = size_t(rows) * size_t(columns);
        if (held) {
            std::memcpy(newSlots, cellSlots, held * sizeof(quint64));
            std::memcpy(newTags, tags, held);
        }
        cellSlots = newSlots;
        tags = newTags;
        capacity = wanted;
    }

    void clearRow(int row)
    {
        std::memset(tags + cellIndex(row, 0), 0, size_t(columns));
    }

    TZCell cell(int row, int column) const noexcept
    {
        const size_t i = cellIndex(row, column);
        return TZCell(cellSlots + i, tags[i], arena, &large);
    }

    // Stores a value of variable length; `tag` holds its kind and flags.
    void putBytes(int row, int column, quint8 tag, const void *data, size_t n)
    {
        const size_t i = cellIndex(row, column);
        if (n <= size_t(inlineBytes)) {
            char *slot = reinterpret_cast<char *>(cellSlots + i);
            if (n)
                std::memcpy(slot, data, n);
            slot[7] = char(n);
            tags[i] = tag | placeInline;
            return;
        }
        if (n < size_t(largeBytes)) {
            quint32 chunk = 0, offset = 0;
            // UTF-16 stays aligned for reading it in place.
            char *p = arena->allocate(n, (tag & utf16Flag) ? 2 : 1, chunk, offset);
            std::memcpy(p, data, n);
            cellSlots[i] = quint64(offset) | (quint64(n) << lengthShift) | (quint64(chunk) << chunkShift);
            tags[i] = tag | placeHeap;
            return;
        }
        large.emplace_back(static_cast<const char *>(data), qsizetype(n));
        cellSlots[i] = quint64(large.size() - 1);
        tags[i] = tag | placeLarge;
    }

    int columns;
    TZRowArena *arena;
    int rows = 0;          // rows committed
    int capacity = 0;
    quint64 *cellSlots = nullptr;
    quint8 *tags = nullptr;
    std::vector<QByteArray> large;
};

// An edited or inserted row: one row with buffers of its own, so that it
// frees what it holds when it is edited again or removed.
struct TZRowCache::SideRow
{
    explicit SideRow(int columns) : block(columns, arena) { block.reserveRows(1); }
    TZRowArena arena;
    Block block;
};

// Writes one row of one block. Columns outside the row are ignored: a
// driver's mistake must not write into the next row.
class TZRowCache::Appender : public IZRowWriter
{
public:
    void target(Block *block, int row)
    {
        FBlock = block;
        FRow = row;
        FArenaMark = block->arena->mark();
        FLargeMark = block->large.size();
        block->clearRow(row);
    }
    // Drops what the row put into the buffers.
    void rollBack()
    {
        FBlock->arena->rollBack(FArenaMark);
        FBlock->large.resize(FLargeMark);
    }

    void setNull(int column) override
    {
        if (valid(column))
            FBlock->tags[index(column)] = tagOf(TZCellKind::Null);
    }
    void setBoolean(int column, bool value) override { putFixed(column, TZCellKind::Boolean, value ? 1 : 0); }
    void setInt64(int column, qint64 value) override { putFixed(column, TZCellKind::Int64, quint64(value)); }
    void setUInt64(int column, quint64 value) override { putFixed(column, TZCellKind::UInt64, value); }
    void setDouble(int column, double value) override
    {
        quint64 bits;
        std::memcpy(&bits, &value, sizeof bits);
        putFixed(column, TZCellKind::Double, bits);
    }
    void setDecimalText(int column, const char *text, qsizetype length) override
    {
        if (valid(column))
            FBlock->putBytes(FRow, column, tagOf(TZCellKind::Decimal) | asciiFlag, text, size_t(length));
    }
    void setUtf8(int column, const char *text, qsizetype length) override
    {
        if (!valid(column))
            return;
        if (isAscii(text, length)) {
            FBlock->putBytes(FRow, column, tagOf(TZCellKind::Text) | asciiFlag, text, size_t(length));
            return;
        }
        // Mostly three-byte characters (CJK, say) take less room as UTF-16.
        if (2 * utf16Units(text, length) < length) {
            const QString wide = Utf8ValueText(QByteArrayView(text, length));
            if (2 * wide.size() < length) {
                FBlock->putBytes(FRow, column, tagOf(TZCellKind::Text) | utf16Flag, wide.utf16(),
                                 size_t(wide.size()) * 2);
                return;
            }
        }
        FBlock->putBytes(FRow, column, tagOf(TZCellKind::Text), text, size_t(length));
    }
    void setUtf16(int column, const char16_t *text, qsizetype length) override
    {
        if (!valid(column))
            return;
        if (isAscii(text, length)) {
            FScratch.resize(length);
            for (qsizetype i = 0; i < length; ++i)
                FScratch[i] = char(text[i]);
            FBlock->putBytes(FRow, column, tagOf(TZCellKind::Text) | asciiFlag, FScratch.constData(),
                             size_t(length));
            return;
        }
        const qsizetype utf8 = utf8Bytes(text, length);
        if (utf8 >= 0 && utf8 <= 2 * length) {
            FScratch.resize(utf8);
            encodeUtf8(text, length, FScratch.data());
            FBlock->putBytes(FRow, column, tagOf(TZCellKind::Text), FScratch.constData(), size_t(utf8));
            return;
        }
        FBlock->putBytes(FRow, column, tagOf(TZCellKind::Text) | utf16Flag, text, size_t(length) * 2);
    }
    void setBytes(int column, const void *data, qsizetype length) override
    {
        if (valid(column))
            FBlock->putBytes(FRow, column, tagOf(TZCellKind::Bytes), data, size_t(length));
    }
    void setDate(int column, qint64 julianDay) override
    {
        putFixed(column, TZCellKind::Date, quint64(julianDay));
    }
    void setTime(int column, qint64 microsecondsOfDay) override
    {
        putFixed(column, TZCellKind::Time, quint64(microsecondsOfDay));
    }
    void setTimestamp(int column, qint64 julianDay, qint64 microsecondsOfDay) override
    {
        if (!valid(column))
            return;
        const TZTimestamp t = TZTimestamp::normalized(julianDay, microsecondsOfDay);
        if (t.julianDay >= -slotDays && t.julianDay <= slotDays) {
            putFixed(column, TZCellKind::Timestamp, quint64(t.julianDay * microsecondsPerDay + t.microsecondsOfDay));
            return;
        }
        const qint64 wide[2] = {t.julianDay, t.microsecondsOfDay};
        // Sixteen bytes never fit the slot: the tag says where they lie.
        FBlock->putBytes(FRow, column, tagOf(TZCellKind::Timestamp), wide, sizeof wide);
    }

private:
    bool valid(int column) const { return column >= 0 && column < FBlock->columns; }
    size_t index(int column) const { return FBlock->cellIndex(FRow, column); }
    void putFixed(int column, TZCellKind kind, quint64 bits)
    {
        if (!valid(column))
            return;
        FBlock->cellSlots[index(column)] = bits;
        FBlock->tags[index(column)] = tagOf(kind);
    }

    Block *FBlock = nullptr;
    int FRow = 0;
    TZRowArena::Mark FArenaMark{};
    size_t FLargeMark = 0;
    QByteArray FScratch;
};

// --- cells -----------------------------------------------------------------

TZCell::TZCell() noexcept
    : FSlot(&nullSlot), FTag(0), FArena(nullptr), FLarge(nullptr)
{
}

TZCellKind TZCell::kind() const noexcept
{
    return TZCellKind(FTag & kindMask);
}

bool TZCell::toBoolean() const noexcept
{
    return *FSlot != 0;
}

qint64 TZCell::toInt64() const noexcept
{
    return qint64(*FSlot);
}

quint64 TZCell::toUInt64() const noexcept
{
    return *FSlot;
}

double TZCell::toDouble() const noexcept
{
    double v;
    std::memcpy(&v, FSlot, sizeof v);
    return v;
}

const char *TZCell::storage(qsizetype &size) const noexcept
{
    switch (FTag & placeMask) {
    case placeInline: {
        const char *p = reinterpret_cast<const char *>(FSlot);
        size = static_cast<unsigned char>(p[7]);
        return p;
    }
    case placeHeap:
        size = qsizetype((*FSlot >> lengthShift) & ((1u << (chunkShift - lengthShift)) - 1));
        return FArena->base(quint32(*FSlot >> chunkShift)) + (*FSlot & ((1u << lengthShift) - 1));
    default: {
        const QByteArray &bytes = (*FLarge)[size_t(*FSlot)];
        size = bytes.size();
        return bytes.constData();
    }
    }
}

TZTimestamp TZCell::timestamp() const noexcept
{
    if (kind() == TZCellKind::Date)
        return {qint64(*FSlot), 0};
    if ((FTag & placeMask) == placeInline) {
        const qint64 all = qint64(*FSlot);
        const qint64 day = floorDiv(all, microsecondsPerDay);
        return {day, all - day * microsecondsPerDay};
    }
    qsizetype size = 0;
    const char *p = storage(size);
    qint64 wide[2];
    std::memcpy(wide, p, sizeof wide);
    return {wide[0], wide[1]};
}

qint64 TZCell::julianDay() const noexcept
{
    return kind() == TZCellKind::Date ? qint64(*FSlot) : timestamp().julianDay;
}

qint64 TZCell::microsecondsOfDay() const noexcept
{
    return kind() == TZCellKind::Time ? qint64(*FSlot) : timestamp().microsecondsOfDay;
}

bool TZCell::isUtf16() const noexcept
{
    return FTag & utf16Flag;
}

bool TZCell::isAscii() const noexcept
{
    return FTag & asciiFlag;
}

QByteArrayView TZCell::utf8() const noexcept
{
    qsizetype size = 0;
    const char *p = storage(size);
    return {p, size};
}

QStringView TZCell::utf16() const noexcept
{
    qsizetype size = 0;
    const char *p = storage(size);
    return {reinterpret_cast<const char16_t *>(p), size / 2};
}

QByteArrayView TZCell::byteView() const noexcept
{
    return utf8();
}

QString TZCell::text() const
{
    if (isUtf16())
        return utf16().toString();
    const QByteArrayView bytes = utf8();
    return isAscii() ? QString::fromLatin1(bytes.data(), bytes.size()) : Utf8ValueText(bytes);
}

QByteArray TZCell::bytes() const
{
    if ((FTag & placeMask) == placeLarge)
        return (*FLarge)[size_t(*FSlot)];
    return utf8().toByteArray();
}

QVariant TZCell::toVariant() const
{
    switch (kind()) {
    case TZCellKind::Null: return QVariant();
    case TZCellKind::Boolean: return toBoolean();
    case TZCellKind::Int64: return qlonglong(toInt64());
    case TZCellKind::UInt64: return qulonglong(toUInt64());
    case TZCellKind::Double: return toDouble();
    case TZCellKind::Date: return QDate::fromJulianDay(julianDay());
    case TZCellKind::Time: return timeOfMicroseconds(microsecondsOfDay());
    case TZCellKind::Timestamp: return timestamp().toDateTime();
    case TZCellKind::Decimal:
    case TZCellKind::Text: return text();
    case TZCellKind::Bytes: return bytes();
    }
    return QVariant();
}

void TZCell::writeTo(IZRowWriter &writer, int column) const
{
    switch (kind()) {
    case TZCellKind::Null: writer.setNull(column); return;
    case TZCellKind::Boolean: writer.setBoolean(column, toBoolean()); return;
    case TZCellKind::Int64: writer.setInt64(column, toInt64()); return;
    case TZCellKind::UInt64: writer.setUInt64(column, toUInt64()); return;
    case TZCellKind::Double: writer.setDouble(column, toDouble()); return;
    case TZCellKind::Date: writer.setDate(column, julianDay()); return;
    case TZCellKind::Time: writer.setTime(column, microsecondsOfDay()); return;
    case TZCellKind::Timestamp: {
        const TZTimestamp t = timestamp();
        writer.setTimestamp(column, t.julianDay, t.microsecondsOfDay);
        return;
    }
    case TZCellKind::Decimal: {
        const QByteArrayView v = utf8();
        writer.setDecimalText(column, v.data(), v.size());
        return;
    }
    case TZCellKind::Text:
        if (isUtf16()) {
            const QStringView v = utf16();
            writer.setUtf16(column, v.utf16(), v.size());
        } else {
            const QByteArrayView v = utf8();
            writer.setUtf8(column, v.data(), v.size());
        }
        return;
    case TZCellKind::Bytes: {
        const QByteArrayView v = utf8();
        writer.setBytes(column, v.data(), v.size());
        return;
    }
    }
}

// --- the cache -------------------------------------------------------------

size_t TZRowCache::mappedBytes() noexcept
{
    return mappedChunkBytes.load();
}

TZRowCache::TZRowCache() = default;
TZRowCache::~TZRowCache() = default;
TZRowCache::TZRowCache(TZRowCache &&other) noexcept = default;
TZRowCache &TZRowCache::operator=(TZRowCache &&other) noexcept = default;

void TZRowCache::reset(int columnCount)
{
    FColumns = columnCount;
    FPacked = 0;
    FBlocks.clear();
    FBlocks.shrink_to_fit();
    FArena.reset();
    FMapped = false;
    FMap.clear();
    FMap.shrink_to_fit();
    FSide.clear();
    FSide.shrink_to_fit();
    FFreeSide.clear();
    FOpenBlock = nullptr;
}

TZRowCache::Block &TZRowCache::blockForNewRow()
{
    if (!FArena)
        FArena = std::make_unique<TZRowArena>();
    const size_t b = size_t(FPacked) >> blockShift;
    if (b == FBlocks.size()) {
        auto block = std::make_unique<Block>(FColumns, *FArena);
        // The first block grows with its rows; later ones are filled too.
        block->reserveRows(FBlocks.empty() ? firstBlockRows : int(blockRows));
        FBlocks.push_back(std::move(block));
    }
    Block &block = *FBlocks[b];
    if (block.rows == block.capacity)
        block.reserveRows(qMin(int(blockRows), block.capacity * 2));
    return block;
}

IZRowWriter &TZRowCache::beginRow()
{
    if (!FAppender)
        FAppender = std::make_unique<Appender>();
    Block &block = blockForNewRow();
    FOpenBlock = &block;
    FAppender->target(&block, block.rows);
    return *FAppender;
}

void TZRowCache::commitRow()
{
    if (!FOpenBlock)
        return;
    ++FOpenBlock->rows;
    FOpenBlock = nullptr;
    if (FMapped)
        FMap.push_back(quint32(FPacked));
    ++FPacked;
}

void TZRowCache::discardRow()
{
    if (!FOpenBlock)
        return;
    FAppender->rollBack();
    FOpenBlock = nullptr;
}

TZRowCache::Place TZRowCache::place(int row) const noexcept
{
    const quint32 entry = FMapped ? FMap[size_t(row)] : quint32(row);
    if (entry & sideBit)
        return {&FSide[entry & ~sideBit]->block, 0};
    return {FBlocks[entry >> blockShift].get(), int(entry & blockMask)};
}

TZCell TZRowCache::cell(int row, int column) const noexcept
{
    const Place p = place(row);
    return p.block->cell(p.row, column);
}

void TZRowCache::writeRow(int row, IZRowWriter &to) const
{
    const Place p = place(row);
    for (int c = 0; c < FColumns; ++c)
        p.block->cell(p.row, c).writeTo(to, c);
}

void TZRowCache::useMap()
{
    if (FMapped)
        return;
    FMap.resize(size_t(FPacked));
    for (int r = 0; r < FPacked; ++r)
        FMap[size_t(r)] = quint32(r);
    FMapped = true;
}

quint32 TZRowCache::addSideRow(std::unique_ptr<SideRow> row)
{
    if (!FFreeSide.empty()) {
        const quint32 index = FFreeSide.back();
        FFreeSide.pop_back();
        FSide[index] = std::move(row);
        return index | sideBit;
    }
    FSide.push_back(std::move(row));
    return quint32(FSide.size() - 1) | sideBit;
}

std::unique_ptr<TZRowCache::SideRow> TZRowCache::sideRowOf(const QVariantList &values) const
{
    auto side = std::make_unique<SideRow>(FColumns);
    Appender writer;
    writer.target(&side->block, 0);
    for (int c = 0; c < FColumns && c < values.size(); ++c)
        writeVariant(writer, c, values.at(c));
    side->block.rows = 1;
    return side;
}

std::unique_ptr<TZRowCache::SideRow> TZRowCache::sideRowWith(int row, int changedColumn,
                                                             const std::function<void(IZRowWriter &, int)> &write) const
{
    const Place from = place(row);
    auto side = std::make_unique<SideRow>(FColumns);
    Appender writer;
    writer.target(&side->block, 0);
    for (int c = 0; c < FColumns; ++c) {
        if (c == changedColumn)
            write(writer, c);
        else
            from.block->cell(from.row, c).writeTo(writer, c);
    }
    side->block.rows = 1;
    return side;
}

void TZRowCache::replaceWith(int row, std::unique_ptr<SideRow> side)
{
    useMap();
    quint32 &entry = FMap[size_t(row)];
    if (entry & sideBit)
        FSide[entry & ~sideBit] = std::move(side);
    else
        entry = addSideRow(std::move(side));
}

void TZRowCache::setValue(int row, int column, const QVariant &value)
{
    replaceWith(row, sideRowWith(row, column, [&value](IZRowWriter &writer, int c) { writeVariant(writer, c, value); }));
}

void TZRowCache::setWith(int row, int column, const std::function<void(IZRowWriter &, int)> &write)
{
    replaceWith(row, sideRowWith(row, column, write));
}

void TZRowCache::replaceRow(int row, const TZRowCache &from, int fromRow)
{
    auto side = std::make_unique<SideRow>(FColumns);
    Appender writer;
    writer.target(&side->block, 0);
    const Place source = from.place(fromRow);
    for (int c = 0; c < FColumns && c < from.FColumns; ++c)
        source.block->cell(source.row, c).writeTo(writer, c);
    side->block.rows = 1;
    replaceWith(row, std::move(side));
}

void TZRowCache::setCell(int row, int column, const TZCell &value)
{
    const Place current = place(row);
    auto side = std::make_unique<SideRow>(FColumns);
    Appender writer;
    writer.target(&side->block, 0);
    for (int c = 0; c < FColumns; ++c) {
        if (c == column)
            value.writeTo(writer, c);
        else
            current.block->cell(current.row, c).writeTo(writer, c);
    }
    side->block.rows = 1;
    replaceWith(row, std::move(side));
}

void TZRowCache::appendRow(const QVariantList &values)
{
    insertRow(rowCount(), values);
}

void TZRowCache::insertRow(int before, const QVariantList &values)
{
    useMap();
    const quint32 entry = addSideRow(sideRowOf(values));
    FMap.insert(FMap.begin() + qBound(0, before, int(FMap.size())), entry);
}

void TZRowCache::removeRow(int row)
{
    useMap();
    const quint32 entry = FMap[size_t(row)];
    if (entry & sideBit) {
        FSide[entry & ~sideBit].reset();
        FFreeSide.push_back(entry & ~sideBit);
    }
    FMap.erase(FMap.begin() + row);
}
