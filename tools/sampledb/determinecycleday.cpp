// DetermineCycleDay(date, schoolYearId, schoolId) for the sample database: the table-valued function
// that SQL Server installations of the SIS provide, as an SQLite loadable extension. It returns the
// rows of Sch_CalendarDay for that date ('YYYY-MM-DD' or 'YYYYMMDD'), year and school, with the columns
// CycleDay ('0' on a special day, '' on a day without school, otherwise the rotation day) and
// SpecialCycleDayType_ID.
//
// The arguments are bound as parameters, never pasted into SQL, so any text (a quote included) is just
// a value that matches no calendar row. The SQLite ODBC driver loads this library with its LoadExt=
// DSN option.
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

#include <cstring>
#include <new>

namespace {

constexpr int columnCycleDay = 0;
constexpr int columnSpecialType = 1;
constexpr int firstArgumentColumn = 2; // date, school year, school: hidden columns 2 to 4
constexpr int argumentCount = 3;

// The date as SQL Server takes it: 'YYYY-MM-DD' or the unseparated 'YYYYMMDD' of the SQL Server dialect.
const char calendarQuery[] =
    "SELECT CycleDay, SpecialCycleDayType_ID FROM Sch_CalendarDay "
    "WHERE CalendarDate = CASE WHEN ?1 GLOB '[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]' "
    "THEN substr(?1, 1, 4) || '-' || substr(?1, 5, 2) || '-' || substr(?1, 7, 2) ELSE ?1 END "
    "AND SchoolYear_ID = ?2 AND Building_SchoolLevel_ID = ?3 "
    "ORDER BY CycleDay, SpecialCycleDayType_ID";

struct CycleDayTable {
    sqlite3_vtab base; // must be first: SQLite hands back this pointer
    sqlite3* db;
};

struct CycleDayCursor {
    sqlite3_vtab_cursor base; // must be first
    sqlite3_stmt* statement = nullptr;
    sqlite3_value* arguments[argumentCount] = {};
    sqlite3_int64 row = 0;
    bool atEnd = true;

    void releaseArguments()
    {
        for (auto*& value : arguments) {
            sqlite3_value_free(value);
            value = nullptr;
        }
    }
};

int connect(sqlite3* db, void*, int, const char* const*, sqlite3_vtab** result, char**)
{
    const int rc = sqlite3_declare_vtab(db, "CREATE TABLE x(CycleDay VARCHAR(10), SpecialCycleDayType_ID INTEGER, "
                                            "date HIDDEN, schoolyear HIDDEN, school HIDDEN)");
    if (rc != SQLITE_OK)
        return rc;
    auto* table = static_cast<CycleDayTable*>(sqlite3_malloc(sizeof(CycleDayTable)));
    if (!table)
        return SQLITE_NOMEM;
    std::memset(table, 0, sizeof *table);
    table->db = db;
    *result = &table->base;
    return SQLITE_OK;
}

int disconnect(sqlite3_vtab* table)
{
    sqlite3_free(table);
    return SQLITE_OK;
}

// All three arguments are required: without them there is no calendar row to look up.
int bestIndex(sqlite3_vtab*, sqlite3_index_info* info)
{
    int seen = 0;
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& constraint = info->aConstraint[i];
        const int argument = constraint.iColumn - firstArgumentColumn;
        if (argument < 0 || argument >= argumentCount)
            continue;
        if (!constraint.usable || constraint.op != SQLITE_INDEX_CONSTRAINT_EQ)
            return SQLITE_CONSTRAINT;
        info->aConstraintUsage[i].argvIndex = argument + 1;
        info->aConstraintUsage[i].omit = 1;
        seen |= 1 << argument;
    }
    if (seen != (1 << argumentCount) - 1)
        return SQLITE_CONSTRAINT;
    info->estimatedCost = 10;
    info->estimatedRows = 1;
    return SQLITE_OK;
}

