#pragma once

#include "tests/support/TestEnvironment.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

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

// The permission bits of a file (0 when it is missing).
inline unsigned fileMode(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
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

// A file whose mode lets nobody but the superuser write it, in a folder of
// its own that anyone may search. While the object lives the process's real
// user is one without rights to it when the tests run as the superuser, so
// that the checks of a file's write permission see it as any other user
// does; the effective user stays, so that everything else works as before.
class ReadOnlyTarget
{
public:
    explicit ReadOnlyTarget(const QString &name, const QByteArray &bytes = "the user's good file\r\n")
        : Bytes(bytes), File(FDir.filePath(name))
    {
        ::chmod(QFile::encodeName(FDir.path()).constData(), 0755);
        writeFile(File, Bytes);
        ::chmod(QFile::encodeName(File).constData(), 0444);
        if (::getuid() == 0)
            FSwitched = ::setresuid(65534, 0, 0) == 0;
        EXPECT_TRUE(::getuid() != 0) << "the real user could not be changed";
    }
    ~ReadOnlyTarget()
    {
        if (FSwitched)
            ::setresuid(0, 0, 0);
    }
    ReadOnlyTarget(const ReadOnlyTarget &) = delete;
    ReadOnlyTarget &operator=(const ReadOnlyTarget &) = delete;

    // The target kept its bytes and its mode, and nothing was left beside it.
    void expectKept(const std::string &writer) const
    {
        EXPECT_TRUE(fileBytes(File) == Bytes) << writer << ": the target was replaced";
        EXPECT_EQ(fileMode(File), 0444u) << writer;
        EXPECT_EQ(QDir(FDir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << writer;
    }

private:
    QTemporaryDir FDir;
    bool FSwitched = false;

public:
    const QByteArray Bytes;
    const QString File;
};

} // namespace ExportTest
