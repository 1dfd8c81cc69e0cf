/*
 * Keeps a date as a count of days from 1 January 1600 (day 0), with NullDay for no date; SetYMD
 * and GetYMD convert between that count and year, month and day, and the other members work
 * through them. Format writes a date by a letter pattern, and Parse reads one by pairing tokens of
 * a pattern with tokens of the text. Month and weekday names come from the current XDateLocale:
 * Format looks them up only when the pattern writes a name, Parse only for a three-letter month
 * field or a two-digit year.
 */
#include "foundation/XDate.h"

#include "foundation/Clock.h"
#include "foundation/XDateLocale.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// Rounds toward minus infinity, which C++ division does not do for negative values: -7 / 2 gives
// -4, not -3.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

char Upper(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

bool AllDigits(std::string_view s)
{
    for (char c : s)
        if (!IsDigit(c))
            return false;
    return true;
}

int DigitsValue(std::string_view s)
{
    int value = 0;
    for (char c : s)
        value = value * 10 + (c - '0');
    return value;
}

// The first n characters of a name, counting a UTF-8 sequence as one character; a shorter name is
// written whole.
std::string_view Leading(const std::string& name, std::size_t n)
{
    std::size_t at = 0;
    for (std::size_t count = 0; count < n && at < name.size(); ++count) {
        ++at;
        while (at < name.size() && (static_cast<unsigned char>(name[at]) & 0xC0) == 0x80)
            ++at;
    }
    return std::string_view(name).substr(0, at);
}

// "%02d": at least two digits, a zero in front of one.
void AppendTwoDigits(XString& out, int value)
{
    // Fast path for 0 to 99; any other value goes through snprintf, which gives the same text.
    if (value >= 0 && value < 100) {
        const char digits[2] = {char('0' + value / 10), char('0' + value % 10)};
        out.Append(digits, 2);
        return;
    }
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d", value);
    out.Append(buffer);
}

void AppendNumber(XString& out, int value)
{
    char buffer[16];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.Append(buffer, std::size_t(written.ptr - buffer));
}

// A pattern token: a run of letters, ending where three capital M's begin; one that begins with
// "MMM" runs over every following M of either case. At a digit the token is the run of digits,
// which names nothing and only keeps the pairing in step.
std::string_view NextPatternToken(std::string_view pattern, std::size_t& at)
{
    const std::size_t start = at;
    if (IsDigit(pattern[at])) {
        while (at < pattern.size() && IsDigit(pattern[at]))
            ++at;
        return pattern.substr(start, at - start);
    }
    if (pattern.substr(at, 3) == "MMM") {
        at += 3;
        while (at < pattern.size() && Upper(pattern[at]) == 'M')
            ++at;
        return pattern.substr(start, at - start);
    }
    while (at < pattern.size() && IsLetter(pattern[at])) {
        // So "DDMMMYYYY" splits into "DD", "MMM" and "YYYY", and pairs with a text such as
        // "05MAR2024" read as "05", "MAR" and "2024".
        if (at > start && pattern.substr(at, 3) == "MMM")
            break;
        ++at;
    }
    return pattern.substr(start, at - start);
}

// A text token: the run of digits or of letters that the text has at this point.
std::string_view NextTextToken(std::string_view text, std::size_t& at)
{
    const std::size_t start = at;
    // Parse calls this only after SkipSeparators and a bounds check, so the first character is a
    // letter or a digit and the token is never empty.
    const bool digits = IsDigit(text[at]);
    while (at < text.size() && (digits ? IsDigit(text[at]) : IsLetter(text[at])))
        ++at;
    return text.substr(start, at - start);
}

void SkipSeparators(std::string_view s, std::size_t& at)
{
    while (at < s.size() && !IsLetter(s[at]) && !IsDigit(s[at]))
        ++at;
}

// The characters of the text token at the position where a field was found in the pattern token.
bool FieldText(const std::string& patternToken, std::string_view textToken, std::string_view field,
               std::size_t width, std::string_view& out)
{
    // The field's offset in the pattern token is taken as its offset in the text token: with
    // "YYYYMMDD" and "20240305", YYYY gives "2024", MM "03" and DD "05"; a field past the end of
    // the text token is not found.
    const std::size_t p = patternToken.find(field);
    if (p == std::string::npos || p >= textToken.size())
        return false;
    out = textToken.substr(p, width);
    return true;
}

bool StartsWithNoCase(const std::string& name, std::string_view prefix)
{
    if (prefix.size() > name.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (Upper(name[i]) != Upper(prefix[i]))
            return false;
    return true;
}

} // namespace

XDate XDate::FromYMD(int year, int month, int day)
{
    XDate date;
    date.SetYMD(year, month, day);
    return date;
}

XDate XDate::FromAutomationDate(double automationDate)
{
    XDate date;
    date.SetFromAutomationDate(automationDate);
    return date;
}

XDate XDate::Today()
{
    const LocalClockReading now = Clock::Now();
    return FromYMD(now.year, now.month, now.day);
}

void XDate::SetYMD(int year, int month, int day)
{
    // Years before 1600 and zero or negative months and days give no date.
    if (year < 1600 || month < 1 || day < 1) {
        day_ = NullDay;
        return;
    }
    std::int64_t number;
    // January and February of 1600 are counted directly: 1 January is day 0 and 29 February day
    // 59.
    if (year == 1600 && month < 3) {
        number = month == 1 ? std::int64_t(day) - 1 : std::int64_t(day) + 30;
    } else {
        // Otherwise years start on 1 March, with January and February as months 13 and 14 of the
        // year before; 1 March 1600 gives 1 + 0 + 0 + 0 + 59 = 60, following on from 29 February.
        const std::int64_t a = std::int64_t(year) - 1600 - (month < 3 ? 1 : 0);
        const std::int64_t m = month < 3 ? std::int64_t(month) + 12 : month;
        number = day + FloorDiv(FloorDiv(a, 100) * 146097, 4) + FloorDiv(153 * m - 457, 5)
                 + FloorDiv((a % 100) * 1461, 4) + 59;
    }
    // A count beyond the int32 range gives no date rather than wrapping.
    day_ = number > std::numeric_limits<std::int32_t>::max() ? NullDay : std::int32_t(number);
}

void XDate::GetYMD(int& year, int& month, int& day) const
{
    // Civil-from-days over 400-year eras counted from 1 March 1600 (day 60).
    const std::int64_t z = std::int64_t(day_) - 60;
    const std::int64_t era = FloorDiv(z, 146097);
    const std::int64_t doe = z - era * 146097;
    // Trace for day 59: z = -1, era -1, doe 146096, yoe 399, doy 365, mp 11, giving 29 February
    // 1600.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    day = int(doy - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = int(1600 + era * 400 + yoe + (month <= 2 ? 1 : 0));
}

int XDate::Year() const
{
    int y, m, d;
    GetYMD(y, m, d);
    return y;
}

int XDate::Month() const
{
    int y, m, d;
    GetYMD(y, m, d);
    return m;
}

int XDate::Day() const
{
    int y, m, d;
    GetYMD(y, m, d);
    return d;
}

int XDate::DayOfWeek() const
{
    // Day 0, 1 January 1600, was a Saturday and gives 5, so Monday gives 0 and Sunday 6; the added
    // 7 keeps negative counts in range.
    return int(((std::int64_t(day_) + 5) % 7 + 7) % 7);
}

void XDate::AddDays(std::int32_t n)
{
    // A null date counts from day 0, 1 January 1600.
    if (IsNull())
        day_ = 0;
    day_ += n;
}

void XDate::SetFromAutomationDate(double automationDate)
{
    // Zero and infinities or NaN give no date; otherwise the fraction is dropped, rounding toward
    // zero.
    if (automationDate == 0.0 || !std::isfinite(automationDate)) {
        day_ = NullDay;
        return;
    }
    const double days = std::trunc(automationDate) + AutomationEpoch;
    // Counts below day 0 or beyond the int32 range give no date.
    if (days < 0 || days > std::numeric_limits<std::int32_t>::max()) {
        day_ = NullDay;
        return;
    }
    day_ = std::int32_t(days);
}

double XDate::ToAutomationDate() const
{
    return IsNull() ? 0.0 : double(day_) - AutomationEpoch;
}

XString XDate::Format(std::string_view pattern) const
{
    XString out;
    if (IsNull())
        return out;
    int year, month, day;
    GetYMD(year, month, day);
    // Names are looked up only for a pattern that writes one: most patterns are numbers alone.
    const XDateLocale* names = nullptr;
    const auto locale = [&names]() -> const XDateLocale& {
        if (!names)
            names = &XDateLocale::Current();
        return *names;
    };
    const auto weekday = [&]() -> const std::string& { return locale().WeekdayName(DayOfWeek()); };
    const auto monthName = [&]() -> const std::string& { return locale().MonthName(month); };

    std::size_t i = 0;
    while (i < pattern.size()) {
        const char letter = Upper(pattern[i]);
        // Any other character, a letter such as H included, is copied as it stands; a run of D, M,
        // W or Y in either case is one field, so "dd/MM/yyyy" on 5 March 2024 gives "05/03/2024".
        if (letter != 'D' && letter != 'M' && letter != 'W' && letter != 'Y') {
            out.Append(pattern[i++]);
            continue;
        }
        const std::size_t start = i;
        while (i < pattern.size() && Upper(pattern[i]) == letter)
            ++i;
        const std::size_t run = i - start;
        switch (letter) {
        case 'D':
            if (run == 1)
                AppendNumber(out, day);
            else if (run == 2)
                AppendTwoDigits(out, day);
            else
                out.Append(run == 3 ? XString(Leading(weekday(), 3)) : XString(weekday()));
            break;
        case 'M':
            if (run == 1)
                AppendNumber(out, month);
            else if (run == 2)
                AppendTwoDigits(out, month);
            else
                out.Append(run == 3 ? XString(Leading(monthName(), 3)) : XString(monthName()));
            break;
        case 'W':
            // W, WW and WWW give the first one, two or three characters of the weekday name; four
            // or more give the whole name.
            out.Append(run <= 3 ? XString(Leading(weekday(), run)) : XString(weekday()));
            break;
        case 'Y':
            // Y gives the last digit, YY the last two, YYYY the whole year; a run of three, or of
            // five and more, is copied as pattern text.
            if (run == 1)
                AppendNumber(out, year % 10);
            else if (run == 2)
                AppendTwoDigits(out, year % 100);
            else if (run == 4)
                AppendNumber(out, year);
            else
                out.Append(pattern.data() + start, run);
            break;
        }
    }
    return out;
}

bool XDate::Parse(std::string_view pattern, std::string_view text)
{
    int year = -1, month = -1, day = -1;
    std::size_t p = 0, t = 0;
    for (;;) {
        SkipSeparators(pattern, p);
        SkipSeparators(text, t);
        // Matching stops at the end of either the pattern or the text; fields after that point
        // stay unset.
        if (p >= pattern.size() || t >= text.size())
            break;
        std::string patternToken(NextPatternToken(pattern, p));
        const std::string_view textToken = NextTextToken(text, t);
        for (char& c : patternToken)
            c = Upper(c);

        std::string_view field;
        // A token with YYYY takes only four digits and never falls back to YY.
        if (patternToken.find("YYYY") != std::string::npos) {
            if (FieldText(patternToken, textToken, "YYYY", 4, field) && field.size() == 4 && AllDigits(field))
                year = DigitsValue(field);
        } else if (FieldText(patternToken, textToken, "YY", 2, field) && AllDigits(field)) {
            year = XDateLocale::Current().ExpandTwoDigitYear(DigitsValue(field));
        }

        if (patternToken.find("MMM") != std::string::npos) {
            if (FieldText(patternToken, textToken, "MMM", 3, field)) {
                const XDateLocale& names = XDateLocale::Current();
                // Up to three letters of the text are compared, case-blind, as a prefix of each of
                // the first eleven month names; when none of them matches, the month is 12.
                month = 12;
                for (int m = 1; m <= 11; ++m) {
                    if (StartsWithNoCase(names.MonthName(m), field)) {
                        month = m;
                        break;
                    }
                }
            }
        } else if (FieldText(patternToken, textToken, "MM", 2, field) && AllDigits(field)) {
            month = DigitsValue(field);
        }

        if (FieldText(patternToken, textToken, "DD", 2, field) && AllDigits(field))
            day = DigitsValue(field);
    }

    // A missing year, month or day gives NullDay and false; otherwise SetYMD takes the numbers as
    // they were read.
    if (year < 0 || month < 0 || day < 0) {
        day_ = NullDay;
        return false;
    }
    SetYMD(year, month, day);
    return true;
}

std::strong_ordering operator<=>(const XDate& a, const XDate& b)
{
    // A null date sorts before every other date, and two null dates compare equal; null against 1
    // January 1600 gives less.
    if (a.IsNull() || b.IsNull())
        return int(!a.IsNull()) <=> int(!b.IsNull());
    return a.day_ <=> b.day_;
}
