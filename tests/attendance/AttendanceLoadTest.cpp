#include "AttendanceTestSupport.h"

#include "writer/AttendanceQuery.h"
#include "writer/ExportColumn.h"
#include "writer/SISExpHeader.h"

namespace {

using Rows = std::vector<std::string>;
using Row = std::map<std::string, std::string>;

// The source rows of one routine in memory; the date window keeps rows whose "date" (yyyy-mm-dd)
// lies in it, as the database's change-date condition would.
class MemoryQuery : public AttendanceQuery
{
public:
    explicit MemoryQuery(std::vector<Row> rows) : rows_(std::move(rows)) {}

    void FilterAttendance(const XDate& from, const XDate& to) override
    {
        from_ = from;
        to_ = to;
        filters.push_back(from.ToText().Std() + ".." + to.ToText().Std());
    }
    void ClearAttendanceFilter() override { cleared = true; }
    bool OpenQuery() override
    {
        current_.clear();
        for (const Row& row : rows_) {
            const XDate date = Day(row.at("date").c_str());
            if ((from_.IsNull() || date >= from_) && (to_.IsNull() || date <= to_))
                current_.push_back(&row);
        }
        return true;
    }
    void MoveFirst() override { at_ = 0; }
    void MoveNext() override { ++at_; }
    bool AtEnd() const override { return at_ >= current_.size(); }
    QString QueryText() const override { return QStringLiteral("SELECT memory"); }

    // The value function of every column: the current row's cell named by the column's field name.
    static void Cell(void* context, const ExportColumn& column, QByteArray& out)
    {
        auto* self = static_cast<MemoryQuery*>(context);
        const Row& row = *self->current_.at(self->at_);
        const auto found = row.find(column.fieldName.toStdString());
        if (found == row.end())
            throw XException("no cell " + column.fieldName.toStdString());
        out.append(found->second.c_str());
    }

    std::vector<std::string> filters;
    bool cleared = false;

private:
    std::vector<Row> rows_;
    std::vector<const Row*> current_;
    std::size_t at_ = 0;
    XDate from_;
    XDate to_;
};

class LoadTest : public CacheTest
{
protected:
    // Loads rows into the table; columns are (header field name, row cell) pairs.
    void Load(const char* table, const std::vector<std::pair<const char*, const char*>>& columns,
              std::vector<Row> rows, const char* updateDate = "2026-03-02")
    {
        query_ = std::make_unique<MemoryQuery>(std::move(rows));
        columns_.clear();
        header_ = SISExpHeader{QStringLiteral("Student Daily Attendance"), QStringLiteral("StudentDailyAtt.pef"), false, {}};
        for (const auto& [name, cell] : columns) {
            columns_.push_back(ExportColumn{nullptr, QString::fromLatin1(cell), {},
                                            ValueFunction(MemoryQuery::Cell, query_.get()), WriteNothing});
            header_.fields.push_back(SISExpHeaderField{QString::fromLatin1(name)});
        }
        cache_.SetCurrentTable(table, false);
        AttendanceLoad load;
        load.query = query_.get();
        load.columns = &columns_;
        load.header = &header_;
        load.datePattern = "yyyy-mm-dd";
        load.updateDate = Day(updateDate);
        load.schoolStart = Day("2025-09-01");
        load.schoolEnd = Day("2026-06-30");
        cache_.WriteAttendanceTable(load);
    }

    std::unique_ptr<MemoryQuery> query_;
    std::vector<ExportColumn> columns_;
    SISExpHeader header_;
};

const std::vector<std::pair<const char*, const char*>> DailyColumns = {
    {"AttStdRef", "key"}, {"AttDate", "date"}, {"AttTimeFrameRef", "frame"}, {"AttAbs", "abs"},
    {"AttTardy", "tardy"}, {"AttAttCodeRef", "code"}, {"AttAttReasonRef", "reason"}};

Row Absence(const char* key, const char* date, const char* code)
{
    return Row{{"key", key}, {"date", date}, {"frame", "Day"}, {"abs", "1"}, {"tardy", "0"}, {"code", code}, {"reason", "2"}};
}

} // namespace

TEST_F(LoadTest, ReadsWindowByWindowAndStoresABoundaryRecordOnce)
{
    Load(AttendanceTable::Daily, DailyColumns,
         {Absence("5", "2026-03-02", "3"), Absence("5", "2026-03-08", "7"), Absence("6", "2026-03-12", "3")});
    EXPECT_EQ(query_->filters, (Rows{"2026-03-02..2026-03-08", "2026-03-08..2026-03-12"}));
    EXPECT_TRUE(query_->cleared);
    EXPECT_EQ(Stored(AttendanceTable::Daily),
              (Rows{"5|2026-03-02|Day|AttTimeFrameRef|2||1|0|~|3", "5|2026-03-08|Day|AttTimeFrameRef|2||1|0|~|7",
                    "6|2026-03-12|Day|AttTimeFrameRef|2||1|0|~|3"}));
    EXPECT_EQ(log_.count("Reading Student Daily Attendance (2026-03-02 to 2026-03-08)..."), 1);
    EXPECT_EQ(cache_.DailyHeaders(), QStringList{"AttTimeFrameRef"});
}

