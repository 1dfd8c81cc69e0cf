#pragma once

#include "dataaccess/DataAccessTable.h"
#include "foundation/XDate.h"
#include "foundation/XString.h"
#include "foundation/XTime.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

class TaskLog;

// The driver-independent half of the source-database access: opening the described query with its
// attempts and reconnection, closing it, and the value functions the export columns use. The
// driver half (ODBCDataAccess) supplies the query description, the SQL and the reads.
//
// Logging and raising go through the TaskLog given at construction, which must outlive this object.
// Failures are raised as XException.
class DataAccessBase
{
public:
    explicit DataAccessBase(TaskLog& log);
    virtual ~DataAccessBase();
    DataAccessBase(const DataAccessBase&) = delete;
    DataAccessBase& operator=(const DataAccessBase&) = delete;

    // Settings fixed when the task object is built.
    bool SchemaCheck() const { return schemaCheck_; }
    void SetSchemaCheck(bool on) { schemaCheck_ = on; }
    int ConnectionTimeout() const { return connectionTimeout_; } // seconds; 15 until set
    int CommandTimeout() const { return commandTimeout_; }       // seconds; 30 until set
    void SetTimeouts(int connectionSeconds, int commandSeconds);
    int OpenTableAttempts() const { return openTableAttempts_; }
    void SetOpenTableAttempts(int attempts) { openTableAttempts_ = attempts; }

    // The patterns DateValue and TimeValue write with: the export's "dateformat" and "timeformat".
    void SetExportFormats(const XString& dateFormat, const XString& timeFormat);
    const XString& ExportDateFormat() const { return dateFormat_; }
    const XString& ExportTimeFormat() const { return timeFormat_; }

    // Builds and runs the current query; title names the dataset in the log. True when the query is
    // open. After a lost connection (OpenQuery returned a code above 1) it reconnects after each
    // failed attempt, logs "Open table <title> failed, skipping." (7) and returns false. Any error
    // on the way is logged (2) and raised as "Failed with error [<reason>] while parsing query: <SQL>"
    // (or "Failed with unknown error while parsing query: <SQL>").
    bool OpenTable(const QString& title);
    // RunQuery(BuildQuery()): 0 when open, a lost-connection code above 1; raises otherwise.
    virtual int OpenQuery() = 0;
    bool OpenQueryOk() { return OpenQuery() == 0; }
    // Connect again with the stored connection string.
    virtual void Reconnect() = 0;
    // ResetQuery, then closes and releases the current record set.
    virtual void CloseQuery() = 0;
    virtual void ResetQuery() = 0;
    virtual XString BuildQuery() = 0;

    // Rows of the current result. A driver error while moving is raised: it never reads as the end of
    // the rows.
    virtual std::int64_t GetRecordCount() = 0;
    virtual bool GetFirstRecord() = 0;
    virtual bool GetNextRecord() = 0;

    // Reads of one field of the current row; a field that is none gives "", 0, false, null, empty.
    virtual XString GetText(const DataAccessField* field) = 0;
    // GetText, trimmed at both ends, every TAB deleted.
    XString GetExportText(const DataAccessField* field);
    // GetText's bytes as a view that lasts until the cursor moves or scratch changes: the value's own
    // bytes where it is text, else written into scratch. This builds them with GetText; a driver layer
    // that holds the row's values gives them without a copy.
    virtual std::string_view TextView(const DataAccessField* field, std::string& scratch);
    // GetExportText and TextValue as views of the same kind, for the row loop: no string of their own
    // unless a TAB, CR or LF has to be taken out.
    std::string_view ExportTextView(const DataAccessField* field, std::string& scratch);
    std::string_view TextValueView(const DataAccessField* field, std::string& scratch);
    // The text value of GetText's bytes raw (which may lie in scratch).
    static std::string_view TextValueOf(std::string_view raw, std::string& scratch);
    virtual std::int32_t GetInt(const DataAccessField* field) = 0;
    virtual bool GetBool(const DataAccessField* field) = 0;
    virtual XDate GetDate(const DataAccessField* field) = 0;
    virtual XTime GetTime(const DataAccessField* field) = 0;
    virtual QByteArray GetBytes(const DataAccessField* field) = 0;

    // The value functions of export columns: the text written for the field of the current row.
    // TextValue: GetExportText, trimmed again, TAB, CR and LF replaced by blanks.
    XString TextValue(const DataAccessField* field);
    // TextValue, then CR and LF replaced by blanks (the same text).
    XString MemoValue(const DataAccessField* field);
    // TextValue appended to out. A driver layer that holds the row's values writes numbers into out
    // directly.
    virtual void AppendTextValue(const DataAccessField* field, QByteArray& out);
    // GetDate / GetTime written with the export's date / time format; "" when null.
    XString DateValue(const DataAccessField* field);
    XString TimeValue(const DataAccessField* field);

protected:
    // Logs the text at the level and raises it as an XException.
    [[noreturn]] void raise(int level, const QString& text, const QString& method = QString());

    TaskLog& log_;
    std::string scratch_; // AppendTextValue's, kept from cell to cell

private:
    bool schemaCheck_ = true;
    int connectionTimeout_ = 15;
    int commandTimeout_ = 30;
    int openTableAttempts_ = 1;
    XString dateFormat_ = "mm/dd/yyyy";
    XString timeFormat_ = "HH:NN:SS AA";
};
