/*
 * Tests the SQLite attendance cache: where its file is opened, how its two tables are laid out,
 * and how UpdateRow merges records. It also covers blanking codes by date, judging from
 * UPDATECONFIG whether an update is due, and raising when the database cannot answer. Last, it
 * checks how ExportChangedRows hands over changed rows and marks them, with BeginExport,
 * AbandonExport and CommitExport deciding whether those marks last. The CacheTest fixture supplies
 * the open cache_, its folders, the log_ capture and the Daily, Day and Stored helpers used
 * throughout.
 */
#include "AttendanceTestSupport.h"

#include <QFile>

using Rows = std::vector<std::string>;

// The primary key (stdkey, attdate, timeframe, header) is what makes a second UpdateRow for the
// same record replace the row instead of adding one. Creating an existing table logs a failure and
// keeps its rows.
TEST_F(CacheTest, CreatesBothTablesWithTheirLayoutInTheAttendanceFolder)
{
    EXPECT_TRUE(QFile::exists(folder_ + "Attendance/Attendance.db"));
    sqlite::Query query(cache_.Database(), "SELECT sql FROM sqlite_master WHERE name='DAILY_ATT'");
    ASSERT_TRUE(query.Step());
    EXPECT_STREQ(query.StringColumn("sql"),
                 "CREATE TABLE DAILY_ATT (stdkey VARCHAR(100), attdate DATETIME, timeframe VARCHAR(100), reason "
                 "VARCHAR(100), excused VARCHAR(100), absent VARCHAR(100), tardy VARCHAR(100), truant VARCHAR(100), "
                 "discipline VARCHAR(100), header VARCHAR(10), oldcode VARCHAR(100), newcode VARCHAR(100), PRIMARY "
                 "KEY (stdkey, attdate, timeframe, header))");
    EXPECT_TRUE(cache_.CacheTableExists(AttendanceTable::Period));
    EXPECT_FALSE(cache_.CacheTableExists("OTHER"));

    cache_.UpdateRow(AttendanceTable::Daily, Daily("7", "2026-03-02", "3"));
    cache_.CreateCacheTable(AttendanceTable::Daily);
    EXPECT_TRUE(log_.find("Attendance: Create Table Failed: DAILY_ATT: "));
    EXPECT_EQ(Stored(AttendanceTable::Daily).size(), 1u) << "creating an existing table changes nothing";
}

// A missing folder makes SetAttendanceDatabase fall back to the import folder and log both paths.
// Once a database is open, a later call with another existing folder keeps the first file.
TEST_F(CacheTest, OpensTheImportFolderCacheWhenTheFolderIsMissingAndKeepsAnOpenConnection)
{
    AttendanceCache other(log_);
    other.SetImportFolder(folder_);
    ASSERT_TRUE(other.SetAttendanceDatabase(dir_.path() + "/missing"));
    EXPECT_TRUE(log_.find("Folder does not exist" + dir_.path() + "/missing trying: " + folder_));
    EXPECT_EQ(other.DatabasePath(), folder_ + "Attendance/Attendance.db");

    const QString second = dir_.path() + "/second";
    ASSERT_TRUE(QDir().mkpath(second));
    EXPECT_TRUE(other.SetAttendanceDatabase(second));
    EXPECT_EQ(other.DatabasePath(), folder_ + "Attendance/Attendance.db");
}

// Single quotes are stripped from keys and codes ("O'Neil" becomes "ONeil", "Tar'dy" becomes
// "Tardy"). A repeat of a record takes the new absent, tardy and code values but keeps the first
// reason, 1. The last two fields of a stored row are its old and new code.
TEST_F(CacheTest, UpdateRowKeepsOneRowPerRecordWithTheLatestCodeAndTheFirstReason)
{
    cache_.UpdateRow(AttendanceTable::Daily, Daily("O'Neil", "2026-03-02", "3", "1"));
    EXPECT_EQ(Stored(AttendanceTable::Daily), (Rows{"ONeil|2026-03-02|Day|AttTimeFrameRef|1||1|0|~|3"}))
        << "inserted without quotes and with no old code";

    AttendanceRecord late = Daily("ONeil", "2026-03-02", "Tar'dy", "2");
    late.absent = "0";
    late.tardy = "1";
    cache_.UpdateRow(AttendanceTable::Daily, late);
    EXPECT_EQ(Stored(AttendanceTable::Daily), (Rows{"ONeil|2026-03-02|Day|AttTimeFrameRef|1||0|1|~|Tardy"}));

    cache_.UpdateRow(AttendanceTable::Daily, Daily("8", "2026-03-02", ""));
    EXPECT_EQ(Stored(AttendanceTable::Daily).size(), 1u) << "an empty code inserts nothing";
    // Copying newcode into oldcode first makes both codes non-empty, so the next line shows an
    // empty code clearing both.
    cache_.Database().Execute("UPDATE DAILY_ATT SET oldcode=newcode");
    cache_.UpdateRow(AttendanceTable::Daily, Daily("ONeil", "2026-03-02", ""));
    EXPECT_EQ(Stored(AttendanceTable::Daily), (Rows{"ONeil|2026-03-02|Day|AttTimeFrameRef|1||1|0||"}))
        << "an empty code empties both codes of an existing row";
}

