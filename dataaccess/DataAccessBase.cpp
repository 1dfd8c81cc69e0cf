#include "dataaccess/DataAccessBase.h"

#include "app/TaskLog.h"
#include "foundation/XException.h"

DataAccessBase::DataAccessBase(TaskLog& log) : log_(log) {}

DataAccessBase::~DataAccessBase()
{
    log_.writeTaskLog(7, QStringLiteral("Start DataAccessBase Destructor"));
    log_.writeTaskLog(7, QStringLiteral("End DataAccessBase Destructor"));
}

void DataAccessBase::raise(int level, const QString& text, const QString& method)
{
    log_.writeTaskLog(level, text, method);
    throw XException(text.toStdString());
}

void DataAccessBase::SetTimeouts(int connectionSeconds, int commandSeconds)
{
    connectionTimeout_ = connectionSeconds;
    commandTimeout_ = commandSeconds;
}

void DataAccessBase::SetExportFormats(const XString& dateFormat, const XString& timeFormat)
{
    dateFormat_ = dateFormat;
    timeFormat_ = timeFormat;
}

bool DataAccessBase::OpenTable(const QString& title)
{
    try {
        log_.writeTaskLog(8, "Opening " + title + " table/query.", QStringLiteral("DataAccessBase::OpenTable"));
        bool opened = false;
        for (int attempt = 0; attempt < openTableAttempts_; ++attempt) {
            if (OpenQuery() == 0) {
                opened = true;
                break;
            }
            Reconnect();
        }
        if (!opened) {
            log_.writeTaskLog(7, "Open table " + title + " failed, skipping.");
            return false;
        }
        // The row count is not taken here: it would cost a second pass over every dataset and
        // nothing reads it. GetRecordCount counts on request.
        log_.writeTaskLog(8, QStringLiteral("Ran query"));
        log_.writeTaskLog(8, "Opened " + title + " table/query.");
        return true;
    } catch (const std::exception& e) { // XException and every error that carries a reason
        raise(2, "Failed with error [" + QString::fromUtf8(e.what()) + "] while parsing query: "
                                   + BuildQuery().ToQString());
    } catch (...) {
        raise(2, "Failed with unknown error while parsing query: " + BuildQuery().ToQString());
    }
}

XString DataAccessBase::GetExportText(const DataAccessField* field)
{
    XString text = GetText(field);
    text.Trim();
    text.DeleteChars("\t");
    return text;
}

XString DataAccessBase::TextValue(const DataAccessField* field)
{
    XString text = GetExportText(field);
    text.Trim();
    text.Replace('\t', ' ');
    text.Replace('\r', ' ');
    text.Replace('\n', ' ');
    return text;
}

XString DataAccessBase::MemoValue(const DataAccessField* field)
{
    XString text = TextValue(field);
    text.Replace('\r', ' ');
    text.Replace('\n', ' ');
    return text;
}

XString DataAccessBase::DateValue(const DataAccessField* field)
{
    return GetDate(field).Format(dateFormat_.View());
}

XString DataAccessBase::TimeValue(const DataAccessField* field)
{
    return GetTime(field).Format(timeFormat_.View());
}
