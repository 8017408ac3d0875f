#include "db/ZConnTypes.h"

#include <array>

namespace {

const std::array<const char *, 11> metaTypeNames = {
    "None", "Database Details", "Catalogs", "Schemas", "TableTypes", "Tables", "Table Details",
    "System Tables", "Stored Procedures", "Stored Procedure Details", "Sequences"};

static_assert(zolSequences == 10, "TOzMetaType ordinals are stored");

} // namespace

int MetaTypeToOrdinal(TOzMetaType AMetaType) noexcept
{
    return int(AMetaType);
}

QString MetaTypeToDisplayName(TOzMetaType AMetaType)
{
    const int ordinal = MetaTypeToOrdinal(AMetaType);
    return IsValidMetaTypeOrdinal(ordinal) ? QString::fromLatin1(metaTypeNames[size_t(ordinal)]) : QString();
}

bool IsValidMetaTypeOrdinal(int AOrdinal) noexcept
{
    return AOrdinal >= int(zolNone) && AOrdinal <= int(zolSequences);
}

bool TSchemaObject::IsSynonym() const
{
    return ObjType.compare(QLatin1String("SYNONYM"), Qt::CaseInsensitive) == 0;
}

QString TSProcInfo::GetParamVarFromIndex(int AIndex) const
{
    const int index = HasResult ? AIndex - 1 : AIndex;
    if (index < 0 || index >= ParamVarList.size())
        return QString();
    return ParamVarList.at(index);
}
