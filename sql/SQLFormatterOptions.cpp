#include "sql/SQLFormatterOptions.h"

TSQLFormatterOptions::TSQLFormatterOptions(IOLStoragePtr storage, const QString &key)
    : TStoredOptionsBase(std::move(storage), key)
{
    using O = TSQLFormatterOptions;
    const QStringList caseNames = {QStringLiteral("ccUnchanged"), QStringLiteral("ccUpper"),
                                   QStringLiteral("ccLower")};
    DeclareOption(&O::EmptyLineBetweenStatements, QStringLiteral("EmptyLineBetweenStatements"), true,
                  QStringLiteral("SQLFormatterEmptyLineBetweenStatements"));
    DeclareOption(&O::IndentSize, QStringLiteral("IndentSize"), 2, QStringLiteral("IndentSize"));
    DeclareOption(&O::WrapListItems, QStringLiteral("WrapListItems"), true,
                  QStringLiteral("SQLFormatterWrapListItems"));
    DeclareOption(&O::WrapLength, QStringLiteral("WrapLength"), 80, QStringLiteral("SQLFormatterWrapLength"));
    DeclareOption(&O::StartListItemsOnNewLine, QStringLiteral("StartListItemsOnNewLine"), true,
                  QStringLiteral("SQLFormatterStartListItemsOnNewLine"));
    DeclareOption(&O::ListItemsOnSeparateLines, QStringLiteral("ListItemsOnSeparateLines"), true,
                  QStringLiteral("SQLFormatterListItemsOnSeparateLines"));
    DeclareOption(&O::SelectStatementPrefixCommas, QStringLiteral("SelectStatementPrefixCommas"), false,
                  QStringLiteral("SelectStatementPrefixCommas"));
    DeclareOption(&O::SingleLineWhenOneItem, QStringLiteral("SingleLineWhenOneItem"), false,
                  QStringLiteral("SQLFormatterSingleLineWhenOneItem"));
    DeclareOption(&O::InsertStartItemsOnNewLine, QStringLiteral("InsertStartItemsOnNewLine"), true,
                  QStringLiteral("SQLFormatterInsertStartItemsOnNewLine"));
    DeclareOption(&O::InsertItemsSeparateLines, QStringLiteral("InsertItemsSeparateLines"), true,
                  QStringLiteral("SQLFormatterInsertItemsSeparateLines"));
    DeclareOption(&O::InsertStatementPrefixCommas, QStringLiteral("InsertStatementPrefixCommas"), false,
                  QStringLiteral("InsertStatementPrefixCommas"));
    DeclareOption(&O::AndOrPositionAtBeginning, QStringLiteral("AndOrPositionAtBeginning"), false,
                  QStringLiteral("SQLFormatterAndOrPositionAtBeginning"));
    DeclareOption(&O::KeywordCaseChange, QStringLiteral("KeywordCaseChange"), int(ccUnchanged),
                  QStringLiteral("KeywordCaseChange"), false, caseNames);
    DeclareOption(&O::OtherCaseChange, QStringLiteral("OtherCaseChange"), int(ccUnchanged),
                  QStringLiteral("OtherCaseChange"), false, caseNames);
    AfterConstruction();
}
