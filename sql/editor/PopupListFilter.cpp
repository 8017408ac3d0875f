/*
 * Entries are plain strings that may carry a kind suffix: PopupTableEntry appends it and
 * PopupEntryName cuts it off again, so both must use the same separator. Filtering and
 * preselection compare the entry as it stands, ignoring letter case.
 */
#include "sql/editor/PopupListFilter.h"

QString PopupTableEntry(const QString &AName, const QString &ATableType)
{
    const QString separator = QString::fromUtf16(kPopupSuffixSeparator);
    // VIEW is tested first, so a type containing both words is marked {view}; "MATERIALIZED VIEW"
    // gets {view} too.
    if (ATableType.contains(QLatin1String("VIEW"), Qt::CaseInsensitive))
        return AName + separator + QStringLiteral("{view}");
    if (ATableType.contains(QLatin1String("SYNONYM"), Qt::CaseInsensitive))
        return AName + separator + QStringLiteral("{synonym}");
    return AName;
}

QString PopupEntryName(const QString &AEntry)
{
    const qsizetype at = AEntry.indexOf(QString::fromUtf16(kPopupSuffixSeparator));
    // "EMP  -- {view}" gives "EMP"; an entry without the separator is only trimmed.
    return (at < 0 ? AEntry : AEntry.left(at)).trimmed();
}

QStringList FilterPopupEntries(const QStringList &ASource, const QString &ATyped)
{
    if (ATyped.isEmpty())
        return ASource;
    QStringList matching;
    for (const QString &entry : ASource)
        if (entry.startsWith(ATyped, Qt::CaseInsensitive))
            matching.append(entry);
    if (!matching.isEmpty())
        return matching;
    // Reached only with matching still empty, so no entry can be added twice.
    for (const QString &entry : ASource)
        if (entry.contains(ATyped, Qt::CaseInsensitive))
            matching.append(entry);
    return matching;
}

int PopupPreselectIndex(const QStringList &AEntries, const QString &APrefix)
{
    if (APrefix.isEmpty())
        return -1;
    for (int i = 0; i < AEntries.size(); ++i)
        if (AEntries.at(i).startsWith(APrefix, Qt::CaseInsensitive))
            return i;
    return -1;
}

QString JoinAcceptedNames(const QStringList &ANames, TPopupListType AListType, const QString &AContextWord)
{
    QString text;
    for (int i = 0; i < ANames.size(); ++i) {
        if (i == 0) {
            text = ANames.at(i);
            continue;
        }
        text += QStringLiteral(", ");
        // The first name gets no prefix because the context word is already typed before it.
        if (AListType == pltColumns && !AContextWord.isEmpty())
            text += AContextWord + QLatin1Char('.');
        text += ANames.at(i);
    }
    return text;
}
