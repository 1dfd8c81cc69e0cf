/*
 * Maps each known element name to its attribute name through the fixed Keys table and builds the
 * entries the writer saves, with one factory per key. Each factory goes through Make, which looks
 * the attribute up, so an entry's element and attribute always come from the same table row. The
 * table's fourteen rows match the fourteen entries the save writes, one per key.
 */
#include "writer/SchoolConfigEntry.h"

#include <array>
#include <utility>

namespace {

struct Key
{
    std::string_view element;
    std::string_view attribute;
};

// Every key but OverlapInDays follows the rule "element name + Value".
constexpr std::array<Key, 14> Keys = {{
    {"SIS", "SISValue"},
    {"LastBridgeVersion", "LastBridgeVersionValue"},
    {"LastSchoolNumber", "LastSchoolNumberValue"},
    {"LastDistrict", "LastDistrictValue"},
    {"LastSchoolYear", "LastSchoolYearValue"},
    {"LastDSN", "LastDSNValue"},
    {"LastMasterFile", "LastMasterFileValue"},
    {"LastMasterFolder", "LastMasterFolderValue"},
    {"LastSecurityFile", "LastSecurityFileValue"},
    {"GlobalFolder", "GlobalFolderValue"},
    {"UpdateDate", "UpdateDateValue"},
    {"UpdateDateTime", "UpdateDateTimeValue"},
    {"OverlapInDays", "OverlapValue"},
    {"LastBridgeLogLevel", "LastBridgeLogLevelValue"},
}};

// Called only with names from Keys, so AttributeOf always finds a row here; a name outside the
// table would dereference an empty optional.
SchoolConfigEntry Make(std::string_view element, XString value)
{
    return SchoolConfigEntry(XString(element), XString(*SchoolConfigEntry::AttributeOf(element)), std::move(value));
}

} // namespace

// Linear search with exact, case-sensitive comparison; nullopt for a name outside the table, which
// ReadEntries uses to skip unknown elements.
std::optional<std::string_view> SchoolConfigEntry::AttributeOf(std::string_view element)
{
    for (const Key& key : Keys) {
        if (key.element == element)
            return key.attribute;
    }
    return std::nullopt;
}

// Each factory takes its value by value and moves it into the entry.
SchoolConfigEntry SchoolConfigEntry::SIS(XString sisName) { return Make("SIS", std::move(sisName)); }
SchoolConfigEntry SchoolConfigEntry::LastBridgeVersion(XString version) { return Make("LastBridgeVersion", std::move(version)); }
SchoolConfigEntry SchoolConfigEntry::LastSchoolNumber(XString schoolNumber) { return Make("LastSchoolNumber", std::move(schoolNumber)); }
SchoolConfigEntry SchoolConfigEntry::LastDistrict(XString district) { return Make("LastDistrict", std::move(district)); }
SchoolConfigEntry SchoolConfigEntry::LastSchoolYear(XString schoolYear) { return Make("LastSchoolYear", std::move(schoolYear)); }
SchoolConfigEntry SchoolConfigEntry::LastDSN(XString dsn) { return Make("LastDSN", std::move(dsn)); }
SchoolConfigEntry SchoolConfigEntry::LastMasterFile(XString masterFile) { return Make("LastMasterFile", std::move(masterFile)); }
SchoolConfigEntry SchoolConfigEntry::LastMasterFolder(XString masterFolder) { return Make("LastMasterFolder", std::move(masterFolder)); }
SchoolConfigEntry SchoolConfigEntry::LastSecurityFile(XString securityFile) { return Make("LastSecurityFile", std::move(securityFile)); }
SchoolConfigEntry SchoolConfigEntry::GlobalFolder(XString folder) { return Make("GlobalFolder", std::move(folder)); }
SchoolConfigEntry SchoolConfigEntry::OverlapInDays(XString days) { return Make("OverlapInDays", std::move(days)); }
// Always records 7; no value is passed in.
SchoolConfigEntry SchoolConfigEntry::LastBridgeLogLevel() { return Make("LastBridgeLogLevel", XString::FromInt(7)); }

SchoolConfigEntry SchoolConfigEntry::UpdateDate(const XDate& date)
{
    return Make("UpdateDate", date.Format(UpdateDatePattern));
}

SchoolConfigEntry SchoolConfigEntry::UpdateDateTime(const XDateTime& dateTime)
{
    return Make("UpdateDateTime", dateTime.Format(UpdateDateTimePattern));
}
