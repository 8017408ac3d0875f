// A text beginning with U+FEFF (a zero-width no-break space, the byte-order
// mark of file texts) is a value like any other: it comes back from every
// engine with that character, however it is read and held.
#include "tests/db_access_engines/EngineFixture.h"

namespace {

class LeadingMark : public EngineFixture
{
};

TEST_P(LeadingMark, TextsBeginningWithAZeroWidthNoBreakSpaceComeBackWhole)
{
    const QChar mark(0xFEFF);
    const QString cjk = QString(12, QChar(0x4E16));  // held as UTF-16: shorter than its UTF-8
    const QStringList values = {QString(mark) + QStringLiteral("x"), QString(2, mark) + QStringLiteral("y"),
                                QString(mark), QString(mark) + cjk, QStringLiteral("a") + mark};
    createTable(QStringLiteral("k integer, v varchar(40)"));
    TZQuery q;
    q.setConnection(conn.get());
    q.setSQL(QStringLiteral("insert into %1 (k, v) values (:k, :v)").arg(Table));
    q.params().paramByName(QStringLiteral("k")).setDataType(ftInteger);
    q.params().paramByName(QStringLiteral("v")).setDataType(ftWideString);
    for (int k = 0; k < values.size(); ++k) {
        q.params().paramByName(QStringLiteral("k")).setValue(k);
        q.params().paramByName(QStringLiteral("v")).setValue(values.at(k));
        q.execSQL();
    }
    auto rows = open(QStringLiteral("select k, v from %1 order by k").arg(Table));
    for (int k = 0; k < values.size(); ++k, rows->next()) {
        ASSERT_FALSE(rows->eof());
        EXPECT_EQ(rows->field(1).value().toString(), values.at(k)) << "value " << k;
    }
    // Compared on the engine, too: what went in is what is stored.
    auto matched = open(QStringLiteral("select count(*) from %1 where v = :v").arg(Table).replace(
        QStringLiteral(":v"), QStringLiteral("'") + values.at(0) + QStringLiteral("'")));
    EXPECT_EQ(matched->field(0).value().toInt(), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, LeadingMark, ::testing::ValuesIn(kTestEngines),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
