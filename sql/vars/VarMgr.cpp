/*
 * Keeps the variables of a script and puts their values into its text and parameters. For
 * substitution, MakeVarsFromScript collects the references that need a prompt, the caller fills in
 * their values, and MakeAfterText builds the final text; defined variables and constants need no
 * prompt. Bind variables are a separate list, copied into the parameters before a run and filled
 * from the output parameters after it. Column settings and format masks are kept alongside.
 * Lookups ignore letter case throughout, and the lists own their objects, so a pointer from a
 * lookup lasts only until its entry is deleted or declared again.
 */
#include "sql/vars/VarMgr.h"

#include "core/text/CaseUtils.h"
#include "core/text/ConvertUtils.h"
#include "core/text/TextUtils.h"
#include "db/ZConnTypes.h"
#include "db/access/ZAbstractRODataset.h"
#include "db/access/ZField.h"
#include "db/access/ZParams.h"
#include "sql/GenSQLUtils.h"

#include <array>

namespace {

QString upper(const QString &text)
{
    return ApplyCaseChange(ccUpper, text);
}

bool sameText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The key of a bind variable: blanks trimmed, leading colons removed.
QString bindKey(const QString &name)
{
    // ":id", "::id" and " id " all lead to the key "id", so callers may pass a name with or
    // without its colon.
    QString key = name.trimmed();
    qsizetype i = 0;
    while (i < key.size() && key.at(i) == u':')
        ++i;
    return key.mid(i);
}

QString trimColons(const QString &name)
{
    // Strips both ends, unlike bindKey; a text of nothing but colons ends with from equal to to
    // and gives an empty name.
    qsizetype from = 0;
    qsizetype to = name.size();
    while (from < to && name.at(from) == u':')
        ++from;
    while (to > from && name.at(to - 1) == u':')
        --to;
    return name.mid(from, to - from);
}

// The parts of a file name as the constants give them. Only "/" separates
// path components here: "\" and ":" are ordinary characters of a name.
struct TFileNameParts
{
    QString Full, Name, NoExt, Path;
};

TFileNameParts fileNameParts(const QString &fileName)
{
    if (fileName.contains(QChar(0)))
        throw EVarManagerError(QStringLiteral("Invalid characters in path"));
    TFileNameParts parts;
    parts.Full = fileName;
    // Without a slash the index is -1, so the whole text becomes the name and the path stays
    // empty. "/a/b.tar.sql" gives the name "b.tar.sql", "b.tar" without extension and the path
    // "/a"; "/b.sql" gives the path "/".
    const qsizetype slash = fileName.lastIndexOf(u'/');
    parts.Name = fileName.mid(slash + 1);
    const qsizetype dot = parts.Name.lastIndexOf(u'.');
    parts.NoExt = dot < 0 ? parts.Name : parts.Name.left(dot);
    if (slash == 0)
        parts.Path = QStringLiteral("/");
    else if (slash > 0)
        parts.Path = fileName.left(slash);
    return parts;
}

// The order must match the values array in UpdateVarConsts, since the two are paired by index.
const char *const kConstNames[] = {"GTabCaption",     "GTabFileNameFull", "GTabFileName",   "GTabFileNameNoExt",
                                   "GTabFilePath",    "GWsFileNameFull",  "GWsFileName",    "GWsFileNameNoExt",
                                   "GWsFilePath",     "GYMD",             "GIsoTimeStamp",  "GTimeStamp"};

} // namespace

// ---- TBindObj

TFieldType TBindObj::GetDataTypeFromString(const QString &Value)
{
    struct TAlias
    {
        const char *Name;
        TFieldType Type;
    };
    // Searched before the field type names, so an alias wins where both exist: "Integer" gives
    // ftLargeint.
    static const TAlias aliases[] = {
        {"Clob", ftWideMemo},       {"Integer", ftLargeint}, {"Int", ftLargeint},    {"BigInt", ftLargeint},
        {"Number", ftFloat},        {"PLSQLString", ftWideMemo}, {"REFCURSOR", ftCursor},
        {"String", ftWideString},   {"Memo", ftWideMemo},    {"Text", ftWideMemo},
    };
    for (const TAlias &alias : aliases) {
        if (sameText(Value, QLatin1String(alias.Name)))
            return alias.Type;
    }
    // Walks the enumeration by number, so every value from ftUnknown to ftSingle must be one that
    // fieldTypeName accepts.
    for (int i = ftUnknown; i <= ftSingle; ++i) {
        if (sameText(Value, fieldTypeName(TFieldType(i))))
            return TFieldType(i);
    }
    // An unrecognised type text is no error, in contrast to an unrecognised direction in
    // GetParamTypeFromString.
    return ftUnknown;
}