int open(sqlite3_vtab*, sqlite3_vtab_cursor** result)
{
    auto* cursor = new (std::nothrow) CycleDayCursor;
    if (!cursor)
        return SQLITE_NOMEM;
    std::memset(&cursor->base, 0, sizeof cursor->base);
    *result = &cursor->base;
    return SQLITE_OK;
}

int close(sqlite3_vtab_cursor* base)
{
    auto* cursor = reinterpret_cast<CycleDayCursor*>(base);
    sqlite3_finalize(cursor->statement);
    cursor->releaseArguments();
    delete cursor;
    return SQLITE_OK;
}

int step(CycleDayCursor* cursor)
{
    const int rc = sqlite3_step(cursor->statement);
    if (rc == SQLITE_ROW) {
        ++cursor->row;
        return SQLITE_OK;
    }
    cursor->atEnd = true;
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int filter(sqlite3_vtab_cursor* base, int, const char*, int argc, sqlite3_value** argv)
{
    auto* cursor = reinterpret_cast<CycleDayCursor*>(base);
    auto* table = reinterpret_cast<CycleDayTable*>(base->pVtab);
    if (!cursor->statement) {
        if (sqlite3_prepare_v2(table->db, calendarQuery, -1, &cursor->statement, nullptr) != SQLITE_OK) {
            sqlite3_free(table->base.zErrMsg);
            table->base.zErrMsg = sqlite3_mprintf("DetermineCycleDay: %s", sqlite3_errmsg(table->db));
            return SQLITE_ERROR;
        }
    } else {
        sqlite3_reset(cursor->statement);
    }
    cursor->releaseArguments();
    for (int i = 0; i < argc && i < argumentCount; ++i) {
        cursor->arguments[i] = sqlite3_value_dup(argv[i]);
        sqlite3_bind_value(cursor->statement, i + 1, argv[i]);
    }
    cursor->row = 0;
    cursor->atEnd = false;
    return step(cursor);
}

int next(sqlite3_vtab_cursor* base)
{
    return step(reinterpret_cast<CycleDayCursor*>(base));
}

int eof(sqlite3_vtab_cursor* base)
{
    return reinterpret_cast<CycleDayCursor*>(base)->atEnd;
}

int column(sqlite3_vtab_cursor* base, sqlite3_context* context, int index)
{
    auto* cursor = reinterpret_cast<CycleDayCursor*>(base);
    if (index == columnCycleDay || index == columnSpecialType)
        sqlite3_result_value(context, sqlite3_column_value(cursor->statement, index));
    else if (index - firstArgumentColumn < argumentCount && cursor->arguments[index - firstArgumentColumn])
        sqlite3_result_value(context, cursor->arguments[index - firstArgumentColumn]);
    return SQLITE_OK;
}

int rowid(sqlite3_vtab_cursor* base, sqlite3_int64* result)
{
    *result = reinterpret_cast<CycleDayCursor*>(base)->row;
    return SQLITE_OK;
}

// An eponymous-only module: no xCreate, so it exists in every database without CREATE VIRTUAL TABLE.
const sqlite3_module cycleDayModule = [] {
    sqlite3_module module{};
    module.xConnect = connect;
    module.xBestIndex = bestIndex;
    module.xDisconnect = disconnect;
    module.xOpen = open;
    module.xClose = close;
    module.xFilter = filter;
    module.xNext = next;
    module.xEof = eof;
    module.xColumn = column;
    module.xRowid = rowid;
    return module;
}();

} // namespace

extern "C" {

#ifdef _WIN32
__declspec(dllexport)
#endif
int sqlite3_determinecycleday_init(sqlite3* db, char**, const sqlite3_api_routines* api)
{
    SQLITE_EXTENSION_INIT2(api);
    return sqlite3_create_module(db, "DetermineCycleDay", &cycleDayModule, nullptr);
}

// The name SQLite tries first when a loader names no entry point.
#ifdef _WIN32
__declspec(dllexport)
#endif
int sqlite3_extension_init(sqlite3* db, char** error, const sqlite3_api_routines* api)
{
    return sqlite3_determinecycleday_init(db, error, api);
}

} // extern "C"
