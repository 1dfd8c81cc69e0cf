#pragma once

#include "libraries/sqlitewrapper/cpp/database.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeindex>
#include <typeinfo>

// A fresh folder per test with an open database "test.db" in it.
class SqliteTest : public ::testing::Test
{
protected:
    std::string PathOf(const char* name) const { return dir_.filePath(name).toStdString(); }

    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        db_.Open(PathOf("test.db"));
    }

    QTemporaryDir dir_;
    sqlite::Database db_;
};

// Runs action, which must raise a SqlError, and returns it for inspection.
template <class Action>
sqlite::SqlError CaughtSqlError(Action action)
{
    try {
        action();
    } catch (const sqlite::SqlError& e) {
        return e;
    }
    ADD_FAILURE() << "no SqlError raised";
    return sqlite::SqlError(0, "", "", "");
}

// The dynamic class of the SqlError that action raises.
template <class Action>
std::type_index CaughtSqlErrorType(Action action)
{
    try {
        action();
    } catch (const sqlite::SqlError& e) {
        return typeid(e);
    }
    return typeid(void);
}
