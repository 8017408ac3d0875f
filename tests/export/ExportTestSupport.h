#pragma once

#include "tests/support/TestEnvironment.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

namespace ExportTest {

// The bytes of a file, or "<missing>" when it cannot be read.
inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// A golden file of the data folder.
inline QByteArray golden(const QString &name)
{
    return fileBytes(OLTest::dataPath(name));
}

// Shows CR and LF in failure output, so that line ends can be compared.
inline std::string visible(const QByteArray &bytes)
{
    QByteArray out = bytes;
    out.replace("\r", "\\r").replace("\n", "\\n\n").replace("\t", "\\t");
    return out.toStdString();
}

} // namespace ExportTest
