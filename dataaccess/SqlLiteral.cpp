/*
 * Wraps a value in single quotes and doubles each quote inside it, so O'Neil becomes 'O''Neil'.
 */
#include "dataaccess/SqlLiteral.h"

XString SQLLiteral(const XString& value)
{
    XString literal("'");
    for (std::size_t i = 0; i < value.Length(); ++i) {
        literal.Append(value[i]);
        if (value[i] == '\'')
            literal.Append('\'');
    }
    literal.Append('\'');
    return literal;
}

XString SQLLiteral(const QString& value)
{
    return SQLLiteral(XString(value));
}
