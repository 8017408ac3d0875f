/*
 * Checks how case names are read, the two process-wide paste settings, and a case change that must
 * return as many UTF-16 units as it was given. The settings tests go through the setters with
 * names and read the parsed values back through the getters.
 */
#include "core/text/CaseUtils.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(CaseUtils, ParseAndPasteSettings)
{
    struct Case { QString text; TCaseChange change; };
    // Matching ignores case but takes whole names: "UPP" and " Upper" are not recognised and fall
    // back to ccUnchanged, as the empty text does.
    const Case cases[] = {
        {"Uppercase", ccUpper}, {"UPPER", ccUpper}, {"upper case", ccUpper}, {"Lowercase", ccLower},
        {"lower", ccLower}, {"Unchanged", ccUnchanged}, {"", ccUnchanged}, {"UPP", ccUnchanged},
        {" Upper", ccUnchanged},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ParseCaseChange(c.text), c.change) << c.text.toStdString();

    EXPECT_EQ(GetKeywordPasteCase(), ccUnchanged);
    EXPECT_EQ(GetTablePasteCase(), ccUnchanged);
    SetKeywordPasteCase(QStringLiteral("Uppercase"));
    SetTablePasteCase(QStringLiteral("Lowercase"));
    EXPECT_EQ(GetKeywordPasteCase(), ccUpper);
    EXPECT_EQ(GetTablePasteCase(), ccLower);
    // An empty name sets ccUnchanged again, which also restores the state that the first checks of
    // this test expect.
    SetKeywordPasteCase(QString());
    SetTablePasteCase(QString());
    EXPECT_EQ(GetKeywordPasteCase(), ccUnchanged);
}

TEST(CaseUtils, CaseChangeKeepsEveryPosition)
{
    struct Case { QString text; QString upper; QString lower; };
    // Characters without a fitting single counterpart stay as they are. The mapping need not be
    // reversible: both sigmas in the fourth case become U+03A3 in upper case, but U+03A3 goes to
    // U+03C3 in lower case. The emoji is a surrogate pair, so that text has three units before and
    // after.
    const Case cases[] = {
        {"Select x From t", "SELECT X FROM T", "select x from t"},
        {u"stra\u00DFe"_s, u"STRA\u00DFE"_s, u"stra\u00DFe"_s},           // no "SS"
        {u"in\u0131t \u0130D"_s, u"INIT \u0130D"_s, u"in\u0131t \u0130d"_s},   // Turkish i's: see the header
        {u"\u00E9t\u00E9 \u03A3\u03C2"_s, u"\u00C9T\u00C9 \u03A3\u03A3"_s, u"\u00E9t\u00E9 \u03C3\u03C2"_s},
        {u"\U0001F600a"_s, u"\U0001F600A"_s, u"\U0001F600a"_s},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ApplyCaseChange(ccUpper, c.text), c.upper) << c.text.toStdString();
        EXPECT_EQ(ApplyCaseChange(ccLower, c.text), c.lower) << c.text.toStdString();
        EXPECT_EQ(ApplyCaseChange(ccUnchanged, c.text), c.text) << c.text.toStdString();
        EXPECT_EQ(ApplyCaseChange(ccUpper, c.text).size(), c.text.size());
    }
    EXPECT_EQ(ApplyCaseChangeToChar(ccUpper, u'a'), QChar(u'A'));
    EXPECT_EQ(ApplyCaseChangeToChar(ccLower, u'A'), QChar(u'a'));
    EXPECT_EQ(ApplyCaseChangeToChar(ccUnchanged, u'a'), QChar(u'a'));
    EXPECT_EQ(ApplyCaseChangeToChar(ccUpper, u'\u00DF'), QChar(u'\u00DF'));
}

} // namespace
