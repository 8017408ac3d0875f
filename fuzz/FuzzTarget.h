#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>

// A fuzz target takes one input of any bytes, runs the code under test on it
// and checks a property of the result (a round trip, two ways to the same
// answer) with FUZZ_CHECK. Expected failures of the code under test (errors it
// documents) are caught by the target; anything else escapes.
//
// Built for libFuzzer (OL_FUZZ_LIBFUZZER defined), a target is its program's
// LLVMFuzzerTestOneInput and a failed check prints its detail and aborts, which
// libFuzzer keeps as a finding. Built into the test suite, each target
// registers under its name and a failed check throws TFuzzFailure, so that the
// kept inputs of every target run once with the ordinary tests.

using TFuzzFunction = void (*)(const std::uint8_t *data, std::size_t size);

struct TFuzzFailure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Reports a broken property (see above); never returns.
[[noreturn]] void FuzzFail(const char *condition, const char *file, int line, const QString &detail);

#define FUZZ_CHECK(condition, detail)                                        \
    do {                                                                     \
        if (!(condition))                                                    \
            FuzzFail(#condition, __FILE__, __LINE__, (detail));              \
    } while (false)

// The targets built into this program, by name.
std::map<std::string, TFuzzFunction> &FuzzTargets();
bool RegisterFuzzTarget(const char *name, TFuzzFunction function);

#ifdef OL_FUZZ_LIBFUZZER
#define OL_FUZZ_TARGET(name)                                                                 \
    static void olFuzz_##name(const std::uint8_t *data, std::size_t size);                   \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)        \
    {                                                                                        \
        olFuzz_##name(data, size);                                                           \
        return 0;                                                                            \
    }                                                                                        \
    static void olFuzz_##name(const std::uint8_t *data, std::size_t size)
#else
#define OL_FUZZ_TARGET(name)                                                                 \
    static void olFuzz_##name(const std::uint8_t *data, std::size_t size);                   \
    static const bool olFuzzRegistered_##name = RegisterFuzzTarget(#name, olFuzz_##name);    \
    static void olFuzz_##name(const std::uint8_t *data, std::size_t size)
#endif

// Reads an input front to back: option bytes first, then texts. Reading past
// the end gives zeros and empty texts, so every input is a valid one.
class TFuzzInput
{
public:
    TFuzzInput(const std::uint8_t *data, std::size_t size)
        : FData(reinterpret_cast<const char *>(data)), FSize(size)
    {
    }

    bool atEnd() const { return FPos >= FSize; }
    std::uint8_t byte() { return FPos < FSize ? std::uint8_t(FData[FPos++]) : 0; }
    // A number below count (count > 0).
    int pick(int count) { return byte() % count; }
    bool flag() { return byte() & 1; }
    // The bytes up to the next NUL byte (which is passed over) or the end.
    QByteArray bytesToNul()
    {
        std::size_t end = FPos;
        while (end < FSize && FData[end] != '\0')
            ++end;
        QByteArray bytes(FData + FPos, qsizetype(end - FPos));
        FPos = end < FSize ? end + 1 : end;
        return bytes;
    }
    QString textToNul() { return QString::fromUtf8(bytesToNul()); }
    QByteArray restBytes()
    {
        QByteArray bytes(FData + FPos, qsizetype(FSize - FPos));
        FPos = FSize;
        return bytes;
    }
    // The rest as UTF-8 (invalid bytes become U+FFFD).
    QString restText() { return QString::fromUtf8(restBytes()); }
    // The rest as UTF-16 code units, lone surrogates included.
    QString restUtf16()
    {
        const QByteArray bytes = restBytes();
        return QString(reinterpret_cast<const QChar *>(bytes.constData()), bytes.size() / 2);
    }

private:
    const char *FData;
    std::size_t FSize;
    std::size_t FPos = 0;
};

// A text for failure details: escapes control characters so the detail stays on one line.
QString FuzzShow(const QString &text);
QString FuzzShow(const QStringList &list);
