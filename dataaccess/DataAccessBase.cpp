#include "dataaccess/DataAccessBase.h"

#include "foundation/TaskLog.h"
#include "foundation/RowBytes.h"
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

std::string_view DataAccessBase::TextView(const DataAccessField* field, std::string& scratch)
{
    scratch = GetText(field).Std();
    return scratch;
}

// Trimmed at both ends, then every TAB deleted: TABs inside the text are rare, so they alone cost a copy.
// A trimmed text neither starts nor ends with a TAB, so deleting them leaves it trimmed.
std::string_view DataAccessBase::ExportTextView(const DataAccessField* field, std::string& scratch)
{
    const std::string_view text = XString::Trimmed(TextView(field, scratch));
    if (text.find('\t') == std::string_view::npos)
        return text;
    std::string kept;
    kept.reserve(text.size());
    for (char c : text)
        if (c != '\t')
            kept.push_back(c);
    scratch = std::move(kept);
    return scratch;
}

// GetExportText with CR and LF as blanks. Trimming it again and replacing its TABs, as the value
// function is defined, change nothing: it is trimmed and holds no TAB. One pass finds whether there is
// anything to take out at all.
std::string_view DataAccessBase::TextValueView(const DataAccessField* field, std::string& scratch)
{
    return TextValueOf(TextView(field, scratch), scratch);
}

std::string_view DataAccessBase::TextValueOf(std::string_view raw, std::string& scratch)
{
    const std::string_view text = XString::Trimmed(raw);
    if (!rowbytes::HasControlBelow14(text.data(), text.size()))
        return text;
    std::string cleaned;
    cleaned.reserve(text.size());
    for (char c : text) {
        if (c != '\t')
            cleaned.push_back(c == '\r' || c == '\n' ? ' ' : c);
    }
    scratch = std::move(cleaned);
    return scratch;
}

XString DataAccessBase::GetExportText(const DataAccessField* field)
{
    std::string scratch;
    return XString(ExportTextView(field, scratch));
}

XString DataAccessBase::TextValue(const DataAccessField* field)
{
    std::string scratch;
    return XString(TextValueView(field, scratch));
}

XString DataAccessBase::MemoValue(const DataAccessField* field)
{
    return TextValue(field);
}

void DataAccessBase::AppendTextValue(const DataAccessField* field, QByteArray& out)
{
    rowbytes::Append(out, TextValueView(field, scratch_));
}

XString DataAccessBase::DateValue(const DataAccessField* field)
{
    return GetDate(field).Format(dateFormat_.View());
}

XString DataAccessBase::TimeValue(const DataAccessField* field)
{
    return GetTime(field).Format(timeFormat_.View());
}
