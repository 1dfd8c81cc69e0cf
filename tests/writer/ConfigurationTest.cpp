/*
 * Tests how PDEWriter stores its run settings and decides on the next start whether they changed.
 * The fixture installs an English date locale for 2009, points the writer at a temporary import
 * folder and fills in an identity and a configuration; its destructor puts the standard locale
 * back. CountingWriter replaces DeleteUpdateFiles with a counter, so tests see how often
 * StartWriter asks to drop the update history without touching files. RecordingLog captures the
 * writer's messages, which the tests filter for "Changed. Old=" lines or look up exactly.
 */
#include "writer/PDEWriter.h"
#include "writer/SchoolConfig.h"

#include "foundation/XDateLocale.h"

#include "WriterTestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Counts the cleanups StartWriter asks for.
class CountingWriter : public PDEWriter
{
public:
    using PDEWriter::PDEWriter;
    int cleanups = 0;

protected:
    // Counting instead of deleting leaves the temporary folder alone, so the count alone shows
    // StartWriter's decision.
    void DeleteUpdateFiles(const QString&) override { ++cleanups; }
};

class ConfigurationTest : public ::testing::Test
{
protected:
    ConfigurationTest()
    {
        // Installed before any date is formatted, because stored values such as "14-Jan-2009
        // 10:20:30" follow the installed locale.
        XDateLocale::Install(XDateLocale::English(2009));
        writer.SetImportFolder(dir.path());
        writer.SetIdentity({"Ardentis", "Data Extractor", "2.2.1.2", "Feb 20 2014 09:08:24", "ardentis", "Ardentis"});
        writer.Configuration() = {"Ardentis", "District 1", "0042", "2008-2009", "ArdentisDSN", "", "", ""};
    }
    ~ConfigurationTest() override { XDateLocale::Install(XDateLocale::Standard()); }

    // Saving with overlap "14" and then committing is the pair every test uses to leave a stored
    // state behind.
    void SaveState()
    {
        writer.SaveSchoolConfig(XDate::FromYMD(2009, 1, 15), XDateTime(), "14");
        writer.CommitRun();
    }
    QStringList ChangeLines() const
    {
        QStringList lines;
        for (const auto& entry : log.entries)
            if (entry.text.contains(" Changed. Old="))
                lines << entry.text;
        return lines;
    }

    QTemporaryDir dir;
    RecordingLog log;
    // Declared after log, so the log already exists when the writer is built with a reference to
    // it.
    CountingWriter writer{log};
};

TEST_F(ConfigurationTest, ComparesTheStoredSettingsWithTheCurrentOnes)
{
    struct Case
    {
        const char* name;
        std::function<void(RunConfiguration&, WriterIdentity&)> change;
        bool changed;
        QStringList lines;
    };
    // "letter case only" expects no change, so DSN and district compare without case; an empty old
    // master file still logs as "Old= new=m.txt".
    const Case cases[] = {
        {"same settings", [](RunConfiguration&, WriterIdentity&) {}, false, {}},
        {"letter case only", [](RunConfiguration& c, WriterIdentity&) { c.dsn = "ARDENTISdsn"; c.district = "district 1"; },
         false, {}},
        {"district", [](RunConfiguration& c, WriterIdentity&) { c.district = "District 2"; }, true,
         {"District Changed. Old=District 1 new=District 2"}},
        {"school and year",
         [](RunConfiguration& c, WriterIdentity&) { c.schoolNumber = "7"; c.schoolYear = "2009-2010"; }, true,
         {"School Changed. Old=0042 new=7", "Year Changed. Old=2008-2009 new=2009-2010"}},
        {"version", [](RunConfiguration&, WriterIdentity& i) { i.version = "2.3"; }, true,
         {"Version Changed. Old=2.2.1.2 new=2.3"}},
        {"master file", [](RunConfiguration& c, WriterIdentity&) { c.masterFile = "m.txt"; }, true,
         {"MasterFile Changed. Old= new=m.txt"}},
    };
    // Each case saves fresh state, changes copies, checks, then restores the settings and clears
    // the log so no case leaks into the next.
    for (const Case& c : cases) {
        const RunConfiguration savedConfiguration = writer.Configuration();
        const WriterIdentity savedIdentity = writer.Identity();
        SaveState();
        WriterIdentity identity = savedIdentity;
        // The configuration is changed in place, the identity through a copy that SetIdentity then
        // applies.
        c.change(writer.Configuration(), identity);
        writer.SetIdentity(identity);
        EXPECT_EQ(writer.ConfigurationChanged(), c.changed) << c.name;
        EXPECT_EQ(ChangeLines(), c.lines) << c.name;
        writer.Configuration() = savedConfiguration;
        writer.SetIdentity(savedIdentity);
        log.entries.clear();
    }
}

TEST_F(ConfigurationTest, AStateWithoutExactlyFourteenEntriesCountsAsChanged)
{
    // With no state file stored yet, the settings count as changed.
    EXPECT_TRUE(writer.ConfigurationChanged()) << "no state file";

    SaveState();
    SchoolConfigEntryList entries;
    SchoolConfig::ReadEntries(dir.path(), entries);
    ASSERT_EQ(entries.Count(), 14u);
    SchoolConfigEntryList thirteen;
    for (const SchoolConfigEntry& entry : entries)
        if (entry.Element() != "LastBridgeLogLevel")
            thirteen.Add(entry);
    // Rewriting the state without the LastBridgeLogLevel entry leaves 13 entries: reported as
    // changed, yet no per-field change line is logged.
    SchoolConfig::WriteEntries(dir.path(), thirteen);
    EXPECT_TRUE(writer.ConfigurationChanged()) << "13 entries";
    EXPECT_TRUE(ChangeLines().isEmpty());
}

