#pragma once

#include "foundation/XString.h"

// Driver-independent bases of a table and a field of the query description. The writer and the
// engine hold fields through DataAccessField; only the access layer that made them looks inside.

class DataAccessTable
{
public:
    virtual ~DataAccessTable() = default;
    // What the FROM clause writes for the table.
    virtual const XString& name() const = 0;
};

class DataAccessField
{
public:
    virtual ~DataAccessField() = default;
    // The column name.
    virtual const XString& name() const = 0;
};
