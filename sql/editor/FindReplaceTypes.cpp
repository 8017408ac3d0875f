/*
 * Converts a set of user choices to the comma-separated names kept in the settings, and back.
 */
#include "sql/editor/FindReplaceTypes.h"

#include <QStringList>

namespace {

// Indexed by the enumerator's value, so the order must follow TFindUserChoice: index 2 is
// "frucWrap".
const char *const ChoiceNames[] = {
    "frucDown",       "frucUp",         "frucWrap",          "frucMatchCase",
    "frucWholeWordOnly", "frucRegEx",   "frucAcrossTabs",    "frucFindAction",
    "frucReplaceAction", "frucReplaceAllAction",
};
constexpr int ChoiceCount = int(sizeof ChoiceNames / sizeof *ChoiceNames);

} // namespace

QString FindUserChoicesToString(TFindUserChoices Choices)
{
    QStringList names;
    for (int i = 0; i < ChoiceCount; ++i)
        if (Choices.contains(TFindUserChoice(i)))
            names.append(QString::fromLatin1(ChoiceNames[i]));
    return names.join(u',');
}

TFindUserChoices StringToFindUserChoices(const QString &Text)
{
    TFindUserChoices out;
    // Empty text splits into one empty part, which matches no name and leaves the set empty.
    for (const QString &part : Text.split(u',')) {
        for (int i = 0; i < ChoiceCount; ++i)
            if (part == QLatin1String(ChoiceNames[i]))
                out += TFindUserChoice(i);
    }
    return out;
}