TEST_F(ConfigurationTest, StartWriterDropsTheUpdateHistoryOnlyAfterAChange)
{
    // First run: nothing stored, so the history goes.
    EXPECT_TRUE(writer.StartWriter());
    EXPECT_EQ(writer.cleanups, 1);
    EXPECT_EQ(log.countExactly("Bridge Configuration Changed."), 1);
    EXPECT_EQ(log.countExactly("Import Folder: " + writer.ImportFolder()), 1);

    // End of run, then the same settings again: nothing is removed.
    writer.EndWriter(XDate::FromYMD(2009, 1, 15), XDateTime(), "14");
    EXPECT_TRUE(writer.Headers().empty());
    EXPECT_EQ(log.findExactly("Export complete.")->level, 5);
    // The second start sees the settings EndWriter stored, returns false and leaves the cleanup
    // count at one.
    EXPECT_FALSE(writer.StartWriter());
    EXPECT_EQ(writer.cleanups, 1);
    EXPECT_EQ(log.countExactly("Bridge Configuration Did Not Change."), 1);
}

// This run's export moment is stored one day earlier; a run that exported no attendance keeps the
// moment it read unchanged, so the next update still starts where the last one left off.
TEST_F(ConfigurationTest, SavedUpdateMomentIsOneDayEarlierUnlessKeptAsRead)
{
    using Moment = PDEWriter::UpdateMoment;
    struct Case
    {
        const char* name;
        XDate date;
        XDateTime dateTime;
        Moment moment;
        XDate storedDate;
        const char* storedDateTime;
    };
    const XDateTime moment(XDate::FromYMD(2009, 1, 15), XTime::FromHMS(10, 20, 30));
    // Worked cases: 1 Mar 2009 is stored as 28 Feb; with no date, the date-time's day 15 Jan gives
    // 14 Jan; AsRead keeps 15 Jan and the time unchanged.
    const Case cases[] = {
        {"date only", XDate::FromYMD(2009, 1, 15), XDateTime(), Moment::ThisExport, XDate::FromYMD(2009, 1, 14), ""},
        {"date and time", XDate::FromYMD(2009, 3, 1), moment, Moment::ThisExport, XDate::FromYMD(2009, 2, 28),
         "14-Jan-2009 10:20:30"},
        {"no date: the date of the date-time", XDate(), moment, Moment::ThisExport, XDate::FromYMD(2009, 1, 14),
         "14-Jan-2009 10:20:30"},
        {"nothing", XDate(), XDateTime(), Moment::ThisExport, XDate(), ""},
        {"kept as read", XDate::FromYMD(2009, 1, 15), moment, Moment::AsRead, XDate::FromYMD(2009, 1, 15),
         "15-Jan-2009 10:20:30"},
        {"nothing read", XDate(), XDateTime(), Moment::AsRead, XDate(), ""},
    };
    for (const Case& c : cases) {
        // Each case overwrites the state the previous case stored, and the overlap is always "14".
        writer.SaveSchoolConfig(c.date, c.dateTime, "14", c.moment);
        writer.CommitRun();
        EXPECT_EQ(SchoolConfig::ReadUpdateDate(dir.path()), c.storedDate) << c.name;
        SchoolConfigEntryList entries;
        SchoolConfig::ReadEntries(dir.path(), entries);
        ASSERT_NE(entries.Find("UpdateDateTime"), nullptr) << c.name;
        EXPECT_EQ(entries.Find("UpdateDateTime")->Value(), c.storedDateTime) << c.name;
        EXPECT_EQ(entries.Find("OverlapInDays")->Value(), "14") << c.name;
    }
}

} // namespace

namespace {

// A plain PDEWriter is used here so DeleteUpdateFiles really runs: the .PDU update file goes, the
// .PDE file stays.
TEST_F(ConfigurationTest, AChangedConfigurationRemovesTheOldUpdateFiles)
{
    RecordingLog realLog;
    PDEWriter real(realLog);
    real.SetImportFolder(dir.path());
    for (const char* name : {"Update 20090101120000.PDU", "Ardentis.PDE"}) {
        DelimitedTextFile file;
        file.Open(dir.filePath(name));
        file.Close();
    }
    EXPECT_TRUE(real.StartWriter());
    EXPECT_FALSE(QFile::exists(dir.filePath("Update 20090101120000.PDU")));
    EXPECT_TRUE(QFile::exists(dir.filePath("Ardentis.PDE")));
}

} // namespace

// Settings are stored in the files' code page; one with characters the code page lacks reads back as the
// same configuration, so the update history is kept.
TEST_F(ConfigurationTest, SettingsAreStoredInTheCodePage)
{
    writer.Configuration().dsn = QString::fromUtf8("\xC5\x81\xC3\xB3\x64\xC5\xBA"); // "Łódź": ó is in Windows-1252
    SaveState();
    QFile file(SchoolConfig::FilePath(dir.path()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The stored bytes differ from the in-memory text, yet the next start finds no change and
    // removes nothing.
    EXPECT_TRUE(file.readAll().contains("<LastDSN LastDSNValue=\"L\xF3" "dz\"/>"));
    EXPECT_FALSE(writer.StartWriter());
    EXPECT_EQ(writer.cleanups, 0);
    EXPECT_TRUE(ChangeLines().isEmpty());
}