QString TBindObj::GetDataTypeAsString(int Value)
{
    // The range is checked before the cast, because the number comes from the caller and need not
    // be an enumerator.
    if (Value < ftUnknown || Value > ftSingle)
        throw EVarManagerError(QStringLiteral("Unknown Field Type."));
    return fieldTypeName(TFieldType(Value));
}

TParamType TBindObj::GetParamTypeFromString(const QString &Value)
{
    struct TName
    {
        const char *Name;
        TParamType Type;
    };
    // Short and long spellings are both accepted, including the texts that ParamTypeAsString
    // returns, so a direction survives the trip through text. Anything else, an empty text too,
    // raises.
    static const TName names[] = {
        {"Unknown", ptUnknown}, {"None", ptUnknown},         {"In", ptInput},         {"Input", ptInput},
        {"Out", ptOutput},      {"Output", ptOutput},        {"InOut", ptInputOutput}, {"InputOutput", ptInputOutput},
        {"Result", ptResult},   {"Res", ptResult},
    };
    for (const TName &name : names) {
        if (sameText(Value, QLatin1String(name.Name)))
            return name.Type;
    }
    throw EVarManagerError(QStringLiteral("Invalid Parameter Type"));
}

QString TBindObj::ParamTypeAsString() const
{
    switch (FParamType) {
    case ptInput: return QStringLiteral("In");
    case ptOutput: return QStringLiteral("Out");
    case ptInputOutput: return QStringLiteral("InOut");
    case ptResult: return QStringLiteral("Result");
    case ptUnknown: break;
    }
    return QStringLiteral("Unknown");
}

// ---- TColSettingsObj

TAlignment TColSettingsObj::GetAlignment(TAlignment Default) const
{
    // An exact comparison is enough, because AddColumnSetting stores only the first letter, in
    // upper case. An unset or different letter falls back to the caller's default.
    if (FJustify == u"R")
        return taRightJustify;
    if (FJustify == u"C")
        return taCenter;
    if (FJustify == u"L")
        return taLeftJustify;
    return Default;
}

QString TColSettingsObj::GetHeading(const QString &Default) const
{
    // The unset state is a marker value that ClearColumnSetting puts back, so every other text
    // counts as a chosen heading.
    return FHeading == HeadingNotSet() ? Default : FHeading;
}

// ---- TVarManager: substitution

TVarManager::TVarManager() = default;
TVarManager::~TVarManager() = default;

// Starts a new statement: the former prompts go, while constants and defined variables stay and
// decide which references still need a prompt.
void TVarManager::MakeVarsFromScript(const QString &aScript)
{
    VarList.Clear();
    NeedsVars = false;
    BeforeText = aScript;
    // MakeAfterText scans BeforeText with rules formed in the same way, so that both passes see
    // the same references.
    const QList<TVarRef> refs = ScanVarRefs(aScript, StatementScanRules(aScript, SqlRules));
    for (const TVarRef &ref : refs) {
        AddScriptVar(ref.Name, ref.Double, ref.Pos);
        // Set for every reference, even one that AddScriptVar declines, because its text still has
        // to be replaced.
        NeedsVars = true;
    }
}

bool TVarManager::AddScriptVar(const QString &aVarName, bool aDouble, int aPos)
{
    Q_UNUSED(aPos);
    const QString key = upper(aVarName);
    // A constant or defined variable already has a value, so no prompt is added, and false reports
    // that.
    if (ConstVarList.IndexOf(key) >= 0 || VarCacheList.IndexOf(key) >= 0)
        return false;
    // A listed "&&" entry serves all later occurrences: "&&x &x" needs one entry, whereas "&x &x"
    // adds x twice.
    for (int i = 0; i < VarList.Count(); ++i) {
        if (sameText(VarList.Key(i), key) && VarList.Object(i)->FDouble)
            return true;
    }
    auto var = std::make_unique<TVarObj>();
    var->FName = aVarName;
    var->FDouble = aDouble;
    VarList.Add(key, std::move(var));
    return true;
}

