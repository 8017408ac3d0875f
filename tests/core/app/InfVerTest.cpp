#include "core/app/InfVer.h"

#include "core/app/BytesInfo.h"
#include "core/format/ConvertError.h"
#include "core/format/FormatSettings.h"
#include "tests/support/QtPrinters.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace {

TEST(InfoVersion, VersionPartsComeFromTheFileVersion)
{
    struct Case { QString fileVersion; QStringList parts; QString majorMinor; };
    const Case cases[] = {
        {"2.4", {"2", "4", "0", "0"}, "2.4"},
        {"1.2.3.4.5", {"1", "2", "3", "4"}, "1.2"},
        {"", {"0", "0", "0", "0"}, "0.0"},
        {"10.0.22631.1", {"10", "0", "22631", "1"}, "10.0"},
        {"3..1", {"3", "0", "1", "0"}, "3.0"},
    };
    for (const Case &c : cases) {
        TVersionResource resource;
        resource.FileVersion = c.fileVersion;
        TInfoVersion info;
        info.Execute(resource);
        EXPECT_EQ((QStringList{info.Major(), info.Minor(), info.Release(), info.Build()}), c.parts)
            << c.fileVersion.toStdString();
        EXPECT_EQ(info.MajorMinor(), c.majorMinor);
        EXPECT_EQ(info.BitnessString(), QStringLiteral("64bit"));
        EXPECT_EQ(info.ReleaseDate(), QString());
    }
    TVersionResource dated;
    dated.ReleaseDate = QStringLiteral("2024-05-01");
    TInfoVersion info;
    info.Execute(dated);
    EXPECT_EQ(info.ReleaseDate(), QStringLiteral("2024-05-01"));
}

TEST(InfoVersion, TheRunningProgramHasTheBuildsVersion)
{
    TInfoVersion info;
    info.Execute();
    EXPECT_EQ(info.ModuleName(), QCoreApplication::applicationFilePath());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$")).match(info.FileVersion()).hasMatch())
        << info.FileVersion().toStdString();
    EXPECT_TRUE(info.FileVersion().startsWith(info.ProductVersion().section(u'.', 0, 1)));
    EXPECT_EQ(info.CompanyName(), QStringLiteral("Olvarin Software"));
    EXPECT_EQ(info.OriginalFilename(), QStringLiteral("test_core"));

    // Another module's resource cannot be read: the fields stay.
    TInfoVersion other;
    other.SetModuleName(QStringLiteral("/usr/bin/env"));
    other.Execute();
    EXPECT_EQ(other.FileVersion(), QString());
    EXPECT_EQ(other.MajorMinor(), QString());
    EXPECT_EQ(other.ModuleName(), QStringLiteral("/usr/bin/env"));
}

TEST(BytesInfo, ShortByteSizes)
{
    const TFormatSettings saved = FormatSettings();
    FormatSettings().DecimalSeparator = u'.';
    struct Case { qint64 count; QString text; };
    const Case cases[] = {
        {0, "0 bytes"}, {1023, "1023 bytes"}, {1024, "1.00 KB"}, {1536, "1.50 KB"}, {2048, "2.00 KB"},
        {10239, "9.99 KB"}, {99999, "97.6 KB"}, {1000000, "976 KB"}, {1024000, "0.97 MB"},
        {1048575, "0.99 MB"}, {1048576, "1.00 MB"}, {5000000, "4.76 MB"},
        {123456789012, "114 GB"}, {qint64(1) << 50, "1.00 PB"}, {std::numeric_limits<qint64>::max(), "7.99 EB"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ByteSizeToText(c.count, false), c.text) << c.count;
    EXPECT_EQ(ByteSizeToText(2048, true), QStringLiteral("2.00 KB (2048 bytes)"));
    EXPECT_EQ(ByteSizeToText(12, true), QStringLiteral("12 bytes (12 bytes)"));
    FormatSettings().DecimalSeparator = u',';
    EXPECT_EQ(ByteSizeToText(1536, false), QStringLiteral("1,50 KB"));
    FormatSettings() = saved;
    try {
        ByteSizeToText(-5, false);
        ADD_FAILURE() << "no error";
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Error converting -5"));
    }
}

TEST(BytesInfo, MemoryFiguresFollowAllocations)
{
    const qint64 usedBefore = GetMemoryUsed();
    constexpr size_t size = 64 << 20;
    std::unique_ptr<char[]> block(new char[size]);
    block[0] = block[size - 1] = 1;
    EXPECT_GE(GetMemoryUsed(), usedBefore + qint64(size));
    EXPECT_GE(GetMemoryReserved(), GetMemoryUsed());
}

} // namespace
