/*
 * Tests sqlite::RaiseSqlError directly with made-up texts: which SqlError class each result code
 * is raised as, and that the raised error keeps its code, messages and place. RaisedType catches
 * by base-class reference and takes typeid of it, which yields the dynamic class actually thrown.
 */
#include "libraries/sqlitewrapper/cpp/database.h"

#include <gtest/gtest.h>

#include <typeindex>
#include <typeinfo>

namespace {

std::type_index RaisedType(int code)
{
    try {
        sqlite::RaiseSqlError(code, "db message", "operation", "Place::method");
    } catch (const sqlite::SqlError& e) {
        return typeid(e);
    }
    // Reached only if RaiseSqlError returned without raising; typeid(void) then matches no
    // expected case.
    return typeid(void);
}

struct ErrorClassCase
{
    int code;
    std::type_index type;
};

TEST(SqlError, ClassIsChosenByTheLowByteOfTheResultCode)
{
    // The low byte picks the class: 3, 4, 5, 10 and 20 have their own subclasses. An extended code
    // such as 4 | (2 << 8) = 516 still gives AbortError. Every other code here, the wrapper's own
    // constants included, stays plain SqlError.
    const ErrorClassCase cases[] = {
        {3, typeid(sqlite::PermError)},
        {4, typeid(sqlite::AbortError)},
        {5, typeid(sqlite::BusyError)},
        {10, typeid(sqlite::IOError)},
        {20, typeid(sqlite::DataTypeMismatchError)},
        {4 | (2 << 8), typeid(sqlite::AbortError)},         // SQLITE_ABORT_ROLLBACK
        {5 | (2 << 8), typeid(sqlite::BusyError)},          // SQLITE_BUSY_SNAPSHOT
        {10 | (1 << 8), typeid(sqlite::IOError)},           // SQLITE_IOERR_READ
        {10 | (13 << 8), typeid(sqlite::IOError)},          // SQLITE_IOERR_FSTAT
        {1, typeid(sqlite::SqlError)},
        {14, typeid(sqlite::SqlError)},
        {19, typeid(sqlite::SqlError)},
        {19 | (6 << 8), typeid(sqlite::SqlError)},          // SQLITE_CONSTRAINT_PRIMARYKEY
        {26, typeid(sqlite::SqlError)},
        {sqlite::WrapperError, typeid(sqlite::SqlError)},
        {sqlite::NoStatementError, typeid(sqlite::SqlError)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RaisedType(c.code), c.type) << "result code " << c.code;
}

TEST(SqlError, CarriesFormattedTextAndItsParts)
{
    try {
        sqlite::RaiseSqlError(5 | (2 << 8), "database is locked", "failed", "sqlite::Query::Step");
        FAIL() << "nothing raised";
    } catch (const XException& e) {
        EXPECT_STREQ(e.what(), "Sql Error: database is locked (failed) (sqlite::Query::Step)");
        EXPECT_EQ(e.Code(), 517);
        const auto& error = dynamic_cast<const sqlite::SqlError&>(e);
        EXPECT_EQ(error.ResultCode(), 517);
        EXPECT_EQ(error.DbMessage(), "database is locked");
        EXPECT_EQ(error.Operation(), "failed");
        EXPECT_EQ(error.Place(), "sqlite::Query::Step");
    }
}

} // namespace