// The hostile text loses only its quotes and is stored as data; the table survives.
TEST_F(CacheTest, ValuesNeverBecomeSql)
{
    const char* hostile = "1'); DROP TABLE DAILY_ATT; --";
    cache_.UpdateRow(AttendanceTable::Daily, Daily(hostile, "2026-03-02", hostile, hostile));
    EXPECT_TRUE(cache_.CacheTableExists(AttendanceTable::Daily));
    EXPECT_EQ(Stored(AttendanceTable::Daily),
              (Rows{"1); DROP TABLE DAILY_ATT; --|2026-03-02|Day|AttTimeFrameRef|1); DROP TABLE DAILY_ATT; --||1|0|~|"
                    "1); DROP TABLE DAILY_ATT; --"}));
}

// Rows dated on or after the given day get an empty new code while earlier rows keep theirs, and a
// null date blanks every row. BlankOncePerRun does its work only on the first call of a run.
TEST_F(CacheTest, BlankEmptiesNewCodesFromTheDateOnAndANullDateEmptiesAll)
{
    for (const char* date : {"2026-02-27", "2026-03-02", "2026-03-03"})
        cache_.UpdateRow(AttendanceTable::Daily, Daily("7", date, "3"));
    cache_.BlankNewCodeInSQLiteDB(AttendanceTable::Daily, Day("2026-03-02"));
    EXPECT_EQ(Stored(AttendanceTable::Daily),
              (Rows{"7|2026-02-27|Day|AttTimeFrameRef|1||1|0|~|3", "7|2026-03-02|Day|AttTimeFrameRef|1||1|0|~|",
                    "7|2026-03-03|Day|AttTimeFrameRef|1||1|0|~|"}));
    cache_.BlankNewCodeInSQLiteDB(AttendanceTable::Daily, XDate());
    EXPECT_EQ(Stored(AttendanceTable::Daily)[0], "7|2026-02-27|Day|AttTimeFrameRef|1||1|0|~|");

    EXPECT_TRUE(cache_.BlankOncePerRun(AttendanceTable::Period, XDate()));
    EXPECT_FALSE(cache_.BlankOncePerRun(AttendanceTable::Period, XDate()));
}

// Without an UPDATECONFIG table, or without a line for the element, an update is always due.
// DropCacheTable then leaves DAILY_ATT in place and drops PERIOD_ATT, matching the two answers
// just checked.
TEST_F(CacheTest, UpdateIsDueUnlessUpdateConfigNamesAnUpdateWithinTwelveHours)
{
    EXPECT_TRUE(cache_.UpdateIsDue(AttendanceTable::Daily));
    EXPECT_TRUE(log_.find("Check SQLite Update Date: "));

    cache_.Database().Execute("CREATE TABLE UPDATECONFIG (ELEMENT TEXT, UPDATED TEXT)");
    cache_.Database().Execute("INSERT INTO UPDATECONFIG VALUES ('DAILY_ATT', '2026-03-11 23:00:00.000'), "
                              "('PERIOD_ATT', '2026-03-11 21:59:00.000')");
    EXPECT_FALSE(cache_.UpdateIsDue(AttendanceTable::Daily));
    EXPECT_TRUE(cache_.UpdateIsDue(AttendanceTable::Period));
    EXPECT_TRUE(cache_.UpdateIsDue("NEVER"));

    cache_.DropCacheTable(AttendanceTable::Daily);
    cache_.DropCacheTable(AttendanceTable::Period);
    EXPECT_TRUE(cache_.CacheTableExists(AttendanceTable::Daily));
    EXPECT_FALSE(cache_.CacheTableExists(AttendanceTable::Period));
}

// A cache that cannot answer or cannot drop a table raises: taken as "no table" or "dropped", an update
// would skip its export, or leave rows marked as exported out of an update meant to hold them all.
TEST_F(CacheTest, TableQuestionsAndDropsThatFailAreRaised)
{
    // Dropping a table that is already gone is not an error.
    cache_.DropCacheTable(AttendanceTable::Period);
    EXPECT_NO_THROW(cache_.DropCacheTable(AttendanceTable::Period)) << "a table that is not there is dropped already";

    // query_only makes the drop fail, which raises an XException and keeps the table.
    cache_.Database().Execute("PRAGMA query_only = 1");
    EXPECT_THROW(cache_.DropCacheTable(AttendanceTable::Daily), XException);
    cache_.Database().Execute("PRAGMA query_only = 0");
    EXPECT_TRUE(cache_.CacheTableExists(AttendanceTable::Daily));

    // After closing, even asking whether a table exists raises.
    cache_.CloseAttendanceDatabase();
    EXPECT_THROW(cache_.CacheTableExists(AttendanceTable::Daily), XException);
}

