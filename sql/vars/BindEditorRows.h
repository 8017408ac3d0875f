#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class TGridStrings;
class TVarManager;
class TZParams;

// Columns of the bind-parameter editor's rows (a TGridStrings of four).
enum TBindEditorColumn { bcName = 0, bcParamType = 1, bcDataType = 2, bcValue = 3, bcCount = 4 };

// Whether a value typed for a parameter suits its data type, by the type's
// text as the editor's rows hold it ("Integer", "Timestamp", ...). Message:
// what the user should know beyond the type's name, or empty.
using TValidateFunction =
    std::function<bool(const QString &dataTypeText, const QString &value, QString &message)>;

// The texts of the editor's two drop-down lists, in order.
const QStringList &BindParamTypeTexts();   // "Unknown", "In", "Out", "InOut", "Result"
const QStringList &BindDataTypeTexts();    // "Integer" ... "Unknown", eleven

// The parameter's name without one enclosing pair of double quotes.
QString BindParamBareName(const QString &paramName);

// One row per parameter that asks for a value, in parameter order: a
// parameter named like a bind variable of direction Unknown, In or InOut gets
// the variable's direction text, type text and value; one named like an Out
// or Result variable gets no row; any other gets "In", "String" and the
// parameter's current value as text. Rows are appended to `rows` (four
// columns).
void FillBindEditorRows(const TZParams &params, const TVarManager &vars, TGridStrings &rows);

// After the editor's OK: every row's parameter takes the row's direction and
// field type, the bind variable of that name is declared anew with the row's
// type text and direction and takes the row's value, and then the bind
// variables' values go into the parameters (TVarManager::ProcessParamsPreRun
// with `nullText`). Raises EVarManagerError for a direction text that is not
// one, and the layer's conversion error for a value its type refuses.
void ApplyBindEditorRows(const TGridStrings &rows, TZParams &params, TVarManager &vars, const QString &nullText);
