#include "core/text/CaseUtils.h"

#include <atomic>

namespace {

// Written and read on the UI thread; atomic so that a stray reader elsewhere
// sees a whole value.
std::atomic<TCaseChange> keywordPasteCase{ccUnchanged};
std::atomic<TCaseChange> tablePasteCase{ccUnchanged};

} // namespace

TCaseChange ParseCaseChange(const QString &Text)
{
    if (Text.startsWith(u"UPPER", Qt::CaseInsensitive))
        return ccUpper;
    if (Text.startsWith(u"LOWER", Qt::CaseInsensitive))
        return ccLower;
    return ccUnchanged;
}

TCaseChange GetKeywordPasteCase()
{
    return keywordPasteCase.load();
}

TCaseChange GetTablePasteCase()
{
    return tablePasteCase.load();
}

void SetKeywordPasteCase(const QString &OptionText)
{
    keywordPasteCase = ParseCaseChange(OptionText);
}

void SetTablePasteCase(const QString &OptionText)
{
    tablePasteCase = ParseCaseChange(OptionText);
}

QString ApplyCaseChange(TCaseChange CaseChange, const QString &Text)
{
    if (CaseChange == ccUnchanged)
        return Text;
    // Per code unit, never QString::toUpper: that one maps "ß" to "SS" and would
    // move every position after it.
    QString result = Text;
    for (QChar &c : result)
        c = ApplyCaseChangeToChar(CaseChange, c);
    return result;
}

QChar ApplyCaseChangeToChar(TCaseChange CaseChange, QChar Ch)
{
    switch (CaseChange) {
    case ccUpper: return Ch.toUpper();
    case ccLower: return Ch.toLower();
    case ccUnchanged: break;
    }
    return Ch;
}
