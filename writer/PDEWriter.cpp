#include "writer/PDEWriter.h"

#include "foundation/TaskLog.h"
#include "foundation/Termination.h"
#include "foundation/XException.h"
#include "writer/RecordSource.h"
#include "writer/UpdateFiles.h"

#include <QFileInfo>

#include <chrono>
#include <thread>

namespace {

const QByteArray SlashLine(91, '/');


std::string ToPattern(const QString& pattern)
{
    return pattern.toLatin1().toStdString();
}

QString BlankName(const QString& fieldName)
{
    return fieldName.isEmpty() ? QStringLiteral("**Blank FieldName**") : fieldName;
}

} // namespace

PDEWriter::PDEWriter(TaskLog& log) : log_(log), attendanceCache_(log)
{
}

PDEWriter::~PDEWriter() = default;

void PDEWriter::Log(int level, const QString& text, const char* method) const
{
    log_.writeTaskLog(level, text, QString::fromLatin1(method));
}

void PDEWriter::SetImportFolder(const QString& folder)
{
    importFolder_ = folder;
    if (!importFolder_.isEmpty() && !importFolder_.endsWith(QLatin1Char('/')) &&
        !importFolder_.endsWith(QLatin1Char('\\')))
        importFolder_ += QLatin1Char('/');
    commit_.SetFolder(importFolder_);
}

QString PDEWriter::FilePath(const QString& name) const
{
    return importFolder_ + name;
}

// --- Datasets -----------------------------------------------------------------------------------

void PDEWriter::StartImport()
{
    const char* method = "PDEWriter::StartImport";
    Log(7, QStringLiteral("Starting Import"), method);
    updateMode_ = false;
    tableFiles_.clear();
    startTime_ = XDateTime::Now();
    Log(8, QStringLiteral("Clear Headers"), method);
    headers_.clear();
    currentHeader_.reset();
    // The custom-field list belongs to the whole run: only the headers start afresh.
    Log(8, QStringLiteral("Clear Custom Field Lists"), method);
    Log(8, QStringLiteral("Start Import finished"), method);
}

void PDEWriter::BeginTable(const QString& title, const QString& fileName, bool safeInclude)
{
    log_.PutJobText(QStringLiteral("Reading ") + title + QStringLiteral("..."));
    headers_.push_back(SISExpHeader{title, fileName, safeInclude, {}});
    currentHeader_ = headers_.size() - 1;
    ClearExportColumns();
}

SISExpHeader& PDEWriter::CurrentHeader()
{
    if (!currentHeader_)
        XException::Raise(0, "PDEWriter: no table has been begun.");
    return headers_[*currentHeader_];
}

void PDEWriter::ClearExportColumns()
{
    columns_.clear();
    currentColumn_ = nullptr;
}

void PDEWriter::AddExportColumn(const DataAccessField* field, const QString& fieldName, const QByteArray& text,
                                ValueFunction value, int command)
{
    columns_.push_back(ExportColumn{field, fieldName, text, value, command});
}

void PDEWriter::AddHeaderField(const std::optional<QString>& fieldName,
                               const std::optional<CustomFieldSpec>& customField)
{
    if (fieldName)
        CurrentHeader().fields.push_back(SISExpHeaderField{*fieldName});
    if (customField)
        customFields_.Add(*customField);
}

void PDEWriter::EndTable()
{
    Log(8, QStringLiteral("Finished ") + CurrentHeader().title + QStringLiteral(" table/query."), "PDEWriter::EndTable");
    ClearExportColumns();
}

void PDEWriter::WriteSectionHead(DelimitedTextFile& file) const
{
    const SISExpHeader& header = headers_.at(currentHeader_.value());
    file.WriteText(QStringLiteral("// ") + header.title);
    file.WriteLine(header.HeaderLine());
}

void PDEWriter::WriteSectionEnd(DelimitedTextFile& file)
{
    file.WriteLine("*");
    file.WriteLine({});
}

// --- Rows ---------------------------------------------------------------------------------------

// The row loop: one buffered line per row, cells appended straight into the output.
void PDEWriter::WriteRow(DelimitedTextFile& out)
{
    for (const ExportColumn& column : columns_) {
        currentColumn_ = &column;
        if (column.value)
            out.WriteFieldWith([&column](QByteArray& buffer) { column.value(column, buffer); });
        else if (column.command == WriteColumnText)
            out.WriteField(column.text);
        else if (column.command == EndLineCommand)
            out.EndLine();
    }
    out.EndLine();
}

