#pragma once

#include "dataaccess/driver/OdbcValue.h"
#include "foundation/XString.h"

#include <cstdint>
#include <string>
#include <string_view>

// How one value of a row becomes text, an integer or a boolean. The rules go by the value's tag
// (see odbc::ValueTag), so they read the same whatever driver delivered the value.

// GetText:
//   I2, I4, Int -> signed decimal; UI1, UI2, UI4, UI8 -> unsigned decimal; I8 -> signed 64-bit
//   R4, R8, Decimal -> four decimals with ".", then trailing "0"s and a trailing "." removed (2.5, 3,
//                      1.2346), whatever the locale
//   Date -> the date-time written "YYYY/MM/DD HH:NN:SS" (a one-digit hour stays one digit)
//   Text -> the bytes unchanged; Bool -> "True"/"False"; anything else (Null, Empty, I1, ...) -> ""
XString ValueText(const odbc::Value& value);
// The same bytes without a string of their own: a Text value's bytes where they are, anything else
// written into scratch. The view lasts while the value and scratch stay as they are.
std::string_view ValueTextView(const odbc::Value& value, std::string& scratch);

// GetInt: I1/I2 signed; I4, Int, UI4, I8, UI8 their low 32 bits; UI1/UI2 unsigned; R4, R8 and
// Decimal truncated toward zero; Text its decimal value when it consists of digits only (an empty
// text counts, and gives 0), else 0; Bool 1 or 0; anything else 0.
std::int32_t TranslateInt(const odbc::Value& value);

// GetBool: integers and Bool when not 0; R4/R8 when not 0.0; Text unless "" or "0"; Decimal, I8 and
// UI8 when their value is not 0; anything else false.
bool ValueBool(const odbc::Value& value);

// Four decimals after a "." (as printf's "%.4f" under the C locale, under any locale), trailing zeros
// and then a trailing "." removed.
XString RealText(double value);
