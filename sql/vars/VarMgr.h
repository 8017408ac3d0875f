#pragma once

#include "db/access/ZTypes.h"
#include "grid/GridTypes.h"
#include "grid/LookupListUtils.h"
#include "sql/vars/VarLists.h"
#include "sql/vars/VarScanner.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>

class TSProcInfo;
class TZAbstractRODataset;
class TZParams;

// A variable of substitution: a prompted occurrence of a statement, or a
// built-in constant (FIsConst; constants also carry FDouble).
struct TVarObj
{
    bool FIsConst = false;
    bool FDouble = false;   // written "&&"
    QString FName;          // as written
    QString FValue;
};

// A defined variable (DEFINE, ACCEPT, script arguments, column variables,
// confirmed "&&" prompts).
struct TCacheObj
{
    QString FName;
    QString FValue;
};

// A result column whose value in the last fetched row defines FVarName.
struct TColVarObj
{
    QString FColumnName;
    QString FVarName;
};

// A bind variable (VARIABLE command, bind-parameter editor). FValue is the
// value as text; an empty text means no value. FDataSet is the result set of
// a REFCURSOR variable: shared with whoever shows it, so replacing or deleting
// the variable never frees a result set a grid still holds.
class TBindObj
{
public:
    QString FName;
    QString FType;                      // the declared type, upper case
    TFieldType FDataType = ftUnknown;
    TParamType FParamType = ptUnknown;  // the direction
    QString FValue;
    std::shared_ptr<TZAbstractRODataset> FDataSet;

    // Letter case ignored. The aliases first: "Clob", "PLSQLString", "Memo"
    // and "Text" WideMemo; "Integer", "Int" and "BigInt" Largeint; "Number"
    // Float; "REFCURSOR" Cursor; "String" WideString. Then the field-type
    // names ("Float", "Date", ...). Anything else is ftUnknown.
    static TFieldType GetDataTypeFromString(const QString &Value);
    // The field type's name; raises EVarManagerError "Unknown Field Type."
    // outside 0..51.
    static QString GetDataTypeAsString(int Value);
    // "Unknown"/"None", "In"/"Input", "Out"/"Output", "InOut"/"InputOutput",
    // "Result"/"Res", letter case ignored; raises EVarManagerError "Invalid
    // Parameter Type" for anything else.
    static TParamType GetParamTypeFromString(const QString &Value);
    // "Unknown", "In", "Out", "InOut" or "Result".
    QString ParamTypeAsString() const;
    void SetParamTypeAsString(const QString &Value) { FParamType = GetParamTypeFromString(Value); }
};

// The kinds of a COLUMN display setting.
enum TColSettingType { csHeading, csFormat, csJustify, csAlias, csNullText, csOnOff, csBlobEdit, csLookup };
enum TLookupSortType { lsNone, lsKey, lsValue };

// The display settings of one result column (COLUMN command), read by the
// grid's manager; a settings object with FOn false counts as absent.
class TColSettingsObj
{
public:
    // FHeading holds this while no heading was set.
    static QString HeadingNotSet() { return QStringLiteral("zzOzz"); }

    bool FOn = true;
    QString FName;
    QString FHeading = HeadingNotSet();
    QString FFormat;        // a display format of the grid (TranslateFormatMask)
    QString FJustify;       // one upper-case letter or empty
    QString FAlias;
    QString FNullText;
    bool FBlobEdit = false;
    QString FLookupTable;
    QString FLookupKeyColumn;
    QString FLookupValueColumn;
    bool FLookupUsingDialog = false;
    bool FLookupAlwaysShowValue = false;
    TLookupList FLookupList;
    TLookupSortType FLookupSort = lsNone;

    // "R" right, "C" centred, "L" left, else `Default`.
    TAlignment GetAlignment(TAlignment Default) const;
    // The heading, or `Default` while none is set.
    QString GetHeading(const QString &Default) const;
};