// The first row of a table, with a trace of every column, so the log shows how a table's columns
// were produced without growing with the table.
void PDEWriter::WriteFirstRow(DelimitedTextFile& out)
{
    const char* method = "PDEWriter::WriteTable";
    Log(8, QStringLiteral("Generating First PDE Entry"), method);
    Log(8, QStringLiteral("Line Passed Filter"), method);
    for (const ExportColumn& column : columns_) {
        currentColumn_ = &column;
        const QString name = BlankName(column.fieldName);
        Log(8, QStringLiteral("Getting curColumns field..."), method);
        Log(9, QStringLiteral("Processing Field = ") + name, method);
        if (column.value) {
            Log(8, QStringLiteral("Getting valueStr"), method);
            out.WriteFieldWith([&column](QByteArray& buffer) { column.value(column, buffer); });
            Log(8, QStringLiteral("Got valueStr"), method);
            Log(9, QStringLiteral("Wrote = ") + name, method);
        } else {
            Log(8, QStringLiteral("Getting command"), method);
            Log(8, QStringLiteral("Got command"), method);
            if (column.command == WriteColumnText)
                out.WriteField(column.text);
            else if (column.command == EndLineCommand)
                out.EndLine();
            Log(8, QStringLiteral("Wrote Default Value Command %1 for %2").arg(column.command).arg(name), method);
            Log(8, QStringLiteral("Wrote the value = ") + QString::fromLatin1(column.text), method);
        }
    }
    out.EndLine();
}

int PDEWriter::WriteTable(RecordSource& records, RowFilter filter, const QByteArray& preamble)
{
    const char* method = "PDEWriter::WriteTable";
    const SISExpHeader& header = CurrentHeader();
    DelimitedTextFile* tableFile = nullptr;
    int count = 0;
    try {
        Log(8, QStringLiteral("Opening Table"), method);
        const bool opened = records.OpenQuery();
        Log(8, QStringLiteral("Writing ") + header.fileName, method);
        DelimitedTextFile* out = nullptr;
        if (updateMode_) {
            Log(8, QStringLiteral("Writing PDU File"), method);
            if (!updateFile_)
                XException::Raise(0, "No update file is open.");
            out = updateFile_.get();
            WriteSectionHead(*out);
            Log(8, QStringLiteral("Wrote Current Header"), method);
        } else {
            Log(8, QStringLiteral("Writing PDE File"), method);
            tableFile = &OpenTableFile(header.fileName);
            out = tableFile;
            Log(8, QStringLiteral("Opened PDE FIle"), method);
        }
        if (!preamble.isEmpty())
            out->WriteLine(preamble);

        Log(8, QStringLiteral("Generating PDE Entries"), method);
        if (opened) {
            for (records.MoveFirst(); !records.AtEnd(); records.MoveNext()) {
                Termination::StopIfRequested();
                if (filter && !filter())
                    continue;
                if (++count == 1)
                    WriteFirstRow(*out);
                else
                    WriteRow(*out);
            }
        }
        currentColumn_ = nullptr;

        if (updateMode_) {
            Log(8, QStringLiteral("Writing pdu footer"), method);
            WriteSectionEnd(*out);
            Log(8, QStringLiteral("Finished PDU File. Lines= %1").arg(count), method);
        } else {
            Log(8, QStringLiteral("Closing Table file"), method);
            tableFile->Close();
            Log(8, QStringLiteral("Closed Table File. Lines= %1").arg(count), method);
        }
    } catch (const std::exception& error) {
        FailWriting(QString::fromLocal8Bit(error.what()), true, count, records, tableFile);
    } catch (...) {
        FailWriting(QString(), false, count, records, tableFile);
    }
    Log(8, QStringLiteral("Wrote ") + header.fileName, method);
    return count;
}