// Builds the result from left to right, copying the text between references and putting a value in
// place of each one. Working is passed by value because entries are used up along the way, and the
// manager's own lists must stay intact.
QString TVarManager::Replace(const QString &Text, std::vector<TVarObj> Working, TSqlScanOptions Rules) const
{
    const QList<TVarRef> refs = ScanVarRefs(Text, Rules);
    QString out;
    out.reserve(Text.size());
    qsizetype copied = 0;   // 0-based index of the first character not yet copied
    for (const TVarRef &ref : refs) {
        // Positions count from 1. In "a=&x.b" with x = 5 the reference has Pos 3 and Length 2, so
        // start is 2 and copied becomes 4; the dot moves it to 5 and the result is "a=5b".
        const qsizetype start = ref.Pos - 1;
        out += QStringView(Text).mid(copied, start - copied);
        copied = start + ref.Length;
        // "&name." ends the name: the dot joins the value to what follows.
        if (copied < Text.size() && Text.at(copied) == u'.')
            ++copied;

        // Defined variables take precedence over constants and prompted values, and they are never
        // used up.
        if (const TCacheObj *defined = VarCacheList.Find(upper(ref.Name))) {
            out += defined->FValue;
            continue;
        }
        // The first match wins, so the order in which the caller filled Working decides between
        // entries of the same name.
        auto it = Working.begin();
        while (it != Working.end() && !sameText(it->FName, ref.Name))
            ++it;
        if (it == Working.end())
            throw EVarManagerError(QStringLiteral("Var parse error - Var not found."));
        // With two prompted entries x = 1 and x = 2, "&x,&x" becomes "1,2", since the first entry
        // is erased after its use.
        out += it->FValue;
        // A single "&" prompt fills one occurrence; the next occurrence of the
        // name takes the next prompted entry.
        if (!ref.Double && !it->FIsConst && !it->FDouble)
            Working.erase(it);
    }
    // Adds the text behind the last reference, or the whole text when there is none.
    out += QStringView(Text).mid(copied);
    return out;
}

void TVarManager::MakeAfterText()
{
    std::vector<TVarObj> working;
    working.reserve(size_t(ConstVarList.Count() + VarList.Count()));
    // Constants go in first, so they are found before a prompted variable of the same name.
    for (int i = 0; i < ConstVarList.Count(); ++i)
        working.push_back(*ConstVarList.Object(i));
    for (int i = 0; i < VarList.Count(); ++i)
        working.push_back(*VarList.Object(i));
    AfterText = Replace(BeforeText, std::move(working), StatementScanRules(BeforeText, SqlRules));
}

QString TVarManager::GetTemplateString(const QString &ABeforeText) const
{
    // Prompted variables are left out: a template can use constants and defined variables only,
    // and any other reference makes Replace raise.
    std::vector<TVarObj> working;
    working.reserve(size_t(ConstVarList.Count()));
    for (int i = 0; i < ConstVarList.Count(); ++i)
        working.push_back(*ConstVarList.Object(i));
    // File names, titles and sheet names: no SQL, so a "$" opens no literal.
    return Replace(ABeforeText, std::move(working), scNoDollarQuotes);
}

void TVarManager::SetConst(const QString &AName, const QString &AValue)
{
    // An existing constant only gets a new value, so calling this repeatedly adds no entries.
    TVarObj *var = ConstVarList.Find(AName);
    if (!var) {
        auto created = std::make_unique<TVarObj>();
        created->FIsConst = true;
        // Together with FIsConst this keeps Replace from erasing the entry after its first use.
        created->FDouble = true;
        created->FName = AName;
        // The raw pointer stays valid after the move because the list takes over the same object;
        // Find has just shown that the key is free, so Add cannot discard it.
        var = created.get();
        ConstVarList.Add(AName, std::move(created));
    }
    var->FValue = AValue;
}

