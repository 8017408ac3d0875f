#include "db/access/ZMetaResults.h"

#include "db/access/ZDatabaseMetadata.h"

namespace TZMetaResults {

std::shared_ptr<TZResultTable> empty(TZMetaRequest request)
{
    return std::make_shared<TZResultTable>(IZDatabaseMetadata::resultColumns(request));
}

TZResultTablePtr tableTypes(std::initializer_list<const char *> types)
{
    auto t = empty(TZMetaRequest::TableTypes);
    for (const char *type : types)
        t->addRow({QString::fromLatin1(type)});
    return t;
}

QString patternOrAny(const QString &pattern)
{
    return pattern.isEmpty() ? QStringLiteral("%") : pattern;
}

int ruleCode(const QString &action)
{
    const QString a = action.trimmed().toUpper();
    if (a == u"CASCADE")
        return 0;
    if (a == u"RESTRICT")
        return 1;
    if (a == u"SET NULL")
        return 2;
    if (a == u"SET DEFAULT")
        return 4;
    return 3;
}

} // namespace TZMetaResults