void PDEWriter::FailWriting(const QString& reason, bool known, int count, RecordSource& records,
                            DelimitedTextFile* tableFile)
{
    const char* method = "PDEWriter::WriteTable";
    currentColumn_ = nullptr;
    if (tableFile)
        tableFile->Abandon();
    if (updateFile_ && updateMode_) {
        updateFile_->Abandon();
        updateFile_.reset();
        updateFileName_.clear();
    }
    Log(8, QStringLiteral("Error writing line= %1").arg(count), method);
    QString sql;
    try {
        sql = records.QueryText();
    } catch (...) {
        // The error being reported matters more than the SQL text that could not be had.
    }
    const QString& fileName = CurrentHeader().fileName;
    const QString text = known ? QStringLiteral("Failed with error [%1] while writing file [%2] with query: %3")
                                     .arg(reason, fileName, sql)
                               : QStringLiteral("Failed with unknown error while writing file [%1] with query: %2")
                                     .arg(fileName, sql);
    log_.raiseTaskError(2, text, QString::fromLatin1(method));
    throw XException(text.toStdString()); // the compiler cannot see through the virtual call
}

// --- Main PDE file ------------------------------------------------------------------------------

void PDEWriter::FinishImport()
{
    Log(8, QStringLiteral("Begin Finish Import"), "PDEWriter::FinishImport");
    const QString mainFile = identity_.shortName + QStringLiteral(".PDE");
    DelimitedTextFile file;
    file.Open(commit_.StagedPath(mainFile));
    WriteBanner(file);
    WritePragmas(file);

    file.WriteLine(SlashLine);
    file.WriteLine("// Custom Fields ");
    file.WriteLine("//");
    file.WriteLine({});
    customFields_.WriteAll(file);
    file.WriteLine({});

    file.WriteLine(SlashLine);
    file.WriteLine("// Import Files and Headers");
    file.WriteLine("//");
    file.WriteLine({});
    for (const SISExpHeader& header : headers_) {
        if (header.fields.empty())
            continue;
        file.WriteText(QStringLiteral("// ") + header.title);
        file.WriteLine(header.HeaderLine());
        file.WriteLine(header.IncludeLine());
        WriteSectionEnd(file);
    }
    WriteTiming(file);
    file.Close();
    // The table files go in place first, the main file that names them after them.
    for (const std::unique_ptr<DelimitedTextFile>& table : tableFiles_) {
        if (table->IsOpen())
            XException::Raise(0, "PDEWriter::FinishImport: the table file %s was not finished.",
                              table->Path().toLocal8Bit().constData());
        commit_.Add(QFileInfo(table->Path()).fileName());
    }
    tableFiles_.clear();
    commit_.Add(mainFile);
}

DelimitedTextFile& PDEWriter::OpenTableFile(const QString& fileName)
{
    auto file = std::make_unique<DelimitedTextFile>('\t');
    file->Open(commit_.StagedPath(fileName));
    tableFiles_.push_back(std::move(file));
    return *tableFiles_.back();
}

void PDEWriter::WriteBanner(DelimitedTextFile& file) const
{
    XDateTime built;
    built.Parse("MMM DD YYYY HH:NN:SS", identity_.buildDate.toLatin1().toStdString());

    file.WriteLine(SlashLine);
    file.WriteText(QStringLiteral("// ") + identity_.title);
    file.WriteText(QStringLiteral("// ") + identity_.type);
    file.WriteText(QStringLiteral("// ") + identity_.version);
    file.WriteText(QStringLiteral("// ") + built.Date().Format("MMM DD, YYYY").ToLatin1QString());
    file.WriteLine("// ");
    file.WriteText(QStringLiteral("// Generated : ") +
                   XDateTime::Now().Format("MMM DD, YYYY HH:NN:SS").ToLatin1QString());
    file.WriteLine(SlashLine);
    file.WriteLine({});
    file.WriteLine(SlashLine);
    file.WriteLine("// This file holds confidential student information; keep it within the school. ");
    file.WriteLine(SlashLine);
    file.WriteLine({});
    file.WriteLine(SlashLine);
    file.WriteLine("// WARNING!");
    file.WriteText(QStringLiteral("// This file is generated automatically by the ") + identity_.title + QLatin1Char('(') +
                   identity_.type + QStringLiteral(") "));
    file.WriteLine("//  Do not edit this file directly. ");
    file.WriteLine(SlashLine);
    file.WriteLine({});
}

