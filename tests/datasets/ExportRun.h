#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <string>
#include <vector>

// One run of the program's full export against the sample school, as the host starts it, with what it
// left in its export folder: the main PDE file's sections and custom fields, and the table files.
using Row = std::map<std::string, std::string>;

struct TableFile
{
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> lines; // the fields of every line
    // The lines as header name -> field; a line whose field count differs from the header's is kept
    // with its fields numbered, so that a comparison shows it.
    std::vector<Row> Rows() const;
    std::vector<Row> RowsWhere(const std::string& column, const std::string& value) const;
};

struct Section
{
    std::string title;
    std::vector<std::string> header;
};

class ExportRun
{
public:
    // Runs `run --all` into a fresh folder with the DSN "ArdentisSample" of the odbc.ini given (the
    // environment's ODBCINI when empty), school 12, and the extra options. The program runs under
    // LC_ALL=C.UTF-8 unless the environment given says otherwise.
    static std::unique_ptr<ExportRun> Start(const QStringList& extraOptions = {}, const QString& odbcIni = {},
                                            const std::map<QString, QString>& environment = {});

    int exitCode = -1;
    std::string out;
    std::string err;
    std::string status;                   // the status file's text
    bool hasMainFile = false;
    std::vector<std::string> customFields; // the main file's "#custom..." lines
    std::map<std::string, Section> sections; // by table file name, from the main file's include lines
    std::vector<std::string> includeOrder;   // the table file names in the main file's order

    // The end of the program's output, for failure messages.
    std::string Tail() const { return (out + err).substr((out + err).size() > 3000 ? (out + err).size() - 3000 : 0); }

    QString Folder() const { return dir_.path() + "/out"; }
    // The paths of every file in the export folder and below it, relative to it, sorted.
    std::vector<std::string> FileNames() const;
    bool FileExists(const std::string& name) const;
    // The table file, split at CR LF and TAB, with the header the main file gives it.
    TableFile Table(const std::string& name) const;
    std::string FileBytes(const std::string& name) const;

private:
    QTemporaryDir dir_;
};

// The export every test of a process shares: no filter options, the fixture's database.
const ExportRun& DefaultExport();

// The sample database of the CTest fixture.
namespace sample {
// The ISO date of a SampleEdgeCase row, written as the export writes dates (mm/dd/yyyy).
std::string ExportDate(const std::string& edgeCaseName);
// The first column of the first row of a query of the fixture's database.
std::string Text(const std::string& sql);
// Copies the fixture's database into `folder`, applies the SQL statements to the copy, and writes an
// odbc.ini beside it with the same DSN name; returns that odbc.ini's path.
QString AlteredCopy(const QString& folder, const std::vector<std::string>& statements);
} // namespace sample
