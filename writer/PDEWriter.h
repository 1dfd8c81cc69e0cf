#pragma once

#include "foundation/FileSetCommit.h"
#include "foundation/FolderLock.h"
#include "foundation/XDate.h"
#include "foundation/XDateTime.h"
#include "writer/AttendanceCache.h"
#include "writer/DelimitedTextFile.h"
#include "writer/ExportColumn.h"
#include "writer/PragmaSettings.h"
#include "writer/RowFilter.h"
#include "writer/SISExpCustomFieldList.h"
#include "writer/SISExpHeader.h"
#include "writer/WriterSettings.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class RecordSource;
class TaskLog;

// Turns the export engine's datasets into the files the destination application imports, in the
// import folder:
//  - a full export: one table file per dataset (data lines only) and the main PDE file
//    (<shortName>.PDE: banner, pragmas, custom fields, one header and include line per dataset);
//  - an update export: one "Update <YYYYMMDDHHNNSS>.PDU" file holding every dataset inline.
// All files are 8-bit text with CR LF line ends and TAB between fields; data bytes go out as the
// value functions produce them, the program's own texts as Latin-1.
//
// Owned by the engine, which drives a run like this:
//   SetImportFolder, SetIdentity, Configuration() and Pragmas() filled in;
//   if (StartWriter()) the run's update date becomes null;       // configuration changed
//   full export:  StartImport(); per dataset: BeginTable, AddExportColumn + AddHeaderField per
//                 column, WriteTable, EndTable; then FinishImport();
//   update export: StartUpdate(file); attendance datasets through WriteTable; FinishUpdate();
//   end of run:   SaveSchoolConfig(...), CommitRun(), ClearRunData()  (or EndWriter(...));
//   a run that fails: AbandonRun().
// Every file of a run (table files, main file, update file, state) is written under its own name in
// the staging folder and put in place by CommitRun, all together: a run that fails or is killed
// before leaves the previous export, update files and state as they were. The caller holds the
// export folder's lock for the whole run.
// Log lines go through the TaskLog; failures are raised as XException.
class PDEWriter
{
public:
    explicit PDEWriter(TaskLog& log);
    virtual ~PDEWriter();
    PDEWriter(const PDEWriter&) = delete;
    PDEWriter& operator=(const PDEWriter&) = delete;

    // --- Settings, set before StartWriter -------------------------------------------------------

    // The export folder; every file of the writer goes into it.
    void SetImportFolder(const QString& folder);
    const QString& ImportFolder() const noexcept { return importFolder_; }
    void SetIdentity(const WriterIdentity& identity) { identity_ = identity; }
    const WriterIdentity& Identity() const noexcept { return identity_; }
    // The settings compared with, and saved into, the school configuration state.
    RunConfiguration& Configuration() noexcept { return configuration_; }
    // Pragma values; the date and time formats are also those of every exported date and time.
    PragmaSettings& Pragmas() noexcept { return pragmas_; }
    const PragmaSettings& Pragmas() const noexcept { return pragmas_; }

    // --- Run --------------------------------------------------------------------------------------

    // Start of every extraction run: reads the global folder from the school configuration state
    // and compares the stored configuration with the current one. On a change, drops the update
    // history (DeleteUpdateFiles) and returns true: the caller then sets the run's update date to
    // null, so the attendance export covers the whole school year.
    bool StartWriter();
    // True when the school configuration state does not hold exactly the 14 entries of a saved run,
    // or when one of the compared settings differs from the current one (letter case ignored).
    // Every difference is logged as "<Key> Changed. Old=<stored> new=<current>".
    bool ConfigurationChanged();

    // Before the first dataset of a full export: leaves update mode, takes the start time, empties
    // the header list.
    void StartImport();

    // Begins a dataset: announces "Reading <title>..." as a progress step, appends a new header and
    // makes it current, empties the export column list. A lookup table passes an empty file name.
    void BeginTable(const QString& title, const QString& fileName, bool safeInclude = false);
    // Appends a column to the current dataset, in file order. `field`/`fieldName`: the query field
    // the column reads, or nullptr/empty; `value`: how the cell is made, or none — then `command`
    // decides (1 writes `text`, 2 ends the line, anything else writes nothing).
    void AddExportColumn(const DataAccessField* field, const QString& fieldName, const QByteArray& text,
                         ValueFunction value, int command);
    // Appends a name to the current header's line when given; registers the custom field when a
    // spec is given (the first declaration of a name wins).
    void AddHeaderField(const std::optional<QString>& fieldName,
                        const std::optional<CustomFieldSpec>& customField = std::nullopt);
    // Writes the current dataset: opens the query through `records`, writes one line per row that
    // `filter` keeps (all rows when none) into a new table file (import folder + the header's file
    // name) or, in update mode, into the update file as a section ("// title", header line, data,
    // "*", empty line). A non-empty preamble is written as the first line. Returns the number of
    // rows written.
    // On any failure the new table file is dropped (the previous one stays), "Error writing line= <n>" is logged
    // and XException "Failed with error [<reason>] while writing file [<file>] with query: <SQL>"
    // (or "Failed with unknown error while writing ...") is logged at level 2 and raised.
    int WriteTable(RecordSource& records, RowFilter filter = {}, const QByteArray& preamble = {});
    // Ends the current dataset: logs "Finished <title> table/query.", empties the column list.
    void EndTable();
    // After the last dataset of a full export: writes the main PDE file. It goes in place with the
    // run's table files at CommitRun.
    void FinishImport();
    // A table file of the full export (import folder + fileName), for the datasets that write their
    // lines themselves. It is written in the staging folder and put in place by CommitRun with the
    // rest of the run; the caller ends its writing with Close (or Abandon after a failure). The
    // writer keeps it until the end of the full export.
    DelimitedTextFile& OpenTableFile(const QString& fileName);

