#pragma once

#include <QString>

// The rows of the query that the current dataset has described, as WriteTable reads them.
// The engine adapts the data-access layer to this; the value functions bound to the export columns
// read the current row from that same layer, so this interface only moves through the rows.
// Any operation may raise (XException or another std::exception); WriteTable turns that into its
// "Failed with error [...] while writing file [...]" error.
class RecordSource
{
public:
    virtual ~RecordSource() = default;

    // Runs the current query. False when the access layer skipped it after a lost connection: the
    // table file is then still written, with no lines. An SQL statement the database rejects raises.
    virtual bool OpenQuery() = 0;
    // Moves to the first row of the opened query; AtEnd tells whether there is one.
    virtual void MoveFirst() = 0;
    virtual void MoveNext() = 0;
    virtual bool AtEnd() const = 0;
    // The SQL text of the current query, for error messages.
    virtual QString QueryText() const = 0;
};