TEST_F(LoadTest, HeaderNamesDecideWhereEachValueGoes)
{
    struct Case
    {
        const char* header;
        const char* text;
        const char* stored; // excused|absent|tardy of the stored row
    };
    const Case cases[] = {
        {"AttExcAbs", "0", "N|0|"},      {"AttExcAbs", "1", "Y|1|"},        {"ATTUNEXCABS", "0", "Y|0|"},
        {"AttUnexcAbs", "2", "N|2|"},    {"AttExcTardy", "0", "N||0"},      {"AttUnexcTardy", "1", "N||1"},
        {"AttExcAbs", "", "||"},         {"AttExcused", "Y", "Y||"},        {"AttSomethingElse", "x", "||"},
    };
    for (const Case& c : cases) {
        cache_.Database().Execute("DELETE FROM PERIOD_ATT");
        Load(AttendanceTable::Period,
             {{"AttStdRef", "key"}, {"AttDate", "date"}, {"AttSecRef", "section"}, {"AttAttCodeRef", "code"},
              {c.header, "flag"}},
             {Row{{"key", "5"}, {"date", "2026-03-10"}, {"section", "S1"}, {"code", "3"}, {"flag", c.text}}});
        sqlite::Query query(cache_.Database(), "SELECT excused, absent, tardy, header, perkey FROM PERIOD_ATT");
        ASSERT_TRUE(query.Step()) << c.header;
        const auto text = [&](const char* column) { return std::string(query.StringColumn(column)); };
        EXPECT_EQ(text("excused") + "|" + text("absent") + "|" + text("tardy"), c.stored) << c.header << " " << c.text;
        EXPECT_EQ(text("header") + "|" + text("perkey"), "AttSecRef|S1");
    }
    EXPECT_EQ(cache_.PeriodHeaders(), QStringList{"AttSecRef"});
    EXPECT_EQ(log_.count("SQLite Attendance: "), 1) << "one header warning per run";
    EXPECT_TRUE(log_.find("SQLite Attendance: Untested header: AttExcAbs, please ensure this is tested"));
}

TEST_F(LoadTest, ANumericRangeStoresOneRowPerNumber)
{
    Load(AttendanceTable::Period,
         {{"AttStdRef", "key"}, {"AttDate", "date"}, {"AttStartPerRef", "from"}, {"AttEndPerRef", "to"},
          {"AttAttCodeRef", "code"}},
         {Row{{"key", "5"}, {"date", "2026-03-10"}, {"from", "3"}, {"to", "5"}, {"code", "A"}}});
    EXPECT_EQ(Stored(AttendanceTable::Period),
              (Rows{"5|2026-03-10|3|AttPerRef|||||~|A", "5|2026-03-10|4|AttPerRef|||||~|A",
                    "5|2026-03-10|5|AttPerRef|||||~|A"}));
    EXPECT_EQ(cache_.PeriodHeaders(), QStringList{"AttPerRef"});
}

// A load that fails (a value it cannot store, or a read error of the source) stores nothing, not even the
// blank of the new codes that marks records deleted at the source: cut-off rows would count as deleted.
TEST_F(LoadTest, AFailureStoresNothingClearsTheFilterAndIsRaised)
{
    AttendanceRecord cached = Daily("9", "2026-03-05", "T");
    cached.value = "4";
    cached.header = "AttPerRef";
    cache_.UpdateRow(AttendanceTable::Period, cached);
    ASSERT_TRUE(cache_.BlankOncePerRun(AttendanceTable::Period, Day("2026-03-01")));
    const std::vector<std::pair<const char*, const char*>> columns = {
        {"AttStdRef", "key"}, {"AttDate", "date"}, {"AttStartPerRef", "from"}, {"AttEndPerRef", "to"},
        {"AttAttCodeRef", "code"}};
    EXPECT_THROW(Load(AttendanceTable::Period, columns,
                      {Row{{"key", "5"}, {"date", "2026-03-03"}, {"from", "1"}, {"to", "1"}, {"code", "A"}},
                       Row{{"key", "5"}, {"date", "2026-03-10"}, {"from", "B"}, {"to", "2"}, {"code", "A"}}}),
                 XException);
    EXPECT_TRUE(query_->cleared);
    EXPECT_TRUE(log_.find("SQLite Attendance: Unsupported header: AttPerRef, cannot continue because Periods or "
                          "Timeframes are not numeric."));
    EXPECT_TRUE(log_.find("Write Attendance Table: Failed with Error.  Cleaning up."));
    EXPECT_EQ(Stored(AttendanceTable::Period), (Rows{"9|2026-03-05|4|AttPerRef|1||1|0|~|T"}))
        << "the row read before the failure is not kept, the cached row not blanked";
    EXPECT_NO_THROW(cache_.Database().Execute("begin transaction; commit transaction;"))
        << "no transaction is left open";
}

