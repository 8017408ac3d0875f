#pragma once

#include "db/access/ZConnection.h"
#include "db/access/ZExceptions.h"
#include "db/access/ZQuery.h"
#include "tests/db_access/QtPrinters.h"
#include "tests/support/SessionFixture.h"

#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// A connection to a new database file in a temporary folder, on the library
// scripts/setup places in the build. A test fails when the library is missing.
class DuckDBFixture : public SessionFixture
{
protected:
    static QString libraryPath() { return OLTest::duckdbTestLibrary(); }

    std::unique_ptr<TZConnection> connection(const QString &file) const
    {
        auto c = std::make_unique<TZConnection>();
        c->setProtocol(QStringLiteral("duckdb"));
        c->setLibraryLocation(libraryPath());
        c->setDatabase(file);
        return c;
    }

    void SetUp() override
    {
        ASSERT_TRUE(QFileInfo::exists(libraryPath()))
            << "DuckDB's library is missing: run scripts/setup, which fetches it into "
            << libraryPath().toStdString();
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath(QStringLiteral("test.duckdb"));
        conn = connection(file);
        conn->connect();
        setUpSession();
    }

    QTemporaryDir dir;
    QString file;
};
