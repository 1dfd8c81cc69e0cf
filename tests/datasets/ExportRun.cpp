/*
 * Runs the program under test once into a temporary folder and parses what it leaves there. Start
 * builds the arguments and environment, runs the program, and keeps the exit code, output, status
 * text and main file. It then scans the main file for custom field lines and for include lines,
 * where the two lines above each include give that table's title and header. Table and TableFile
 * split a table file at CR LF and tab and pair its fields with that header. DefaultExport shares
 * one such run per process, and the sample namespace reads the fixture's SQLite database through a
 * small owning Connection.
 */
#include "ExportRun.h"

#include "tests/support/ProgramRun.h"
#include "tests/support/SampleDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace {

std::string readAll(const QString& path)
{
    const QByteArray bytes = program::ReadFile(path);
    // Builds the string with an explicit size, so zero bytes inside the file are kept.
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

// Returns the pieces between separators: n separators give n+1 pieces. Adjacent separators and a
// trailing separator give empty pieces, so "a\t\tb" yields "a", "", "b" and "x\t" yields two
// fields.
std::vector<std::string> split(const std::string& text, const std::string& separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start)) {
        parts.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    parts.push_back(text.substr(start));
    return parts;
}

// Lines of a file written with CR LF, without the empty piece after the last line end.
std::vector<std::string> lines(const std::string& text)
{
    // Without this, split would turn an empty file into one empty line.
    if (text.empty())
        return {};
    std::vector<std::string> result = split(text, "\r\n");
    // "a\r\nb\r\n" splits into "a", "b", "" and loses only the final empty piece. "a\r\n\r\n"
    // keeps one blank line, and a file without a final CR LF keeps its last line.
    if (result.back().empty())
        result.pop_back();
    return result;
}

bool startsWith(const std::string& text, const char* prefix)
{
    // A match is accepted only if it starts at position 0.
    return text.rfind(prefix, 0) == 0;
}

} // namespace

