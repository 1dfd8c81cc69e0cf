/*
 * Shared fixtures for the attendance cache tests: an XDate printer so failing checks show dates as
 * text, an ISO-date helper, and CacheTest, which opens a cache in a fresh temporary import folder
 * with both cache tables created and the clock held fixed. Tests write through the fixture's
 * cache_ and read back with Stored, which flattens each table row into one comparable string.
 */
#pragma once

#include "foundation/Clock.h"
#include "foundation/XDate.h"
#include "foundation/XException.h"
#include "libraries/sqlitewrapper/cpp/database.h"
#include "tests/support/RecordingLog.h"
#include "writer/AttendanceCache.h"

#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

inline void PrintTo(const XDate& date, std::ostream* out)
{
    *out << (date.IsNull() ? XString("null date") : date.ToText());
}

inline XDate Day(const char* iso)
{
    XDate date;
    date.FromText(iso);
    return date;
}

// A cache in a fresh import folder, opened, with "today" fixed at 2026-03-12.
class CacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        folder_ = dir_.path() + QStringLiteral("/import/");
        ASSERT_TRUE(QDir().mkpath(folder_));
        cache_.SetImportFolder(folder_);
        ASSERT_TRUE(cache_.SetAttendanceDatabase(folder_));
        cache_.CreateCacheTable(AttendanceTable::Daily);
        cache_.CreateCacheTable(AttendanceTable::Period);
    }

    // Every row of a table as "stdkey|attdate|value|header|reason|excused|absent|tardy|oldcode|newcode",
    // NULL written as "~", in key order.
    std::vector<std::string> Stored(const char* table)
    {
        // The daily table keys its rows by timeframe and the period table by perkey, so both the
        // sort order and the column list use that name.
        const std::string value = std::string(table) == AttendanceTable::Daily ? "timeframe" : "perkey";
        sqlite::Query query(cache_.Database(),
                            sqlite::Format("SELECT * FROM %s ORDER BY stdkey, attdate, %s, header", table, value.c_str()));
        std::vector<std::string> rows;
        while (query.Step()) {
            std::string row;
            for (const char* column : {"stdkey", "attdate", value.c_str(), "header", "reason", "excused", "absent",
                                       "tardy", "oldcode", "newcode"}) {
                const char* text = query.StringColumn(column);
                if (!row.empty())
                    row += '|';
                // A NULL column comes back as a null pointer and is written as "~", so it stays
                // distinct from an empty string.
                row += text ? text : "~";
            }
            rows.push_back(row);
        }
        return rows;
    }

    static AttendanceRecord Daily(const char* stdkey, const char* date, const char* code, const char* reason = "1")
    {
        AttendanceRecord record;
        record.stdkey = stdkey;
        record.date = Day(date);
        record.value = "Day";
        record.header = "AttTimeFrameRef";
        record.code = code;
        record.reason = reason;
        record.absent = "1";
        record.tardy = "0";
        return record;
    }

    // Members are built in declaration order: the clock is fixed before anything else, and log_
    // exists before cache_, which is given it at construction.
    Clock::ScopedFixed clock_{LocalClockReading{2026, 3, 12, 10 * 3600 * 1000}};
    QTemporaryDir dir_;
    QString folder_;
    RecordingLog log_;
    AttendanceCache cache_{log_};
};
