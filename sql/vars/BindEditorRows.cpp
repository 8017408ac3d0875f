/*
 * Carries bind parameters into editable text rows and back again. Filling takes direction, type
 * and value from the bind variable of the same name where there is one; applying updates both the
 * parameters and the variables, then lets the variable manager move the values into the
 * parameters. Rows hold names without quotes, so the way back has to look for both spellings.
 */
#include "sql/vars/BindEditorRows.h"

#include "db/access/ZParams.h"
#include "sql/vars/GridStrings.h"
#include "sql/vars/VarMgr.h"

const QStringList &BindParamTypeTexts()
{
    static const QStringList texts = {"Unknown", "In", "Out", "InOut", "Result"};
    return texts;
}

const QStringList &BindDataTypeTexts()
{
    static const QStringList texts = {"Integer", "BigInt", "Float",  "Currency", "BigDecimal", "Date",
                                      "Time",    "Timestamp", "String", "CLob",  "Unknown"};
    return texts;
}

QString BindParamBareName(const QString &paramName)
{
    // The length test keeps a lone quote as it is; two quotes alone give an empty name.
    if (paramName.size() >= 2 && paramName.startsWith(u'"') && paramName.endsWith(u'"'))
        return paramName.mid(1, paramName.size() - 2);
    return paramName;
}

void FillBindEditorRows(const TZParams &params, const TVarManager &vars, TGridStrings &rows)
{
    for (int i = 0; i < params.count(); ++i) {
        const TZParam &param = params[i];
        const QString name = BindParamBareName(param.name());
        if (const TBindObj *var = vars.GetBindVarObjectByName(name)) {
            if (var->FParamType == ptOutput || var->FParamType == ptResult)
                continue;
            rows.AddRow({name, var->ParamTypeAsString(), var->FType, var->FValue});
        } else {
            rows.AddRow({name, QStringLiteral("In"), QStringLiteral("String"), param.asString()});
        }
    }
}

void ApplyBindEditorRows(const TGridStrings &rows, TZParams &params, TVarManager &vars, const QString &nullText)
{
    for (int r = 0; r < rows.RowCount(); ++r) {
        const QString name = rows.GetCell(bcName, r);
        const QString typeText = rows.GetCell(bcDataType, r);
        const TParamType direction = TBindObj::GetParamTypeFromString(rows.GetCell(bcParamType, r));
        // The row's name lost its quotes in FillBindEditorRows, so a parameter called "Id" with
        // quotes is found only by the second search.
        TZParam *param = params.findParam(name);
        if (!param)
            param = params.findParam(QLatin1Char('"') + name + QLatin1Char('"'));
        if (param) {
            param->setParamType(direction);
            param->setDataType(TBindObj::GetDataTypeFromString(typeText));
        }
        // Declaring replaces the variable and resets its value, so the value must be set
        // afterwards.
        vars.AddBindVar(name, typeText, direction);
        vars.SetBindVarValue(name, rows.GetCell(bcValue, r), direction);
    }
    vars.ProcessParamsPreRun(params, nullText);
}
