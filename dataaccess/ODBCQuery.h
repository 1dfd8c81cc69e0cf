#pragma once

#include "dataaccess/DataAccessTable.h"

#include <cstdint>
#include <memory>
#include <vector>

// The query description of one dataset: tables, selected fields, conditions and orders, each in
// insertion order. Built by ODBCDataAccess::AddTable/AddQueryField/AddCondition/AddOrder; every
// handle stays valid until the next ResetQuery or CloseQuery, which delete the whole description.

class ODBCTable : public DataAccessTable
{
public:
    ODBCTable(XString fromText, XString tableName, XString alias)
        : fromText_(std::move(fromText)), tableName_(std::move(tableName)), alias_(std::move(alias))
    {
    }
    const XString& name() const override { return fromText_; }
    const XString& fromText() const { return fromText_; }   // written in FROM
    const XString& tableName() const { return tableName_; } // asked of the schema
    const XString& alias() const { return alias_; }         // qualifies the table's fields

private:
    XString fromText_;
    XString tableName_;
    XString alias_;
};

class ODBCField : public DataAccessField
{
public:
    ODBCField(const ODBCTable* table, XString column, std::int32_t selectIndex)
        : table_(table), column_(std::move(column)), selectIndex_(selectIndex)
    {
    }
    const XString& name() const override { return column_; }
    const ODBCTable* table() const { return table_; }
    // Position in the SELECT list, from 0; the column of the result the field is read from.
    std::int32_t selectIndex() const { return selectIndex_; }

private:
    const ODBCTable* table_;
    XString column_;
    std::int32_t selectIndex_;
};

struct ODBCCondition
{
    virtual ~ODBCCondition() = default;
    XString conjunction;                  // "AND", "OR", "AND (" ...: written ahead of the condition
    const ODBCField* field = nullptr;     // the primary field
    XString op;                           // "=", "<=", ">=", "IS" ...
    const ODBCField* secondField = nullptr; // compared field, or none
    XString value;                        // written unchanged when there is no second field
    std::int32_t level = 0;               // grouping level: a rise opens "(", a fall closes ")"
};

struct ODBCOrder
{
    virtual ~ODBCOrder() = default;
    const ODBCField* field = nullptr;
    bool descending = false;
};

struct QueryDescription
{
    std::vector<std::unique_ptr<ODBCTable>> tables;
    std::vector<std::unique_ptr<ODBCField>> fields;
    std::vector<std::unique_ptr<ODBCCondition>> conditions;
    std::vector<std::unique_ptr<ODBCOrder>> orders;
    std::int32_t nextSelectIndex = 0;
};
