#include "db/access/ZPlainSelect.h"

#include <gtest/gtest.h>

namespace {

// The statement read as "catalog.schema.table: item, item" (items: "*",
// a column name with a leading "!" when quoted, "-" for an expression), or
// "not plain".
std::string readOf(const char *sql)
{
    const auto r = ZReadPlainSelect(QString::fromUtf8(sql), u'"', u'"');
    if (!r)
        return "not plain";
    auto name = [](const TZPlainSelect::Name &n) { return (n.quoted ? "!" : "") + n.text.toStdString(); };
    std::string out = name(r->catalog) + "." + name(r->schema) + "." + name(r->table) + ":";
    for (const TZPlainSelect::Item &item : r->items)
        out += " " + (item.star ? std::string("*") : item.column.text.isEmpty() ? std::string("-") : name(item.column));
    return out;
}

} // namespace

TEST(PlainSelect, ReadsTheTableAndColumnsOfAPlainSelect)
{
    const std::pair<const char *, const char *> cases[] = {
        {"select * from item", "..item: *"},
        {"SELECT id, name AS n, note label FROM item WHERE id > :p ORDER BY 1 LIMIT 5", "..item: id name note"},
        {"select i.id, i.* from main.item i", ".main.item: id *"},
        {"select \"Odd \"\"Name\", \"x\".\"T\".id from \"x\".\"T\" -- note\n;", ".!x.!T: !Odd \"Name id"},
        {"select db.s.t.c from db.s.t", "db.s.t: c"},
        {"select id + 1 as nxt, count(*), upper(name), 'a' as lit, name from item", "..item: - - - - name"},
        {"select other.id from item", "..item: -"},
        {"select item.id from item as i", "..item: -"},
        {"select /* all */ all id from item where name in (select name from tag group by name)", "..item: id"},
        {"select a, b from t1, t2", "not plain"},
        {"select a from t1 join t2 on t1.id = t2.id", "not plain"},
        {"select distinct a from t", "not plain"},
        {"select a, count(*) from t group by a", "not plain"},
        {"select a from t union select a from u", "not plain"},
        {"with c as (select 1 as a) select a from c", "not plain"},
        {"select a from (select a from t) s", "not plain"},
        {"select a from t; delete from t", "not plain"},
        {"select 1", "not plain"},
        {"select a from \"t", "not plain"},
        {"update t set a = 1", "not plain"},
    };
    for (const auto &[sql, expected] : cases)
        EXPECT_EQ(readOf(sql), expected) << sql;
}
