// Substitution on any text: every reference found stands in the text as
// written, a comment line put first hides none of them, and a statement whose
// prompts were all answered always substitutes (no reference is left without
// a value), with every prompted occurrence replaced.
#include "fuzz/FuzzTarget.h"

#include "platform/Exception.h"
#include "sql/vars/VarMgr.h"

namespace {

QList<TVarRef> refsOrNone(const QString &text, bool &failed)
{
    failed = false;
    try {
        return ScanVarRefs(text, StatementScanRules(text, {}));
    } catch (const EVarManagerError &) {
        failed = true;
        return {};
    }
}

void refsStandAsWritten(const QString &text, const QList<TVarRef> &refs)
{
    int after = 1;
    for (const TVarRef &ref : refs) {
        FUZZ_CHECK(ref.Pos >= after && ref.Pos - 1 + ref.Length <= text.size(), FuzzShow(text));
        const QString written = (ref.Double ? QStringLiteral("&&") : QStringLiteral("&")) + ref.Name;
        FUZZ_CHECK(!ref.Name.isEmpty() && text.mid(ref.Pos - 1, ref.Length) == written, FuzzShow(text));
        after = ref.Pos + ref.Length;
    }
}

void commentLineHidesNothing(const QString &text, const QList<TVarRef> &refs, bool failed)
{
    const QString comment = QStringLiteral("-- &c\n");
    bool shiftedFailed = false;
    QList<TVarRef> shifted = refsOrNone(comment + text, shiftedFailed);
    for (TVarRef &ref : shifted)
        ref.Pos -= int(comment.size());
    FUZZ_CHECK(failed == shiftedFailed && refs == shifted, FuzzShow(text));
}

void answeredStatementsSubstitute(const QString &text, const QList<TVarRef> &refs, const QString &defined)
{
    TVarManager vars;
    vars.UpdateVarConsts(QStringLiteral("Tab"), QString(), QString());
    if (!defined.isEmpty())
        vars.AddCacheVar(defined, QStringLiteral("D"));
    vars.MakeVarsFromScript(text);
    FUZZ_CHECK(vars.NeedsVars == !refs.isEmpty(), FuzzShow(text));
    // The answer "\x01" appears nowhere else, so the replaced text tells how
    // many prompted occurrences it filled.
    const QChar mark(1);
    for (int i = 0; i < vars.VarList.Count(); ++i)
        vars.VarList.Object(i)->FValue = mark;
    vars.MakeAfterText();
    qsizetype prompted = 0;
    for (const TVarRef &ref : refs) {
        const bool isDefined = vars.VarCacheList.IndexOf(ref.Name.toUpper()) >= 0;
        const bool isConst = vars.ConstVarList.IndexOf(ref.Name) >= 0;
        if (!isDefined && !isConst)
            ++prompted;
    }
    FUZZ_CHECK(vars.AfterText.count(mark) - text.count(mark) == prompted, FuzzShow(text));
}

} // namespace

OL_FUZZ_TARGET(var_scanner)
{
    TFuzzInput input(data, size);
    const QString defined = input.textToNul();
    const QString text = input.restText();
    bool failed = false;
    const QList<TVarRef> refs = refsOrNone(text, failed);
    refsStandAsWritten(text, refs);
    commentLineHidesNothing(text, refs, failed);
    if (!failed)
        answeredStatementsSubstitute(text, refs, defined);
}
