// Connection-profile texts of any content (a stored value or an import line):
// the name=value items read back as written, a profile either reads or fails
// with a conversion error, and what it reads is written in the current layout
// so that it reads back unchanged. The database field splits or fails with the
// syntax message, for a protocol the first byte picks.
#include "fuzz/FuzzTarget.h"

#include "core/format/ConvertError.h"
#include "db/ConnectString.h"
#include "db/LoginItem.h"
#include "db/NVPList.h"

OL_FUZZ_TARGET(login_text)
{
    TFuzzInput input(data, size);
    static const char *const protocols[] = {"PostgreSQL", "Oracle", "ODBC", "OleDB", "ADO", "SQLite"};
    const QString protocol = QString::fromLatin1(protocols[input.pick(6)]);
    const QString text = input.restText();

    TOlvarinNVPList items;
    items.LoadFromCommaList(text, true);
    TOlvarinNVPList again;
    again.LoadFromCommaList(items.GetCommaList(), true);
    // One empty item is written as empty text, which holds no item.
    const bool oneEmptyItem = items.Items() == QStringList{QString()};
    FUZZ_CHECK(again.Items() == items.Items() || (oneEmptyItem && again.Count() == 0),
               FuzzShow(items.Items()) + QStringLiteral(" came back as ") + FuzzShow(again.Items()));

    TLoginItem item;
    try {
        item.SetAsString(text);
    } catch (const EConvertError &) {
        return;
    }
    const QString written = item.AsString();
    FUZZ_CHECK(TLoginItem::LayoutOf(written) == TLoginTextLayout::Current, FuzzShow(written));
    TLoginItem back;
    back.SetAsString(written);
    FUZZ_CHECK(back.AsString() == written, FuzzShow(written) + QStringLiteral(" came back as ") + FuzzShow(back.AsString()));

    try {
        const TConnectStringParts parts = ParseConnectString(protocol, item.Database);
        FUZZ_CHECK(!parts.Port.isEmpty(), FuzzShow(item.Database));
    } catch (const EConnectStringError &) {
    }
}