std::vector<Row> TableFile::Rows() const
{
    std::vector<Row> rows;
    for (const std::vector<std::string>& fields : lines) {
        Row row;
        for (std::size_t i = 0; i < fields.size(); ++i)
            row[fields.size() == header.size() ? header[i] : "#" + std::to_string(i)] = fields[i];
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<Row> TableFile::RowsWhere(const std::string& column, const std::string& value) const
{
    std::vector<Row> matching;
    // operator[] inserts an empty value when the row lacks the column, so a search for "" also
    // matches numbered rows. Moving rows out is fine because the temporary from Rows() lives until
    // the loop ends.
    for (Row& row : Rows())
        if (row[column] == value)
            matching.push_back(std::move(row));
    return matching;
}

std::unique_ptr<ExportRun> ExportRun::Start(const QStringList& extraOptions, const QString& odbcIni,
                                            const std::map<QString, QString>& environment)
{
    auto run = std::make_unique<ExportRun>();
    if (!run->dir_.isValid())
        throw std::runtime_error("no temporary folder");
    const QString root = run->dir_.path();

    // Entries from the caller's environment are inserted afterwards, so they replace the host
    // defaults of the same name.
    QProcessEnvironment env = program::HostEnvironment(root + "/home", odbcIni);
    for (const auto& [name, value] : environment)
        env.insert(name, value);
    // "x" over the host's password alphabet; the sample database ignores the password.
    QStringList arguments{"run", "--all", "--path=" + run->Folder(), "--logpath=" + root + "/logs",
                          "--dsn=ArdentisSample", "--user=reader", "--pwdencode=78", "--school=12"};
    const program::Result result = program::Run(arguments + extraOptions, root, env);
    run->exitCode = result.exitCode;
    run->out.assign(result.rawOut.constData(), std::size_t(result.rawOut.size()));
    run->err.assign(result.rawErr.constData(), std::size_t(result.rawErr.size()));
    // Read whatever the exit code is, so a failed run can still be inspected.
    run->status = readAll(run->Folder() + "/Data ExtractorStatus.tmp");

    const std::string main = readAll(run->Folder() + "/Ardentis.PDE");
    // Existence is recorded separately from the text read above it.
    run->hasMainFile = QFile::exists(run->Folder() + "/Ardentis.PDE");
    const std::vector<std::string> mainLines = lines(main);
    for (std::size_t i = 0; i < mainLines.size(); ++i) {
        const std::string& line = mainLines[i];
        if (startsWith(line, "#custom"))
            run->customFields.push_back(line);
        // The prefix #include and quote is 10 characters, and size - 11 also drops the closing
        // quote. For the 20-character line including Staff.pef, substr(10, 9) gives Staff.pef. i
        // >= 2 ensures the title line two above and the header line one above exist. The title
        // loses its first three characters. A file included twice keeps its later section but
        // appears twice in includeOrder.
        if (startsWith(line, "#include \"") && i >= 2) {
            const std::string file = line.substr(10, line.size() - 11);
            run->sections[file] = Section{mainLines[i - 2].substr(3), split(mainLines[i - 1], "\t")};
            run->includeOrder.push_back(file);
        }
    }
    return run;
}

bool ExportRun::FileExists(const std::string& name) const
{
    return QFile::exists(Folder() + "/" + QString::fromStdString(name));
}

std::vector<std::string> ExportRun::FileNames() const
{
    std::vector<std::string> names;
    for (const QString& name : program::FilesUnder(Folder()))
        names.push_back(name.toStdString());
    return names;
}

std::string ExportRun::FileBytes(const std::string& name) const
{
    return readAll(Folder() + "/" + QString::fromStdString(name));
}

TableFile ExportRun::Table(const std::string& name) const
{
    TableFile table;
    // A file with no include line gets an empty header, so Rows() numbers all its fields.
    const auto section = sections.find(name);
    if (section != sections.end())
        table.header = section->second.header;
    for (const std::string& line : lines(FileBytes(name)))
        table.lines.push_back(split(line, "\t"));
    return table;
}

const ExportRun& DefaultExport()
{
    // The function-local static starts the export only on the first call. A failure is reported in
    // that first test but the run is still kept, so later callers see exitCode themselves.
    static const std::unique_ptr<ExportRun> run = [] {
        auto started = ExportRun::Start();
        if (started->exitCode != 0)
            ADD_FAILURE() << "the shared export failed: " << started->Tail();
        return started;
    }();
    return *run;
}

namespace sample {

namespace {

class Connection
{
public:
    Connection(const std::string& path, int flags)
    {
        // A failed open can still allocate a handle; its message is read before it is closed. A
        // null handle means SQLite could not allocate one.
        if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw std::runtime_error("cannot open " + path + ": " + message);
        }
    }
    ~Connection() { sqlite3_close(db_); }
    // Copying is deleted so the handle is closed exactly once.
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void Execute(const std::string& sql)
    {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            const std::string text = message ? message : "unknown error";
            sqlite3_free(message);
            throw std::runtime_error(text + " in: " + sql);
        }
    }

    // Returns the first column of the first row, binding the parameter to placeholder 1 only when
    // the statement has placeholders. No row, NULL and empty text all throw, so an empty value can
    // never be returned.
    std::string Value(const std::string& sql, const std::string& parameter = {})
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in: " + sql);
        if (sqlite3_bind_parameter_count(statement) > 0)
            sqlite3_bind_text(statement, 1, parameter.c_str(), int(parameter.size()), SQLITE_TRANSIENT);
        std::string value;
        if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0))
            value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        // The statement is finalized before any throw below, so none is left open.
        sqlite3_finalize(statement);
        if (value.empty())
            throw std::runtime_error("no value from: " + sql);
        return value;
    }

private:
    sqlite3* db_ = nullptr;
};

} // namespace

std::string ExportDate(const std::string& edgeCaseName)
{
    Connection db(Database().toStdString(), SQLITE_OPEN_READONLY);
    const std::string iso = db.Value("SELECT CaseDate FROM SampleEdgeCase WHERE Name = ?", edgeCaseName);
    // A value in YYYY-MM-DD form becomes MM/DD/YYYY, taking month at offset 5, day at 8 and year
    // at 0.
    return iso.substr(5, 2) + "/" + iso.substr(8, 2) + "/" + iso.substr(0, 4);
}

std::string Text(const std::string& sql)
{
    Connection db(Database().toStdString(), SQLITE_OPEN_READONLY);
    return db.Value(sql);
}

QString AlteredCopy(const QString& folder, const std::vector<std::string>& statements)
{
    const QString database = folder + "/sample.db";
    if (!CopyDatabase(database))
        throw std::runtime_error("cannot copy the sample database into " + folder.toStdString());
    // Statements run in order through the free Execute, whose non-empty result is an error text.
    // The first failure stops the copy before any odbc.ini is written.
    for (const std::string& sql : statements)
        if (const std::string error = Execute(database, sql); !error.empty())
            throw std::runtime_error(error);
    const QByteArray ini = OdbcIniFor(database);
    const QString iniPath = folder + "/odbc.ini";
    QFile file(iniPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(ini) < 0)
        throw std::runtime_error("cannot write " + iniPath.toStdString());
    return iniPath;
}

} // namespace sample
