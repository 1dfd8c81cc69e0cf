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

// A copy of a driver's message with every password of the connection string (the values of its
// "Password" and "PWD" keys, in any letter case) replaced by "*" characters wherever it appears,
// plain or in the quoted forms the connection string gave it: drivers may quote the connection
// string or the login they refused.
XString HidePasswordsIn(const XString& message, const XString& connectionString);