// The loads of a run are one transaction: another reader of the file sees none of them until the
// export from the cache begins, and a load that fails takes the run's earlier loads back with it, so a
// failed run leaves the cache as it was.
TEST_F(LoadTest, TheRunsLoadsAreCommittedTogetherOrNotAtAll)
{
    const auto committed = [this] {
        sqlite::Database reader;
        reader.Open(cache_.Database().FileName(), {}, sqlite::Database::OpenReadOnly);
        sqlite::Query count(reader, "SELECT COUNT(*) AS n FROM DAILY_ATT");
        return count.Step() ? std::string(count.StringColumn("n")) : std::string("?");
    };
    Load(AttendanceTable::Daily, DailyColumns, {Absence("5", "2026-03-02", "3")});
    Load(AttendanceTable::Daily, DailyColumns, {Absence("6", "2026-03-03", "3")});
    EXPECT_EQ(committed(), "0");
    cache_.BeginExport();
    EXPECT_EQ(committed(), "2");
    cache_.AbandonExport();

    Load(AttendanceTable::Daily, DailyColumns, {Absence("7", "2026-03-04", "3")});
    const std::vector<std::pair<const char*, const char*>> columns = {
        {"AttStdRef", "key"}, {"AttDate", "date"}, {"AttStartPerRef", "from"}, {"AttEndPerRef", "to"},
        {"AttAttCodeRef", "code"}};
    EXPECT_THROW(Load(AttendanceTable::Period, columns,
                      {Row{{"key", "5"}, {"date", "2026-03-10"}, {"from", "B"}, {"to", "2"}, {"code", "A"}}}),
                 XException);
    EXPECT_EQ(Stored(AttendanceTable::Daily).size(), 2u) << "the first load of the failed run is taken back";
    EXPECT_FALSE(cache_.ExportOpen());
    EXPECT_NO_THROW(cache_.Database().Execute("begin transaction; commit transaction;")) << "no transaction is left open";
}

// A cache that is not open would store nothing while the run saved a later update date, and the
// records of the missed days would never be exported: the load fails instead.
TEST_F(LoadTest, ALoadIntoACacheThatIsNotOpenFails)
{
    cache_.CloseAttendanceDatabase();
    EXPECT_THROW(Load(AttendanceTable::Daily, DailyColumns, {Absence("5", "2026-03-02", "3")}), XException);
}

// A row the cache refuses for its content is skipped and the load goes on; a failure of the file
// itself (read-only, full) would fail every later row too while the run reported success and moved
// its update date past the lost days, so it ends the load with the SQLite error.
TEST_F(LoadTest, ARefusedRowIsSkippedButAFileFaultEndsTheLoad)
{
    cache_.Database().Execute("CREATE TRIGGER refuse BEFORE INSERT ON %s WHEN NEW.stdkey = '6' "
                              "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                              AttendanceTable::Daily);
    Load(AttendanceTable::Daily, DailyColumns,
         {Absence("5", "2026-03-02", "3"), Absence("6", "2026-03-03", "3"), Absence("7", "2026-03-04", "3")});
    EXPECT_EQ(Stored(AttendanceTable::Daily).size(), 2u);
    cache_.Database().Execute("DROP TRIGGER refuse");

    std::vector<Row> many;
    for (int key = 0; key < 400; ++key)
        many.push_back(Absence(std::to_string(1000 + key).c_str(), "2026-03-05", "3"));
    struct Fault
    {
        const char* pragma;
        const char* message;
    };
    for (const Fault& fault : {Fault{"PRAGMA query_only = ON", "readonly"},
                               Fault{"PRAGMA max_page_count = 1", "full"}}) {
        SCOPED_TRACE(fault.pragma);
        cache_.Database().Execute(fault.pragma);
        try {
            Load(AttendanceTable::Daily, DailyColumns, many);
            ADD_FAILURE() << "the load reported success";
        } catch (const sqlite::SqlError& error) {
            EXPECT_NE(std::string(error.what()).find(fault.message), std::string::npos) << error.what();
        }
        EXPECT_TRUE(query_->cleared);
        cache_.Database().Execute("PRAGMA query_only = OFF");
        cache_.Database().Execute("PRAGMA max_page_count = 1073741823");
        EXPECT_NO_THROW(cache_.Database().Execute("begin transaction; commit transaction;"));
    }

    cache_.Database().Execute("PRAGMA query_only = ON");
    EXPECT_TRUE(cache_.BlankOncePerRun(AttendanceTable::Daily, Day("2026-03-01")));
    EXPECT_THROW(Load(AttendanceTable::Daily, DailyColumns, {}), sqlite::SqlError)
        << "unblanked rows would hide records deleted at the source";
}