// The variables of one query tab: prompted substitution variables, defined
// variables, built-in constants, column variables, bind variables and column
// display settings. Created and destroyed with the tab; nothing is stored in
// the settings. It never asks the user anything: the tab shows the prompts of
// VarList (the variable editor) and then calls MakeAfterText.
//
// Names: every list looks names up ignoring letter case. A bind variable's
// name is trimmed and loses its leading colons wherever one is given, so
// ":X" and "x" are the same variable.
//
// Errors: the scan's and replacement's errors, a malformed DEFINE, an unnamed
// column setting, an unknown direction or field-type number and a data-set
// parameter after a run raise EVarManagerError; a parameter value that does
// not convert raises the layer's conversion error. A failed lookup returns
// null or an empty text.
//
// Thread rules: UI thread only. Cost: every operation is linear in its text
// and the sizes of its lists.
class TVarManager
{
public:
    TVarManager();
    ~TVarManager();
    TVarManager(const TVarManager &) = delete;
    TVarManager &operator=(const TVarManager &) = delete;

    // ---- the lists
    TOwnedStringList<TVarObj> ConstVarList{true};            // key: the constant's name
    TOwnedStringList<TVarObj> VarList{false};                // key: the name upper-cased; one per prompt
    TOwnedStringList<TCacheObj> VarCacheList{true};          // key: the name upper-cased
    QStringList VarCachePromptList;                          // "name=value", the last value typed per name
    TOwnedStringList<TColVarObj> ColVarList{false};          // key: the column name upper-cased
    TOwnedStringList<TBindObj> BindVarList{false};           // key: the bare name; declaration order
    TOwnedStringList<TColSettingsObj> ColumnSettingsList{true};  // key: the column name as given

    QString BeforeText;
    QString AfterText;
    bool NeedsVars = false;
    // How the statements scanned for references are read: the engine's
    // quoting and comment rules (scMySqlSyntax, scPostgreSqlSyntax), as the
    // script parser read them; a free-text command's quotes open literals
    // only on their own line (StatementScanRules).
    TSqlScanOptions SqlRules;

    // ---- substitution
    // VarList emptied, BeforeText = aScript, then one AddScriptVar per reference.
    void MakeVarsFromScript(const QString &aScript);
    // False (nothing added) for a constant or a defined name; true and nothing
    // added when VarList has a "&&" entry of that name; else a new entry.
    bool AddScriptVar(const QString &aVarName, bool aDouble, int aPos);
    // AfterText = BeforeText with every reference replaced: a defined
    // variable's value first, else the next entry of that name among the
    // constants and VarList. A "." right after a name is dropped. Raises
    // "Var parse error - Var not found." for a reference nothing fills.
    void MakeAfterText();
    // The same replacement over any text with the constants and defined
    // variables only (export file names and titles).
    QString GetTemplateString(const QString &ABeforeText) const;
    // Sets the twelve constants: the tab's caption, the tab's and the
    // workspace's file name in full, last component, without extension and
    // directory, today (GYMD) and now (GIsoTimeStamp, GTimeStamp). A file name
    // holding a NUL raises "Invalid characters in path".
    void UpdateVarConsts(const QString &ATabCaption, const QString &AFilename, const QString &AWsFilename);
    void UpdateVarConsts(const QString &ATabCaption, const QString &AFilename, const QString &AWsFilename,
                         const QDateTime &Now);
    void Clear();        // empties VarList
    void ClearCache();   // empties VarCacheList

    // ---- defined variables
    // Adds or replaces; always true.
    bool AddCacheVar(const QString &aVarName, const QString &aVarValue);
    // DEFINE name = value, comments and trailing ";" ignored. A value in
    // double quotes loses them and has each doubled double quote made one
    // ("" is the empty text); an unquoted ":b" takes bind variable b's value
    // (empty when b is not declared); single quotes are kept. Without "="
    // nothing happens; an empty name raises "Badly formed define statement.".
    void Define(const QString &aStatement);
    // UNDEFINE name: removes the one defined variable the second word names.
    void Undefine(const QString &aStatement);
    // Script arguments: words separated by blanks, a quoted run one word
    // without its enclosing quotes; words 1..14 define "1".."14" (an empty
    // word defines nothing and keeps its number). An unclosed quote raises.
    void ArgsDefine(const QString &scriptline);
    // Undefines "1".."20".
    void ArgsUndefine();
    // Registers a column variable or renames its variable; always true.
    bool AddScriptColVar(const QString &aColVarName, const QString &aPromptVarName);
    // For each column variable whose column the result set has: defines its
    // variable with the column's text in the last row held. Moves the current
    // row there; never fetches more rows. Nothing without rows.
    void FillPrompVarsFromColumns(TZAbstractRODataset *Query);

