#pragma once

#include "foundation/XString.h"

// A copy of a connection string that is safe to show: the value of the first password key found
// ("Password=", "PASSWORD=", "PWD=", "Pwd=", searched in this order, case-sensitively; only the
// first occurrence of that key) is replaced by "*" characters, so the length does not change. A
// plain value ends at the end of the text, a ";" or a double quote; a value in double quotes or
// braces is hidden up to its closing quote or brace, ";" inside it included.
XString HidePassword(const XString& connectionString);