void TVarManager::UpdateVarConsts(const QString &ATabCaption, const QString &AFilename, const QString &AWsFilename)
{
    // Reads the clock once, so the three time constants describe the same moment.
    UpdateVarConsts(ATabCaption, AFilename, AWsFilename, QDateTime::currentDateTime());
}

void TVarManager::UpdateVarConsts(const QString &ATabCaption, const QString &AFilename, const QString &AWsFilename,
                                  const QDateTime &Now)
{
    // Both names are checked before anything changes.
    const TFileNameParts tab = fileNameParts(AFilename);
    const TFileNameParts ws = fileNameParts(AWsFilename);
    const QString values[] = {ATabCaption,
                              tab.Full,
                              tab.Name,
                              tab.NoExt,
                              tab.Path,
                              ws.Full,
                              ws.Name,
                              ws.NoExt,
                              ws.Path,
                              ExpandFileNameTemplate(QStringLiteral("%YMD%"), Now),
                              ExpandFileNameTemplate(QStringLiteral("%ISOTS%"), Now),
                              ExpandFileNameTemplate(QStringLiteral("%TS%"), Now)};
    // Checks only that the counts agree; the order of both arrays has to be kept by hand.
    static_assert(std::size(kConstNames) == std::size(values));
    for (size_t i = 0; i < std::size(kConstNames); ++i)
        SetConst(QLatin1String(kConstNames[i]), values[i]);
}

void TVarManager::Clear()
{
    // Drops the prompts only. Defined variables, constants and bind variables are kept.
    VarList.Clear();
}

void TVarManager::ClearCache()
{
    VarCacheList.Clear();
}

// ---- defined variables

bool TVarManager::AddCacheVar(const QString &aVarName, const QString &aVarValue)
{
    const QString key = upper(aVarName);
    // A variable that exists keeps the spelling of its first definition and only changes its
    // value.
    if (TCacheObj *existing = VarCacheList.Find(key)) {
        existing->FValue = aVarValue;
        return true;
    }
    auto var = std::make_unique<TCacheObj>();
    var->FName = aVarName;
    var->FValue = aVarValue;
    VarCacheList.Add(key, std::move(var));
    return true;
}

// Reads "command name = value" and stores the value as a defined variable, either taken literally
// or fetched from a bind variable.
void TVarManager::Define(const QString &aStatement)
{
    QString text = StripSqlComments(aStatement, true, false, true);
    // The first blank ends the command word. Without a blank the text becomes empty, no "=" is
    // found and the call does nothing.
    const qsizetype blank = text.indexOf(u' ');
    text = blank < 0 ? QString() : text.mid(blank + 1);
    const qsizetype equals = text.indexOf(u'=');
    if (equals < 0)
        return;
    // Only the first "=" separates, so the value may contain others. An empty value is accepted,
    // an empty name is not.
    const QString name = text.left(equals).trimmed();
    QString value = text.mid(equals + 1).trimmed();
    if (name.isEmpty())
        throw EVarManagerError(QStringLiteral("Badly formed define statement."));

    // A value such as :id is replaced by that bind variable's value, or by an empty text if it is
    // unknown. In double quotes the same value stays literal.
    if (!value.contains(u'"')) {
        if (value.startsWith(u':'))
            value = GetBindVarValue(value.mid(1));
    } else {
        // The enclosing pair goes first, so that "" is the empty text and
        // """" a lone double quote.
        if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
            value = value.mid(1, value.size() - 2);
        // For example "say ""hi""" first loses its outer quotes and then becomes say "hi".
        value.replace(QStringLiteral("\"\""), QStringLiteral("\""));
    }
    AddCacheVar(name, value);
}

void TVarManager::Undefine(const QString &aStatement)
{
    TSqlWordList words;
    GetLeadingSqlTokens(aStatement.constData(), aStatement.constData() + aStatement.size(), 2, words, true);
    // The name is the second word; a statement without one, or with an unknown name, changes
    // nothing.
    if (words.size() < 2 || words.at(1).Text.isEmpty())
        return;
    const int index = VarCacheList.IndexOf(upper(words.at(1).Text));
    if (index >= 0)
        VarCacheList.Delete(index);
}

