#pragma once

#include "foundation/XString.h"

// A copy of a connection string that is safe to show: the value of the first password key found
// ("Password", "PASSWORD", "PWD", "Pwd", searched in this order, case-sensitively; only the first
// pair with that key) is replaced by "*" characters, so the length does not change. Pairs are read
// as a connection reads them, so a key's text inside another value is not a key: a value runs to the
// ";" that ends its pair; one enclosed in quotes (the access layer's form) or braces (the driver's
// form) runs past any ";" inside, up to its closing mark. The text is read in both forms and the
// password of each reading hidden.
XString HidePassword(const XString& connectionString);
