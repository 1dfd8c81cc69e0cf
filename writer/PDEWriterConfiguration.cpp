// The writer's side of the school configuration state: the comparison at the start of a run and the
// save at its end.
#include "writer/PDEWriter.h"

#include "foundation/TaskLog.h"
#include "foundation/CodePage.h"
#include "writer/SchoolConfig.h"

namespace {

// A saved run writes exactly this many entries; any other count means there is nothing to compare.
constexpr std::size_t SavedEntryCount = 14;

struct ComparedKey
{
    const char* element;
    const char* attribute;
    const char* label;
    QString current;
};

bool SameNoCase(const XString& a, const char* b)
{
    return a.CompareNoCase(XString(b)) == 0;
}

// A setting as SchoolConfig.xml keeps it: in the files' code page, like every other file of the export.
XString StateText(const QString& text)
{
    return XString(FileCodePage().Encode(text));
}

QString FromStateText(const XString& text)
{
    return FileCodePage().ToUnicode(text.View());
}

} // namespace

bool PDEWriter::StartWriter()
{
    const char* method = "PDEWriter::StartWriter";
    Log(7, QStringLiteral("Starting PDE Writer"), method);
    globalFolder_ = SchoolConfig::ReadGlobalFolder(importFolder_);
    const bool changed = ConfigurationChanged();
    if (changed) {
        Log(7, QStringLiteral("Bridge Configuration Changed."), method);
        DeleteUpdateFiles(importFolder_);
    } else {
        Log(7, QStringLiteral("Bridge Configuration Did Not Change."), method);
    }
    Log(7, QStringLiteral("Import Folder: ") + importFolder_, method);
    return changed;
}

bool PDEWriter::ConfigurationChanged()
{
    SchoolConfigEntryList entries;
    SchoolConfig::ReadEntries(importFolder_, entries);
    if (entries.Count() != SavedEntryCount)
        return true;

    const ComparedKey keys[] = {
        {"LastDistrict", "LastDistrictValue", "District Changed. Old=", configuration_.district},
        {"LastSchoolNumber", "LastSchoolNumberValue", "School Changed. Old=", configuration_.schoolNumber},
        {"SIS", "SISValue", "SIS Changed. Old=", configuration_.sisName},
        {"LastSchoolYear", "LastSchoolYearValue", "Year Changed. Old=", configuration_.schoolYear},
        {"LastMasterFile", "LastMasterFileValue", "MasterFile Changed. Old=", configuration_.masterFile},
        {"LastMasterFolder", "LastMasterFolderValue", "MasterFolder Changed. Old=", configuration_.masterFolder},
        {"LastSecurityFile", "LastSecurityFileValue", "Security File Changed. Old=", configuration_.securityFile},
        {"LastDSN", "LastDSNValue", "DSN Changed. Old=", configuration_.dsn},
        {"LastBridgeVersion", "LastBridgeVersionValue", "Version Changed. Old=", identity_.version},
    };
    bool changed = false;
    for (const SchoolConfigEntry& entry : entries) {
        for (const ComparedKey& key : keys) {
            if (!SameNoCase(entry.Element(), key.element) || !SameNoCase(entry.Attribute(), key.attribute))
                continue;
            // Compared as stored, so that a character the code page lacks does not read as a change.
            const QString stored = FromStateText(entry.Value());
            const QString current = FromStateText(StateText(key.current));
            if (stored.toLower() != current.toLower()) {
                Log(7, QLatin1String(key.label) + stored + QStringLiteral(" new=") + current,
                    "PDEWriter::ConfigurationChanged");
                changed = true;
            }
        }
    }
    return changed;
}

void PDEWriter::SaveSchoolConfig(XDate updateDate, XDateTime updateDateTime, const QString& overlapInDays,
                                 UpdateMoment moment)
{
    if (moment == UpdateMoment::ThisExport) {
        // The next update starts one day before this one, so nothing recorded late on this day is lost.
        if (updateDate.IsNull() || updateDate.DayNumber() == 0)
            updateDate = updateDateTime.Date();
        if (!updateDate.IsNull())
            updateDate.AddDays(-1);
        if (!updateDateTime.IsNull())
            updateDateTime.SubtractSpan(1, 0, 0, 0, 0);
    }

    SchoolConfigEntryList entries;
    entries.Add(SchoolConfigEntry::SIS(StateText(configuration_.sisName)));
    entries.Add(SchoolConfigEntry::LastBridgeVersion(StateText(identity_.version)));
    entries.Add(SchoolConfigEntry::LastSchoolNumber(StateText(configuration_.schoolNumber)));
    entries.Add(SchoolConfigEntry::LastDistrict(StateText(configuration_.district)));
    entries.Add(SchoolConfigEntry::LastSchoolYear(StateText(configuration_.schoolYear)));
    entries.Add(SchoolConfigEntry::LastDSN(StateText(configuration_.dsn)));
    entries.Add(SchoolConfigEntry::LastMasterFile(StateText(configuration_.masterFile)));
    entries.Add(SchoolConfigEntry::LastMasterFolder(StateText(configuration_.masterFolder)));
    entries.Add(SchoolConfigEntry::LastSecurityFile(StateText(configuration_.securityFile)));
    entries.Add(SchoolConfigEntry::GlobalFolder(StateText(globalFolder_)));
    entries.Add(SchoolConfigEntry::UpdateDate(updateDate));
    entries.Add(SchoolConfigEntry::UpdateDateTime(updateDateTime));
    entries.Add(SchoolConfigEntry::OverlapInDays(StateText(overlapInDays)));
    entries.Add(SchoolConfigEntry::LastBridgeLogLevel());
    // Written beside the run's other files and put in place with them.
    SchoolConfig::WriteEntries(commit_.StagingFolder(), entries);
    commit_.Add(QString::fromLatin1(SchoolConfig::FileName));
}