void TVarManager::ArgsDefine(const QString &scriptline)
{
    TSqlWordList words;
    SplitQuotedWords(scriptline, words);
    // Arguments become variables named by position, "1" to "14", and further words are ignored.
    const int count = std::min<int>(int(words.size()), 14);
    for (int i = 0; i < count; ++i) {
        const QString value = StripQuotes(words.at(i).Text);
        // An empty argument is skipped without moving the later ones: if the second of three is
        // empty, only 1 and 3 are set, and an earlier 2 keeps its value.
        if (!value.isEmpty())
            AddCacheVar(QString::number(i + 1), value);
    }
}

void TVarManager::ArgsUndefine()
{
    // Covers more numbers than ArgsDefine assigns, and numbers without a variable are passed over.
    // A variable defined by hand under such a number goes as well.
    for (int i = 1; i <= 20; ++i) {
        const int index = VarCacheList.IndexOf(QString::number(i));
        if (index >= 0)
            VarCacheList.Delete(index);
    }
}

bool TVarManager::AddScriptColVar(const QString &aColVarName, const QString &aPromptVarName)
{
    const QString key = upper(aColVarName);
    // A column feeds one variable at a time, so naming the column again redirects it to the new
    // variable.
    if (TColVarObj *existing = ColVarList.Find(key)) {
        existing->FVarName = aPromptVarName;
        return true;
    }
    auto var = std::make_unique<TColVarObj>();
    var->FColumnName = aColVarName;
    var->FVarName = aPromptVarName;
    ColVarList.Add(key, std::move(var));
    return true;
}

void TVarManager::FillPrompVarsFromColumns(TZAbstractRODataset *Query)
{
    // Without an open result, a registered column or a row, the variables keep the values they
    // had.
    if (!Query || !Query->active() || ColVarList.IsEmpty() || Query->recordCount() < 1)
        return;
    for (int i = 0; i < ColVarList.Count(); ++i) {
        const TColVarObj *colVar = ColVarList.Object(i);
        // A registered column that the result lacks is skipped, so the registrations can outlast a
        // single query.
        const TZField *field = Query->findField(upper(colVar->FColumnName));
        if (!field)
            continue;
        // The last row already held counts: a large result is not read to its end.
        Query->moveToLastHeld();
        // The value becomes a defined variable, so later statements use it without a prompt.
        AddCacheVar(colVar->FVarName, field->asString());
    }
}

// ---- bind variables

int TVarManager::AddBindVar(const QString &aVarName, const QString &aVarType, TParamType aVarParamType)
{
    // The name CURSOR overrides the given type. Other types are stored in upper case, which the
    // exact comparisons below depend on.
    const QString type = sameText(aVarName, QStringLiteral("CURSOR")) ? QStringLiteral("REFCURSOR") : upper(aVarType);
    const QString key = bindKey(aVarName);
    // The old entry must go before the add: a sorted list would keep it and discard the new one,
    // an unsorted one would find it first. Its value and dataset are lost with it.
    const int old = BindVarList.IndexOf(key);
    if (old >= 0)
        BindVarList.Delete(old);

    auto var = std::make_unique<TBindObj>();
    var->FName = key;
    var->FType = type;
    var->FParamType = aVarParamType;
    var->FDataType = TBindObj::GetDataTypeFromString(type);
    // Numeric types start with a zero instead of an empty text, which ProcessParamsPreRun would
    // leave unbound. Other types start empty.
    if (type == u"NUMBER" || type == u"FLOAT")
        var->FValue = QStringLiteral("0.0");
    else if (type == u"INTEGER" || type == u"INT" || type == u"BIGINT" || type == u"INT64")
        var->FValue = QStringLiteral("0");
    return BindVarList.Add(key, std::move(var));
}

void TVarManager::SetBindVarValue(const QString &aVarName, const QString &aVarValue, TParamType aVarParamType)
{
    TBindObj *var = GetBindVarObjectByName(aVarName);
    // An unknown name is declared as a string. The direction given is used only then; an existing
    // variable keeps its own direction and type.
    if (!var)
        var = BindVarList.Object(AddBindVar(aVarName, QStringLiteral("string"), aVarParamType));
    var->FValue = aVarValue;
}

QString TVarManager::GetBindVarValue(const QString &aVarName) const
{
    const TBindObj *var = GetBindVarObjectByName(aVarName);
    // An unknown variable and an empty one look the same to the caller; GetBindVarObjectByName
    // tells them apart.
    return var ? var->FValue : QString();
}

