#pragma once

#include "db/WorkerFeedback.h"
#include "db/access/ZConnection.h"
#include "db/access/ZQuery.h"
#include "tests/support/CommitDroppingRelay.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"
#include "transfer/Tranvex.h"
#include "transfer/TranvexOptions.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

// Runs of the transfer engine with every feedback collected, and the files
// they read and write in a private folder. Subclasses supply the session.
class TransferFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = OLTest::makeTempDir();
        options.FImportFilename = QDir(dir).filePath(QStringLiteral("in.csv"));
        options.FImportTable = QStringLiteral("t");
        options.FExportFilename = QDir(dir).filePath(QStringLiteral("out.csv"));
    }

    void writeInput(const QByteArray &bytes)
    {
        QFile f(options.FImportFilename);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // The engine wired to collect its feedback; `onFeedback` sees each one as
    // it arrives (a test cancels from there).
    void wire(Tranvex::TTranvex &engine)
    {
        engine.CancelToken = &cancel;
        engine.OnTranvexFeedbackEvent = [this](Tranvex::TTranvex *, std::unique_ptr<TFeedback> fb) {
            if (onFeedback)
                onFeedback(*fb);
            feedback.push_back(std::move(fb));
        };
    }

    bool runImport(TZConnection &session)
    {
        Tranvex::TTranvex engine;
        wire(engine);
        const bool ok = engine.RunImport(session, options);
        inserted = engine.FRecordsAffectedCount;
        failed = engine.FRecordsFailedCount;
        committed = engine.FRecordsCommittedCount;
        return ok;
    }

    // Texts of the feedback of one kind, in order.
    QStringList texts(TFeedbackType type) const
    {
        QStringList list;
        for (const auto &fb : feedback) {
            if (fb->FeedbackType == type)
                list << fb->FeedbackString;
        }
        return list;
    }
    QStringList infos() const { return texts(fbInfo); }
    QStringList errors() const { return texts(fbError); }

    // Every info line that begins with `prefix`.
    QStringList infosStarting(const QString &prefix) const
    {
        QStringList list;
        for (const QString &t : infos()) {
            if (t.startsWith(prefix))
                list << t;
        }
        return list;
    }

    // Runs whose commit loses its answer on the way back (the server tests'
    // relay drops it): 2,500 records into a table of two rows, a commit every
    // 1,000 records. The table's rows afterwards and what the summary says.
    struct LostCommitCase
    {
        const char *name;
        int dropCommit;        // the answer to this COMMIT (from 1) is lost
        bool deleteExisting;
        int rowsAfter;
        int committed;
        QString warning;
    };
    static std::vector<LostCommitCase> lostCommitCases()
    {
        return {
            {"the second commit", 2, false, 2 + 1999, 999,
             QStringLiteral("The connection was lost during a commit: the last commit of 1,000 records (records 1,000 "
                            "to 1,999) may or may not have been applied.")},
            {"the first commit, with the deletion", 1, true, 999, 0,
             QStringLiteral("The connection was lost during a commit: the last commit of 999 records (records 1 to "
                            "999) with the deletion of the existing data may or may not have been applied.")},
        };
    }
    // Runs the case on `session` (not yet connected), which connects
    // through a relay to the server at host:port that loses the answer.
    void runWithLostCommit(const LostCommitCase &c, TZConnection &session, const QString &host, int port)
    {
        QByteArray file;
        for (int i = 1; i <= 2500; ++i)
            file += QByteArray::number(i) + "\n";
        writeInput(file);
        options.FRecordsBeforeCommit = 1000;
        options.FImportTableTruncate = c.deleteExisting;
        feedback.clear();
        OLTest::CommitDroppingRelay relay(host, port);
        session.setHostName(QStringLiteral("127.0.0.1"));
        session.setPort(relay.port());
        session.connect();
        relay.dropAnswerToCommit(c.dropCommit);

        EXPECT_FALSE(runImport(session));
        ASSERT_TRUE(relay.dropped()) << errors().join(u'\n').toStdString();
        EXPECT_FALSE(session.connected());
        EXPECT_EQ(committed, c.committed);
        EXPECT_EQ(errors().size(), 1) << errors().join(u'\n').toStdString();
        EXPECT_EQ(infosStarting(QStringLiteral("Records Commited")),
                  QStringList{QStringLiteral("Records Commited: %1").arg(c.committed)});
        EXPECT_EQ(texts(fbWarning), QStringList{c.warning});
        EXPECT_EQ(infos().last(), QStringLiteral("Import failed."));
    }

    QString dir;
    Tranvex::TTranvexOptions options;
    std::atomic_bool cancel{false};
    std::function<void(const TFeedback &)> onFeedback;
    std::vector<std::unique_ptr<TFeedback>> feedback;
    int inserted = -1;
    int failed = -1;
    int committed = -1;
};

// ISO edit formats for a session, as the window would set them from its
// options.
inline void useIsoFormats(TZConnection &conn)
{
    TZFormats &f = conn.formats();
    f.editDate.format = QStringLiteral("yyyy-mm-dd");
    f.editTime.format = QStringLiteral("hh:nn:ss");
    f.editTimestamp.format = QStringLiteral("yyyy-mm-dd hh:nn:ss");
    f.editTimestamp.datePartFormat = QStringLiteral("yyyy-mm-dd ");
    f.editTimestamp.timePartFormat = QStringLiteral("hh:nn:ss");
}

// The rows of a query as texts ("" for NULL shown as "<null>"), one string
// per row with values joined by "|".
inline QStringList rowsOf(TZConnection &conn, const QString &sql)
{
    TZQuery q;
    q.setConnection(&conn);
    q.setSQL(sql);
    q.open();
    QStringList rows;
    for (q.first(); !q.eof(); q.next()) {
        QStringList values;
        for (int c = 0; c < q.fieldCount(); ++c) {
            const QVariant v = q.field(c).value();
            values << (v.isValid() && !v.isNull() ? v.toString() : QStringLiteral("<null>"));
        }
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}
