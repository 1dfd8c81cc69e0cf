#pragma once

#include "foundation/XDate.h"
#include "foundation/XDateTime.h"
#include "foundation/XString.h"

#include <optional>
#include <string_view>

// One remembered setting of the school configuration state (SchoolConfig.xml): written as the
// empty element <Element Attribute="Value"/>. Build entries with the named makers below, which
// fix the element and attribute names of each key.
class SchoolConfigEntry
{
public:
    // The patterns of the stored update moment, in the foundation's pattern language.
    static constexpr std::string_view UpdateDatePattern = "dd-mmm-yyyy";
    static constexpr std::string_view UpdateDateTimePattern = "dd-mmm-yyyy hh:nn:ss";

    SchoolConfigEntry(XString element, XString attribute, XString value)
        : element_(std::move(element)), attribute_(std::move(attribute)), value_(std::move(value))
    {
    }

    const XString& Element() const noexcept { return element_; }
    const XString& Attribute() const noexcept { return attribute_; }
    const XString& Value() const noexcept { return value_; }

    // The attribute name a known element is stored with, or none for an element this state does
    // not know (the reader ignores those).
    static std::optional<std::string_view> AttributeOf(std::string_view element);

    static SchoolConfigEntry SIS(XString sisName);
    static SchoolConfigEntry LastBridgeVersion(XString version);
    static SchoolConfigEntry LastSchoolNumber(XString schoolNumber);
    static SchoolConfigEntry LastDistrict(XString district);
    static SchoolConfigEntry LastSchoolYear(XString schoolYear);
    static SchoolConfigEntry LastDSN(XString dsn);
    static SchoolConfigEntry LastMasterFile(XString masterFile);
    static SchoolConfigEntry LastMasterFolder(XString masterFolder);
    static SchoolConfigEntry LastSecurityFile(XString securityFile);
    static SchoolConfigEntry GlobalFolder(XString folder);
    // Written with UpdateDatePattern; a null date gives an empty value.
    static SchoolConfigEntry UpdateDate(const XDate& date);
    // Written with UpdateDateTimePattern; a date-time with a null part gives an empty value.
    static SchoolConfigEntry UpdateDateTime(const XDateTime& dateTime);
    // The overlap of the update window in days, as the text it was given in.
    static SchoolConfigEntry OverlapInDays(XString days);
    // Always "7".
    static SchoolConfigEntry LastBridgeLogLevel();

private:
    XString element_;
    XString attribute_;
    XString value_;
};