void PDEWriter::WritePragmas(DelimitedTextFile& file)
{
    const PragmaSettings& p = pragmas_;
    const auto pragma = [&file](const QString& line) {
        file.WriteText(line);
        file.WriteLine({});
    };
    const auto quoted = [](const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); };

    const QString creator = configuration_.sisName.isEmpty() ? identity_.alias : configuration_.sisName;
    pragma(QStringLiteral("#pragma creator ") + quoted(creator) + QLatin1Char(' ') + quoted(identity_.version));
    if (!p.exportSource.isEmpty())
        pragma(QStringLiteral("#pragma exportsource ") + quoted(p.exportSource));
    if (p.verify)
        pragma(QStringLiteral("#pragma verify"));
    exportDateTime_ = XDateTime::Now();
    pragma(QStringLiteral("#pragma exportdate ") +
           quoted(exportDateTime_.Date().Format(ToPattern(p.dateFormat)).ToLatin1QString()));
    if (!p.schoolName.isEmpty())
        pragma(QStringLiteral("#pragma schoolname ") + quoted(p.schoolName));
    if (!p.nameFormat.isEmpty())
        pragma(QStringLiteral("#pragma nameformat ") + quoted(p.nameFormat));
    pragma(QStringLiteral("#pragma dateformat ") + quoted(p.dateFormat));
    pragma(QStringLiteral("#pragma timeformat ") + quoted(p.timeFormat));
    pragma(QStringLiteral("#pragma datetimeformat ") + quoted(p.dateTimeFormat));
    if (p.gradesDontCreateSections)
        pragma(QStringLiteral("#pragma gradesdontcreatesections"));
    if (p.attendanceDoesntCreateDates)
        pragma(QStringLiteral("#pragma attendancedoesntcreatedates"));
    if (p.termsAreBins)
        pragma(QStringLiteral("#pragma termsarebins"));
    if (p.sectionKeyFromCourseKey)
        log_.raiseTaskError(2, QStringLiteral("CrsKeyInSecKey Pragma is deprecated. Do not use!"),
                            QStringLiteral("PDEWriter::WritePragmas"));
    const auto count = [&](const char* name, std::int32_t value) {
        if (value != 0)
            pragma(QStringLiteral("#pragma %1 \"%2\"").arg(QLatin1String(name)).arg(value));
    };
    count("maxexpectedtimeslots", p.maxExpectedTimeSlots);
    count("maxexpecteddays", p.maxExpectedDays);
    count("maxexpectedterms", p.maxExpectedTerms);
    count("maxexpectedperiods", p.maxExpectedPeriods);
    count("maxexpectedbins", p.maxExpectedBins);
    if (!p.quotes.isEmpty())
        pragma(QStringLiteral("#pragma quotes ") + p.quotes);
    if (p.ignoreStaffMultipleCalendars)
        pragma(QStringLiteral("#pragma ignorestaffmultical"));
    if (p.showInfo)
        pragma(QStringLiteral("#pragma showinfo"));
    if (p.minimumVersion != 0)
        pragma(QStringLiteral("#pragma minversion ") + quoted(PragmaSettings::VersionText(p.minimumVersion)));
}

void PDEWriter::WriteTiming(DelimitedTextFile& file)
{
    endTime_ = XDateTime::Now();
    const char* pattern = "hh:NN:SS";
    file.WriteLine("//  Timing ");
    file.WriteText(QStringLiteral("//  Start: ") + startTime_.Time().Format(pattern).ToLatin1QString());
    file.WriteText(QStringLiteral("//  End: ") + endTime_.Time().Format(pattern).ToLatin1QString());
    file.WriteText(QStringLiteral("//  Difference: ") +
                   endTime_.Time().Difference(startTime_.Time()).Format(pattern).ToLatin1QString());
    file.WriteLine({});
}

// --- Update file --------------------------------------------------------------------------------

