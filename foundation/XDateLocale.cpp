/*
 * Holds one process-wide set of name tables, created on the first Current call from the English
 * names and the clock's year unless Install came first. Install replaces the held object, so a
 * reference that Current returned earlier then refers to destroyed tables.
 */
#include "foundation/XDateLocale.h"

#include "foundation/Clock.h"

#include <memory>

namespace {

// Cuts to MaxNameBytes without splitting a UTF-8 sequence.
std::string LimitName(std::string name)
{
    if (name.size() <= XDateLocale::MaxNameBytes)
        return name;
    std::size_t cut = XDateLocale::MaxNameBytes;
    // Steps back over continuation bytes (10xxxxxx) so the cut falls before a lead byte: with a
    // two-byte letter at bytes 18 and 19, cut 19 lands on its second byte and moves back to 18.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    name.resize(cut);
    return name;
}

std::unique_ptr<XDateLocale>& Installed()
{
    static std::unique_ptr<XDateLocale> tables;
    return tables;
}

} // namespace

XDateLocale::XDateLocale(const std::array<std::string, 12>& months, const std::array<std::string, 7>& weekdays,
                         int currentYear)
{
    for (std::size_t i = 0; i < months.size(); ++i)
        months_[i] = LimitName(months[i]);
    for (std::size_t i = 0; i < weekdays.size(); ++i)
        weekdays_[i] = LimitName(weekdays[i]);
    // For 2025: first is 1945, century_ 1900 and pivot_ 45, so 46 expands to 1946 and 45 to 2045.
    const int first = currentYear - 80;
    century_ = first - first % 100;
    pivot_ = first % 100;
}

const XDateLocale& XDateLocale::Current()
{
    auto& tables = Installed();
    if (!tables)
        tables = std::make_unique<XDateLocale>(Standard());
    return *tables;
}

void XDateLocale::Install(const XDateLocale& tables)
{
    Installed() = std::make_unique<XDateLocale>(tables);
}

XDateLocale XDateLocale::Standard()
{
    return English(Clock::Now().year);
}

XDateLocale XDateLocale::English(int currentYear)
{
    return XDateLocale({"January", "February", "March", "April", "May", "June", "July", "August", "September",
                        "October", "November", "December"},
                       {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"},
                       currentYear);
}

int XDateLocale::ExpandTwoDigitYear(int value) const
{
    return value > pivot_ ? century_ + value : century_ + 100 + value;
}
