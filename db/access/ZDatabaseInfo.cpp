#include "db/access/ZDatabaseInfo.h"

#include <algorithm>

void TZDatabaseInfo::setReservedWords(const QStringList &words)
{
    QStringList list;
    list.reserve(words.size());
    for (const QString &w : words) {
        const QString word = w.trimmed().toUpper();
        if (!word.isEmpty())
            list.append(word);
    }
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    reservedWords = list;
}

bool TZDatabaseInfo::isReservedWord(const QString &word) const
{
    return !word.isEmpty() && std::binary_search(reservedWords.cbegin(), reservedWords.cend(), word.toUpper());
}