void PDEWriter::StartUpdate(std::unique_ptr<DelimitedTextFile> file)
{
    if (!file)
        XException::Raise(0, "PDEWriter::StartUpdate: no file object given.");
    updateMode_ = true;
    // One moment names the file and stands in its update pragma, so both carry the same stamp. The
    // name is claimed by creating the staged file: a second already used by an update file of the
    // folder (or of the history this run set aside), or claimed by this run before, makes the update
    // wait for a second of its own.
    for (;;) {
        startTime_ = XDateTime::Now();
        const QString name = QStringLiteral("Update ") + startTime_.Format("YYYYMMDDHHNNSS").ToLatin1QString() +
                             QStringLiteral(".PDU");
        const QString staged = commit_.StagedPath(name);
        if (!commit_.NameTaken(name)) {
            try {
                file->OpenNew(staged);
                updateFileName_ = name;
                break;
            } catch (const XException&) {
                if (!QFileInfo::exists(staged))
                    throw;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const QString stamp = startTime_.Format("YYYYMMDDHHNNSS").ToLatin1QString();
    updateFile_ = std::move(file);
    WriteBanner(*updateFile_);
    updateFile_->WriteText(QStringLiteral("#pragma update \"") + stamp + QLatin1Char('"'));
    updateFile_->WriteLine({});
    WritePragmas(*updateFile_);
    updateFile_->WriteLine(SlashLine);
    updateFile_->WriteLine("// Import Files and Headers");
    updateFile_->WriteLine("//");
    updateFile_->WriteLine({});
}

void PDEWriter::FinishUpdate()
{
    if (!updateFile_)
        XException::Raise(0, "PDEWriter::FinishUpdate: no update file is open.");
    WriteTiming(*updateFile_);
    std::unique_ptr<DelimitedTextFile> file = std::move(updateFile_);
    file->Close();
    commit_.Add(updateFileName_, FileSetCommit::Placement::New);
    updateFileName_.clear();
}

// --- End of run ---------------------------------------------------------------------------------

void PDEWriter::ClearRunData()
{
    headers_.clear();
    currentHeader_.reset();
    ClearExportColumns();
}

void PDEWriter::CommitRun()
{
    const char* method = "PDEWriter::CommitRun";
    // The last safe point: a request that arrived during the export stops the run here, with
    // nothing of it in place.
    Termination::StopIfRequested();
    attendanceCache_.CommitLoads();
    const QStringList names = commit_.Names();
    for (const QString& warning : commit_.Commit([this] { attendanceCache_.CommitExport(); }))
        Log(4, warning, method);
    Log(8, QStringLiteral("Put in place: ") + names.join(QStringLiteral(", ")), method);
    if (Termination::Requested())
        Log(4, QStringLiteral("A stop request (%1) arrived while the files were put in place; the run completed first.")
                   .arg(QLatin1String(Termination::SignalName())),
            method);
}

void PDEWriter::AbandonRun() noexcept
{
    for (const std::unique_ptr<DelimitedTextFile>& table : tableFiles_)
        table->Abandon();
    tableFiles_.clear();
    if (updateFile_)
        updateFile_->Abandon();
    updateFile_.reset();
    updateFileName_.clear();
    // Closed before the update history comes back: a cache the run made gives way to the old one.
    attendanceCache_.CloseAttendanceDatabase();
    commit_.Discard();
}

void PDEWriter::EndWriter(XDate updateDate, XDateTime updateDateTime, const QString& overlapInDays)
{
    SaveSchoolConfig(updateDate, updateDateTime, overlapInDays);
    CommitRun();
    ClearRunData();
    Log(5, QStringLiteral("Export complete."), "PDEWriter::EndWriter");
}

// --- Update history -----------------------------------------------------------------------------

void PDEWriter::DeleteUpdateFiles(const QString& folder)
{
    // The cleanup opens the global folder's cache for the rest of the run: another run using that
    // cache must wait as it would for this export folder.
    const QFileInfo global(globalFolder_);
    if (!globalFolder_.isEmpty() && global.isDir() && global.absoluteFilePath() != QFileInfo(folder).absoluteFilePath() &&
        !globalFolderLock_.IsHeld()) {
        const auto wait = FolderLock::ConfiguredWait();
        if (!globalFolderLock_.Acquire(globalFolder_, identity_.shortName + QStringLiteral(".lock"), wait))
            log_.raiseTaskError(3,
                                QStringLiteral("Another run (%1) kept the global folder %2 locked for %3 s.")
                                    .arg(globalFolderLock_.Holder(), globalFolder_)
                                    .arg(wait.count()),
                                QStringLiteral("PDEWriter::DeleteUpdateFiles"));
    }
    UpdateFiles::DeleteUpdateFiles(folder, globalFolder_, attendanceCache_, commit_, log_);
}