QString TVarManager::GetBindVarType(const QString &aVarName) const
{
    const TBindObj *var = GetBindVarObjectByName(aVarName);
    return var ? var->FType : QString();
}

std::shared_ptr<TZAbstractRODataset> TVarManager::GetBindVarDataSet(const QString &aVarName) const
{
    const TBindObj *var = GetBindVarObjectByName(aVarName);
    return var ? var->FDataSet : nullptr;
}

void TVarManager::SetBindVarDataSet(const QString &aVarName, std::shared_ptr<TZAbstractRODataset> aDataSet)
{
    TBindObj *var = GetBindVarObjectByName(aVarName);
    // A variable created here is an output cursor; an existing one keeps its declared type and
    // only receives the dataset.
    if (!var)
        var = BindVarList.Object(AddBindVar(aVarName, QStringLiteral("REFCURSOR"), ptOutput));
    var->FDataSet = std::move(aDataSet);
}

bool TVarManager::IsDataSetInBindList(const TZAbstractRODataset *aDataSet) const
{
    // Without this test a null pointer would match every variable that has no dataset.
    if (!aDataSet)
        return false;
    for (int i = 0; i < BindVarList.Count(); ++i) {
        if (BindVarList.Object(i)->FDataSet.get() == aDataSet)
            return true;
    }
    return false;
}

bool TVarManager::DeleteBindVar(const QString &aVarName)
{
    const int index = BindVarList.IndexOf(bindKey(aVarName));
    if (index >= 0)
        BindVarList.Delete(index);
    // True even when there was no such variable, so the result does not tell whether something was
    // deleted.
    return true;
}

void TVarManager::ClearAllBindVars()
{
    BindVarList.Clear();
}

TBindObj *TVarManager::GetBindVarObjectByName(const QString &aVarName) const
{
    // The name goes through the same bindKey as in AddBindVar, so ":ID" and "id" reach one
    // variable.
    return BindVarList.Find(bindKey(aVarName));
}

TBindObj *TVarManager::GetBindVarObjectByIndex(int index) const
{
    // An index out of range gives null here, whereas the list's own Object would throw.
    return index >= 0 && index < BindVarList.Count() ? BindVarList.Object(index) : nullptr;
}

// Copies type, direction and value from the bind variables into the parameters of the same name.
// Parameters without a variable are left as they are.
void TVarManager::ProcessParamsPreRun(TZParams &AParams, const QString &ANullText)
{
    for (int i = 0; i < AParams.count(); ++i) {
        TZParam &param = AParams[i];
        const TBindObj *var = GetBindVarObjectByName(StripCharAtEnds(param.name(), u'"'));
        if (!var)
            continue;
        // Direction and type are set even for output parameters, which take no value but still
        // have to be declared to the call.
        param.setParamType(var->FParamType);
        param.setDataType(var->FDataType);
        if (var->FParamType != ptUnknown && var->FParamType != ptInput && var->FParamType != ptInputOutput)
            continue;
        // The order of the tests matters. The null text, if one is set, is recognised first and
        // clears the parameter; any other text is passed on. An empty value is a real empty string
        // for the four text types, while for a number or date it means no value, so the parameter
        // is unbound.
        if (!ANullText.isEmpty() && sameText(var->FValue, ANullText))
            param.clear();
        else if (!var->FValue.isEmpty())
            param.setAsString(var->FValue);
        else if (var->FDataType == ftString || var->FDataType == ftMemo || var->FDataType == ftWideString ||
                 var->FDataType == ftWideMemo)
            param.setAsString(QStringLiteral(""));
        else
            param.unbind();
    }
}