// Closing keeps the file on disk, but a later UpdateRow raises an XException and logs the failure.
TEST_F(CacheTest, AClosedCacheStoresNothingAndKeepsItsFile)
{
    cache_.CloseAttendanceDatabase();
    EXPECT_FALSE(cache_.IsOpen());
    EXPECT_TRUE(QFile::exists(folder_ + "Attendance/Attendance.db")) << "closing is not deleting";

    EXPECT_THROW(cache_.UpdateRow(AttendanceTable::Daily, Daily("7", "2026-03-02", "3")), XException)
        << "a closed cache stores nothing, so the row must not pass as skipped";
    EXPECT_TRUE(log_.find("Attendance: Update Row: "));
}

// ExportChangedRows passes each changed row under the header to the callback and then marks it.
// Rows refused by keep stay unexported, which is why key 8 appears on the second call, and a row
// with an empty header counts as AttTimeFrameRef.
TEST_F(CacheTest, ExportPassesChangedRowsOnceAndMarksThem)
{
    cache_.UpdateRow(AttendanceTable::Daily, Daily("7", "2026-03-02", "3"));
    AttendanceRecord unnamed = Daily("8", "2026-03-02", "2");
    unnamed.header = "";
    cache_.UpdateRow(AttendanceTable::Daily, unnamed);
    AttendanceRecord slot = Daily("9", "2026-03-02", "4");
    slot.header = "AttTimeSlot";
    cache_.UpdateRow(AttendanceTable::Daily, slot);

    const auto exportRows = [&](const char* header, const std::function<bool(const XString&)>& keep = {}) {
        std::vector<std::string> written;
        QString lastUpdate;
        cache_.ExportChangedRows(AttendanceTable::Daily, header, keep,
                                 [&](const CachedAttendanceRow& row) {
                                     written.push_back(row.stdkey.Std() + "|" + row.attdate.Std() + "|" +
                                                       row.value.Std() + "|" + row.newcode.Std());
                                 },
                                 lastUpdate);
        return written;
    };
    EXPECT_EQ(exportRows("AttTimeFrameRef", [](const XString& key) { return key != "8"; }),
              (Rows{"7|2026-03-02|Day|3"}));
    EXPECT_EQ(exportRows("AttTimeFrameRef"), (Rows{"8|2026-03-02|Day|2"})) << "an empty header belongs to the default";
    EXPECT_EQ(exportRows("AttTimeFrameRef"), Rows{});
    EXPECT_EQ(exportRows("AttTimeSlot"), (Rows{"9|2026-03-02|Day|4"}));

    // A record gone from the source: blanked, not refilled, exported once with an empty code.
    for (const char* expected : {"7|2026-03-02|Day|", ""}) {
        // The first pass blanks all three rows and refills 8 and 9 with unchanged codes, so only 7
        // goes out, with an empty code. The second pass finds 7 already blank and exports nothing.
        cache_.BlankNewCodeInSQLiteDB(AttendanceTable::Daily, Day("2026-03-02"));
        cache_.UpdateRow(AttendanceTable::Daily, unnamed);
        cache_.UpdateRow(AttendanceTable::Daily, slot);
        EXPECT_EQ(exportRows("AttTimeFrameRef"), *expected ? Rows{expected} : Rows{});
    }
}

// Marks set between BeginExport and AbandonExport are undone, so the row is exported again;
// CommitExport makes them last.
TEST_F(CacheTest, MarksOfAnUnfinishedExportAreUndone)
{
    cache_.UpdateRow(AttendanceTable::Period, Daily("7", "2026-03-02", "3"));
    const auto exportCount = [&] {
        QString lastUpdate;
        return cache_.ExportChangedRows(AttendanceTable::Period, "AttTimeFrameRef", {},
                                        [](const CachedAttendanceRow&) {}, lastUpdate)
            .written;
    };
    cache_.BeginExport();
    EXPECT_EQ(exportCount(), 1);
    cache_.AbandonExport();
    cache_.BeginExport();
    EXPECT_EQ(exportCount(), 1) << "still unexported after the abandoned export";
    cache_.CommitExport();
    EXPECT_EQ(exportCount(), 0);
}

// Marks that cannot be stored leave the rows unexported: they go out again, a repeat and no loss.
TEST_F(CacheTest, RowsWhoseMarkFailsAreExportedAgain)
{
    cache_.UpdateRow(AttendanceTable::Daily, Daily("7", "2026-03-02", "3"));
    cache_.UpdateRow(AttendanceTable::Daily, Daily("8", "2026-03-02", "3"));
    const auto exportRows = [&] {
        QString lastUpdate;
        return cache_.ExportChangedRows(AttendanceTable::Daily, "AttTimeFrameRef", {},
                                        [](const CachedAttendanceRow&) {}, lastUpdate);
    };
    // A read-only database still lets both rows reach the callback, but the marks fail and
    // markFailed is set. Once writes are allowed again, both rows are exported one more time, and
    // then no more.
    cache_.Database().Execute("PRAGMA query_only = ON");
    const AttendanceCache::ExportResult failed = exportRows();
    EXPECT_EQ(failed.written, 2);
    EXPECT_TRUE(failed.markFailed);
    cache_.Database().Execute("PRAGMA query_only = OFF");
    EXPECT_EQ(exportRows().written, 2);
    EXPECT_EQ(exportRows().written, 0);
}