    // Begins an update export: claims the name "Update <YYYYMMDDHHNNSS>.PDU" (a second no earlier
    // update file of the import folder has) by creating its staged file, opens it through the given
    // file object, which the writer keeps until FinishUpdate, and writes its head.
    void StartUpdate(std::unique_ptr<DelimitedTextFile> file);
    // Writes the timing block into the update file and closes it; it goes in place at CommitRun,
    // never over another file.
    void FinishUpdate();

    // Where the stored update moment comes from: this run's export from the attendance cache, or
    // the state read at the start of the run (a run that exported no attendance keeps it).
    enum class UpdateMoment { ThisExport, AsRead };
    // End of run, first step: writes the school configuration state with the current settings, to
    // go in place at CommitRun. For this run's export the update date is stored one day earlier (so
    // the next update overlaps this one); when it is null or day 0 the date part of updateDateTime
    // is used. A moment kept as read is stored unchanged.
    void SaveSchoolConfig(XDate updateDate, XDateTime updateDateTime, const QString& overlapInDays,
                          UpdateMoment moment = UpdateMoment::ThisExport);
    // End of run, second step: puts every file of the run in place together and then counts the
    // attendance rows of the update file as exported. Raises without changing anything in the
    // import folder when a termination request has arrived or a file cannot be put in place.
    void CommitRun();
    // A run that fails: drops the files it staged and the attendance rows it marked, closes the
    // attendance cache and puts back an update history it set aside; never raises.
    void AbandonRun() noexcept;
    // End of run, last step: empties the header list.
    void ClearRunData();
    // The writer's own end of run: SaveSchoolConfig, CommitRun, ClearRunData, "Export complete." at
    // level 5. The engine's end of run does these steps itself among its own.
    void EndWriter(XDate updateDate, XDateTime updateDateTime, const QString& overlapInDays);

    // --- State the engine and the attendance cache read -------------------------------------------

    bool UpdateMode() const noexcept { return updateMode_; }
    // The open update file between StartUpdate and FinishUpdate, else nullptr.
    DelimitedTextFile* UpdateFile() noexcept { return updateFile_.get(); }
    // The name of that file ("Update <YYYYMMDDHHNNSS>.PDU"); empty outside.
    const QString& UpdateFileName() const noexcept { return updateFileName_; }
    // The update file's section head for the current header: "// <title>" and the header line.
    void WriteSectionHead(DelimitedTextFile& file) const;
    // The end of a section: "*" and an empty line.
    static void WriteSectionEnd(DelimitedTextFile& file);

    const std::vector<SISExpHeader>& Headers() const noexcept { return headers_; }
    // The header of the dataset being defined or written; raises when no table was begun.
    SISExpHeader& CurrentHeader();
    const std::vector<ExportColumn>& Columns() const noexcept { return columns_; }
    void ClearExportColumns();
    // The column being written, for value functions that need more than their argument.
    const ExportColumn* CurrentColumn() const noexcept { return currentColumn_; }
    const SISExpCustomFieldList& CustomFields() const noexcept { return customFields_; }
    // Read from the school configuration state by StartWriter.
    const QString& GlobalFolder() const noexcept { return globalFolder_; }
    const XDateTime& StartTime() const noexcept { return startTime_; }
    const XDateTime& EndTime() const noexcept { return endTime_; }
    // The moment the last pragma block was written ("exportdate").
    const XDateTime& ExportDateTime() const noexcept { return exportDateTime_; }
    // The attendance change cache of the run (opened by the attendance datasets, and by the cleanup
    // after a configuration change).
    AttendanceCache& Attendance() noexcept { return attendanceCache_; }

    // The import folder followed by the name.
    QString FilePath(const QString& name) const;

protected:
    // Removes the update history of the import folder after a configuration change: update files,
    // the school configuration state, the attendance cache. They are set aside with the run's files
    // and deleted when CommitRun puts those in place; AbandonRun puts them back. Called by
    // StartWriter only. Virtual so that a test can watch when it is asked for.
    virtual void DeleteUpdateFiles(const QString& folder);

private:
    void Log(int level, const QString& text, const char* method) const;
    void WriteBanner(DelimitedTextFile& file) const;
    void WritePragmas(DelimitedTextFile& file);
    void WriteTiming(DelimitedTextFile& file);
    void WriteRow(DelimitedTextFile& out);
    void WriteFirstRow(DelimitedTextFile& out);
    [[noreturn]] void FailWriting(const QString& reason, bool known, int count, RecordSource& records,
                                  DelimitedTextFile* tableFile);

    TaskLog& log_;
    QString importFolder_;
    WriterIdentity identity_;
    RunConfiguration configuration_;
    PragmaSettings pragmas_;
    QString globalFolder_;

    FileSetCommit commit_;
    FolderLock globalFolderLock_; // held once the global folder's cache is in use

    bool updateMode_ = false;
    std::unique_ptr<DelimitedTextFile> updateFile_;
    QString updateFileName_;
    std::vector<std::unique_ptr<DelimitedTextFile>> tableFiles_; // of the full export being written
    XDateTime startTime_;
    XDateTime endTime_;
    XDateTime exportDateTime_;

    SISExpCustomFieldList customFields_;
    std::vector<SISExpHeader> headers_; // registration order
    std::optional<std::size_t> currentHeader_;
    std::vector<ExportColumn> columns_; // file order
    const ExportColumn* currentColumn_ = nullptr;
    AttendanceCache attendanceCache_;
};