    // ---- bind variables
    // Declares (or re-declares, replacing) a variable; its index. A variable
    // named "cursor" gets the type REFCURSOR. NUMBER and FLOAT start at "0.0",
    // INTEGER, INT, BIGINT and INT64 at "0".
    int AddBindVar(const QString &aVarName, const QString &aVarType, TParamType aVarParamType);
    // An undeclared name is first declared with the type "string" and the
    // given direction.
    void SetBindVarValue(const QString &aVarName, const QString &aVarValue, TParamType aVarParamType);
    QString GetBindVarValue(const QString &aVarName) const;
    QString GetBindVarType(const QString &aVarName) const;
    std::shared_ptr<TZAbstractRODataset> GetBindVarDataSet(const QString &aVarName) const;
    // An undeclared name is first declared REFCURSOR, direction out. The
    // variable's earlier result set is released.
    void SetBindVarDataSet(const QString &aVarName, std::shared_ptr<TZAbstractRODataset> aDataSet);
    bool IsDataSetInBindList(const TZAbstractRODataset *aDataSet) const;
    bool DeleteBindVar(const QString &aVarName);
    void ClearAllBindVars();
    TBindObj *GetBindVarObjectByName(const QString &aVarName) const;
    TBindObj *GetBindVarObjectByIndex(int index) const;

    // Before a statement runs: each parameter named like a bind variable (one
    // pair of enclosing double quotes ignored) takes its direction and type;
    // in and in-out ones (and those of unknown direction) its value: NULL
    // when it equals ANullText ignoring case (a non-empty ANullText), the
    // value as text when there is one, the empty text for text types, else no
    // value.
    void ProcessParamsPreRun(TZParams &AParams, const QString &ANullText);
    // After it ran: out, in-out and result parameters store their text in the
    // bind variables. With SProcInfo the names come from the call (arguments
    // written ":name"; the result variable or "FunctionResult"); without it
    // from the parameters' own names. A data-set parameter raises "Dataset
    // results are not currently supported.".
    void ProcessParamsPostRun(TZParams &AParams, const TSProcInfo *SProcInfo);

    // ---- column settings
    // How many words of the COLUMN command the setting consumed: 1 for the
    // plain kinds; for csLookup, where Value is the whole command text after
    // COLUMN (name LOOKUP table key value options...), 3 when the table and
    // columns were given (0 otherwise) plus one per option word (SortByKey,
    // SortByVal[ue], DIALOG, ALWAYSSHOWVAL[UE]). An empty name raises "Column
    // property settings must have a name.".
    int AddColumnSetting(const QString &ColName, TColSettingType Setting, const QString &Value);
    // The settings of that name, else of the name in double quotes; null when none.
    TColSettingsObj *GetColumnSettings(const QString &ColName) const;
    // One kind back to its state at creation.
    void ClearColumnSetting(const QString &ColName, TColSettingType Setting);
    void ClearColumnSettings(const QString &ColName);
    void ClearAllColumnSettings();

private:
    void SetConst(const QString &AName, const QString &AValue);
    QString Replace(const QString &Text, std::vector<TVarObj> Working, TSqlScanOptions Rules) const;
};

// An SQL*Plus number format as a display format of the grid ("999,999" gives
// "###,###", "L999G990D00" gives "\"$\"###,##0.00"); other formats pass
// through, "~" keeps the rest as written, "BG_" passes the rest to the grid.
QString TranslateFormatMask(const QString &mask);