// Takes the results of a run back into bind variables, creating those that do not exist yet. With
// procedure information the values go to the variables named in the call, without it to variables
// named like the parameters.
void TVarManager::ProcessParamsPostRun(TZParams &AParams, const TSProcInfo *SProcInfo)
{
    for (int i = 0; i < AParams.count(); ++i) {
        const TZParam &param = AParams[i];
        if (param.dataType() == ftDataSet)
            throw EVarManagerError(QStringLiteral("Dataset results are not currently supported."));
        // The same name the run looked the variable up by.
        const QString ownName = StripCharAtEnds(param.name(), u'"');
        switch (param.paramType()) {
        case ptOutput:
        case ptInputOutput:
            // Only an argument written as a variable, such as ":total", can receive a value; its
            // colon is removed and total is set. Any other argument text is skipped.
            if (SProcInfo) {
                const QString var = SProcInfo->GetParamVarFromIndex(i);
                if (var.startsWith(u':'))
                    SetBindVarValue(trimColons(var), param.asString(), param.paramType());
            } else {
                SetBindVarValue(ownName, param.asString(), param.paramType());
            }
            break;
        case ptResult:
            if (SProcInfo) {
                // A function called without a variable for its result still delivers it, under the
                // name FunctionResult.
                QString var = trimColons(SProcInfo->ResultVarName).trimmed();
                if (var.isEmpty())
                    var = QStringLiteral("FunctionResult");
                SetBindVarValue(var, param.asString(), param.paramType());
            } else {
                SetBindVarValue(ownName, param.asString(), param.paramType());
            }
            break;
        // Input values were not changed by the run, so there is nothing to take back.
        case ptUnknown:
        case ptInput:
            break;
        }
    }
}

// ---- column settings

int TVarManager::AddColumnSetting(const QString &ColName, TColSettingType Setting, const QString &Value)
{
    // The name is the key of the settings entry, which is created on first use and shared by all
    // settings of the column.
    if (ColName.isEmpty())
        throw EVarManagerError(QStringLiteral("Column property settings must have a name."));
    TColSettingsObj *settings = ColumnSettingsList.Find(ColName);
    if (!settings) {
        auto created = std::make_unique<TColSettingsObj>();
        created->FName = ColName;
        settings = created.get();
        ColumnSettingsList.Add(ColName, std::move(created));
    }

    if (Setting == csLookup) {
        // The whole command text: its quoted words (a quoted column name
        // first of all) must keep their quotes to be split.
        const QStringList words = SplitStatementWordsArray(Value, 0, false);
        // Counts what was recognised: 3 for the table with its two columns, plus 1 for each
        // option. Seven words of which the last two are known options give 5.
        int result = 0;
        // Table, key column and value column are accepted only together; with fewer words the
        // former ones stay. The list is emptied because its entries belong to the former table.
        if (words.size() > 4) {
            settings->FLookupList.ClearList();
            settings->FLookupTable = words.at(2);
            settings->FLookupKeyColumn = words.at(3);
            settings->FLookupValueColumn = words.at(4);
            result = 3;
        }
        // The options start from their defaults each time, so one left out of the new command is
        // switched off.
        settings->FLookupSort = lsNone;
        settings->FLookupUsingDialog = false;
        settings->FLookupAlwaysShowValue = false;
        bool byKey = false;
        bool byValue = false;
        for (qsizetype i = 5; i < words.size(); ++i) {
            const QString &word = words.at(i);
            if (sameText(word, QStringLiteral("SortByKey")))
                byKey = true;
            else if (sameText(word, QStringLiteral("SortByVal")) || sameText(word, QStringLiteral("SortByValue")))
                byValue = true;
            else if (sameText(word, QStringLiteral("DIALOG")))
                settings->FLookupUsingDialog = true;
            else if (sameText(word, QStringLiteral("ALWAYSSHOWVAL")) || sameText(word, QStringLiteral("ALWAYSSHOWVALUE")))
                settings->FLookupAlwaysShowValue = true;
            else
                continue;
            ++result;
        }
        // Sorting by value wins if both orders are given, whichever comes first.
        settings->FLookupSort = byValue ? lsValue : byKey ? lsKey : lsNone;
        return result;
    }

    // Quotes come off before the blanks, so blanks inside the quotes are trimmed too.
    const QString value = StripCharAtEnds(Value, u'"').trimmed();
    switch (Setting) {
    case csHeading: settings->FHeading = value; break;
    case csAlias: settings->FAlias = value; break;
    case csNullText: settings->FNullText = value; break;
    case csFormat: settings->FFormat = TranslateFormatMask(value); break;
    // Only the first letter is kept: "right" becomes "R", the form GetAlignment compares with.
    case csJustify: settings->FJustify = upper(value.left(1)); break;
    // Everything other than ON, in any letter case, counts as off.
    case csOnOff: settings->FOn = upper(value) == u"ON"; break;
    case csBlobEdit: settings->FBlobEdit = upper(value) == u"ON"; break;
    case csLookup: break;
    }
    return 1;
}

