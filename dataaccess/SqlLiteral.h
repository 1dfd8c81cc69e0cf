#pragma once

#include "foundation/XString.h"

#include <QString>

// The one way a value from outside (command line, host, database) enters SQL text: as a string
// literal between single quotes, every single quote inside doubled. Whatever the value holds, it
// stays one literal and cannot change what the statement selects.
//   SQLLiteral("12")      -> '12'
//   SQLLiteral("1' OR '1'='1") -> '1'' OR ''1''=''1'
XString SQLLiteral(const XString& value);
// The same for a framework string; the literal holds its UTF-8 bytes.
XString SQLLiteral(const QString& value);
