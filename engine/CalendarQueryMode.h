#pragma once

#include "dataaccess/ODBCDataAccess.h"

// The calendar asks the database's DetermineCycleDay function once per day. Its call must reach
// the FROM clause as written, so for the loop the access layer uses a type without dialect
// decoration and writes names without quotes or table qualification. The settings found on entry
// come back on every way out, so the datasets after the calendar keep the connection's dialect.
class CalendarQueryMode
{
public:
    explicit CalendarQueryMode(ODBCDataAccess& db)
        : db_(db), type_(db.GetDatabaseType()), fieldQuoting_(db.FieldQuoting()), tableQuoting_(db.TableQuoting()),
          qualification_(db.Qualification())
    {
        db_.SetDatabaseType(DatabaseType::Calendar);
        db_.SetFieldQuoting(false);
        db_.SetTableQuoting(false);
        db_.SetQualification(false);
    }
    ~CalendarQueryMode()
    {
        db_.SetDatabaseType(type_);
        db_.SetFieldQuoting(fieldQuoting_);
        db_.SetTableQuoting(tableQuoting_);
        db_.SetQualification(qualification_);
    }
    CalendarQueryMode(const CalendarQueryMode&) = delete;
    CalendarQueryMode& operator=(const CalendarQueryMode&) = delete;

private:
    ODBCDataAccess& db_;
    int type_;
    bool fieldQuoting_;
    bool tableQuoting_;
    bool qualification_;
};