TColSettingsObj *TVarManager::GetColumnSettings(const QString &ColName) const
{
    if (TColSettingsObj *settings = ColumnSettingsList.Find(ColName))
        return settings;
    // A column configured under a quoted name is also found by its plain name, but an entry under
    // the plain name goes first.
    return ColumnSettingsList.Find(u'"' + ColName + u'"');
}

void TVarManager::ClearColumnSetting(const QString &ColName, TColSettingType Setting)
{
    TColSettingsObj *settings = ColumnSettingsList.Find(ColName);
    if (!settings)
        return;
    // Puts a single setting back to its default and keeps the entry, so the column's other
    // settings survive. For csOnOff the default is on.
    switch (Setting) {
    case csHeading: settings->FHeading = TColSettingsObj::HeadingNotSet(); break;
    case csFormat: settings->FFormat.clear(); break;
    case csJustify: settings->FJustify.clear(); break;
    case csAlias: settings->FAlias.clear(); break;
    case csNullText: settings->FNullText.clear(); break;
    case csOnOff: settings->FOn = true; break;
    case csBlobEdit: settings->FBlobEdit = false; break;
    case csLookup:
        settings->FLookupTable.clear();
        settings->FLookupKeyColumn.clear();
        settings->FLookupValueColumn.clear();
        settings->FLookupList.ClearList();
        settings->FLookupList.UseKeyAsData = false;
        settings->FLookupSort = lsNone;
        break;
    }
}

void TVarManager::ClearColumnSettings(const QString &ColName)
{
    // Removes the whole entry, after which the column behaves as if it had never been configured.
    const int index = ColumnSettingsList.IndexOf(ColName);
    if (index >= 0)
        ColumnSettingsList.Delete(index);
}

void TVarManager::ClearAllColumnSettings()
{
    ColumnSettingsList.Clear();
}

// ---- formats

QString TranslateFormatMask(const QString &mask)
{
    // The prefix marks a mask to be used as it stands; it is cut off and the rest is not
    // translated.
    if (upper(mask.left(3)) == u"BG_")
        return mask.mid(3);
    const bool numeric = mask.contains(u'9') || mask.contains(QStringLiteral("EEEE"));
    // A leading "~" does the same, even when the mask contains a 9.
    if (mask.startsWith(u'~'))
        return mask.mid(1);
    // Without a 9 or EEEE the mask is not treated as a number format, so date masks pass through
    // unchanged.
    if (!numeric)
        return mask;

    QString work = mask;
    // The word has to go before the letters are mapped, or its D would turn into a decimal point
    // and its E into an exponent.
    const qsizetype date = work.indexOf(QStringLiteral("DATE"));
    if (date >= 0)
        work.remove(date, 4);
    work = upper(work);
    // Four letters stand for one exponent, and each E below yields "E+". Reduced to one,
    // "9.99EEEE" becomes "#.##E+".
    const qsizetype eeee = work.indexOf(QStringLiteral("EEEE"));
    if (eeee >= 0)
        work.replace(eeee, 4, QStringLiteral("E"));

    // Maps character by character and drops what it does not know. "L9G999D00" gives "$#,###.00"
    // at this stage.
    QString result;
    for (const QChar c : std::as_const(work)) {
        switch (c.unicode()) {
        case '$':
        case ',':
        case '.':
        case '0': result += c; break;
        case '9': result += u'#'; break;
        case 'C':
        case 'L':
        case 'U': result += u'$'; break;
        case 'D': result += u'.'; break;
        case 'E': result += QStringLiteral("E+"); break;
        case 'G': result += u','; break;
        default: break;
        }
    }
    // Wherever the currency sign stood, it ends up once at the front as quoted literal text, so
    // the example above ends as "$"#,###.00.
    if (result.contains(u'$')) {
        result.remove(u'$');
        result.prepend(QStringLiteral("\"$\""));
    }
    return result;
}
