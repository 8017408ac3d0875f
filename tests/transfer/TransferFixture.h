#pragma once

#include "db/WorkerFeedback.h"
#include "db/access/ZConnection.h"
#include "db/access/ZQuery.h"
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
