/*
 * Checks the README's odbc.ini examples against unixODBC itself. The fixture gathers every ```ini
 * odbc.ini block in SetUp and skips when odbcinst is absent; isolated builds an environment in
 * which odbcinst sees only a scratch odbc.ini and empty system files. The test parses each block
 * strictly and writes all blocks into one scratch odbc.ini. odbcinst must then list exactly the
 * parsed data-source names and read back each section's lines in order. The test also requires
 * Driver, Server and Database, forbids stored passwords, and wants both a FreeTDS and an 'ODBC
 * Driver <n> for SQL Server' example.
 */
#include "Process.h"
#include "ReadmeBlocks.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <utility>

using packaging::Finished;
using packaging::haveTool;
using packaging::run;

namespace {

// One data-source section of an odbc.ini example: its name and its key/value lines in order.
struct Section {
    QString name;
    // Keeps the key/value lines in file order, repeated keys included, so the read-back comparison
    // below can be done line by line.
    QList<std::pair<QString, QString>> entries;

    // Returns the first entry whose key matches case-insensitively. An absent key and a key with
    // an empty value both give an empty string.
    QString value(const QString& key) const
    {
        for (const auto& [k, v] : entries)
            if (k.compare(key, Qt::CaseInsensitive) == 0)
                return v;
        return {};
    }
};

// A strict reading: unixODBC skips lines it does not understand, so a typo would vanish silently.
QList<Section> parseStrictly(const QString& text, QStringList& problems)
{
    QList<Section> sections;
    const QRegularExpression header(QStringLiteral("^\\[([^\\]\\[]+)\\]$"));
    // A key starts with a letter and holds letters, digits or underscores. Spaces around '=' are
    // allowed, and the value may be empty.
    const QRegularExpression entry(QStringLiteral("^([A-Za-z][A-Za-z0-9_]*)\\s*=\\s*(.*)$"));
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
            continue;
        if (const auto m = header.match(line); m.hasMatch()) {
            sections.append({m.captured(1), {}});
        } else if (const auto m = entry.match(line); m.hasMatch() && !sections.isEmpty()) {
            sections.last().entries.append({m.captured(1), m.captured(2).trimmed()});
        } else {
            // Anything else is reported, such as 'Server: sql01' with no '=' or a header with a
            // stray bracket inside.
            problems << line;
        }
    }
    return sections;
}

class ReadmeDataSources : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!haveTool(QStringLiteral("odbcinst")))
            GTEST_SKIP() << "needs odbcinst (unixODBC)";
        for (const packaging::FencedBlock& block :
             packaging::namedBlocks(packaging::readme(), QStringLiteral("ini"), QStringLiteral("odbc\\.ini")))
            blocks_ << block.text;
        // An ASSERT in SetUp ends the test before its body runs.
        ASSERT_FALSE(blocks_.isEmpty()) << "README.md has no ```ini odbc.ini example";
    }

    // unixODBC reads only the scratch files: no system odbc.ini, no user ~/.odbc.ini.
    QProcessEnvironment isolated(const QString& odbcIni) const
    {
        // The system odbc.ini and odbcinst.ini exist but are empty, so ODBCSYSINI contributes no
        // data source or driver of its own.
        QDir(scratch_.path()).mkpath(QStringLiteral("system"));
        for (const char* name : {"system/odbc.ini", "system/odbcinst.ini"}) {
            QFile empty(scratch_.filePath(QLatin1String(name)));
            empty.open(QIODevice::WriteOnly);
        }
        // The environment starts empty rather than from the system one, so no inherited ODBC
        // variable reaches odbcinst. PATH is copied so the tool can still be found.
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
        environment.insert(QStringLiteral("HOME"), scratch_.path());
        environment.insert(QStringLiteral("ODBCSYSINI"), scratch_.filePath(QStringLiteral("system")));
        environment.insert(QStringLiteral("ODBCINI"), odbcIni);
        return environment;
    }

    QTemporaryDir scratch_;
    QStringList blocks_;
};

TEST_F(ReadmeDataSources, SqlServerExamplesReadBackWholeThroughOdbcinst)
{
    QList<Section> sections;
    QString combined;
    for (const QString& block : blocks_) {
        QStringList problems;
        sections += parseStrictly(block, problems);
        EXPECT_TRUE(problems.isEmpty()) << "lines odbc.ini cannot hold: " << problems.join(QLatin1String(" | ")).toStdString();
        // The newline keeps the next block's header from running into the last line of this one.
        combined += block + QLatin1Char('\n');
    }
    const QString ini = scratch_.filePath(QStringLiteral("odbc.ini"));
    {
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(combined.toUtf8());
    }
    const QProcessEnvironment environment = isolated(ini);

    QStringList names;
    for (const Section& section : sections)
        names << QLatin1Char('[') + section.name + QLatin1Char(']');
    // odbcinst -q -s prints one '[name]' line per data source. Comparing in order with the parsed
    // list catches a name used by two examples, which odbcinst lists only once, and any section
    // odbcinst did not see.
    const Finished listed = run(QStringLiteral("odbcinst"), {QStringLiteral("-q"), QStringLiteral("-s")}, environment);
    ASSERT_EQ(listed.exitCode, 0) << listed.describe().toStdString();
    EXPECT_EQ(QString::fromUtf8(listed.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts), names)
        << "each example needs its own data-source name";

    for (const Section& section : sections) {
        SCOPED_TRACE(section.name.toStdString());
        for (const char* key : {"Driver", "Server", "Database"})
            EXPECT_FALSE(section.value(QLatin1String(key)).isEmpty()) << "no " << key;
        // The login's password travels only on the command line; an example never stores one.
        for (const char* key : {"PWD", "Password"})
            EXPECT_TRUE(section.value(QLatin1String(key)).isEmpty()) << "example stores a " << key;

        // -n limits the query to one data source. The expected lines join key and trimmed value
        // with a bare '=', so a parsed 'Server = sql01' must come back as 'Server=sql01'.
        const Finished shown = run(QStringLiteral("odbcinst"),
                                   {QStringLiteral("-q"), QStringLiteral("-s"), QStringLiteral("-n"), section.name},
                                   environment);
        ASSERT_EQ(shown.exitCode, 0) << shown.describe().toStdString();
        QStringList expected{QLatin1Char('[') + section.name + QLatin1Char(']')};
        for (const auto& [key, value] : section.entries)
            expected << key + QLatin1Char('=') + value;
        EXPECT_EQ(QString::fromUtf8(shown.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected);
    }

    // Both drivers the README explains have an example.
    QStringList drivers;
    for (const Section& section : sections)
        drivers << section.value(QStringLiteral("Driver"));
    EXPECT_TRUE(drivers.contains(QStringLiteral("FreeTDS"))) << drivers.join(QLatin1String(", ")).toStdString();
    // Any version number matches, for example 'ODBC Driver 18 for SQL Server'.
    EXPECT_FALSE(drivers.filter(QRegularExpression(QStringLiteral("^ODBC Driver \\d+ for SQL Server$"))).isEmpty())
        << drivers.join(QLatin1String(", ")).toStdString();
}

} // namespace
