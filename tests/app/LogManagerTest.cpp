/*
 * Tests LogManager, which writes entries to a console device as tab-separated protocol lines and
 * to a dated file, with a style or outputs value choosing the destinations. The fixture gives each
 * test a temporary folder and a QBuffer as console. setUpFile opens the file and then empties the
 * buffer, so a test sees only its own console lines. Debug-level file lines are held back until
 * flush, a line of level 7 or lower, or destruction, which is why fileBytes flushes before
 * reading.
 */
#include "app/LogManager.h"

#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString today()
{
    // This is the date form that the file name must carry, as the expected names below show.
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so the checks fail on content instead of
    // stopping.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void touch(const QString& path)
{
    QFile file(path);
    // Opening for writing is enough to create an empty file.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

// A log manager writing its console lines into a buffer and its file into a temporary folder.
class LogManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // ReadWrite lets the test read back through data() whatever the manager wrote.
        console.open(QIODevice::ReadWrite);
        manager.setConsoleDevice(&console);
    }

    QString consoleText() const { return QString::fromUtf8(console.data()); }
    // What the file holds once the collected lines are written out.
    QByteArray fileBytes()
    {
        manager.flush();
        return readAll(manager.filePath());
    }

    void setUpFile()
    {
        manager.setFolder(dir.path());
        ASSERT_TRUE(manager.fileExists());
        // Clearing alone would leave the position at the old end, so seek(0) makes the next write
        // start at offset 0.
        console.buffer().clear();
        console.seek(0);
    }

    QTemporaryDir dir;
    QBuffer console;
    // The second name is the file's base name: the file becomes base name, "-", the date and
    // ".log".
    LogManager manager{QStringLiteral("Ardentis"), QStringLiteral("Ardentis--0123")};
};

TEST_F(LogManagerTest, StylesSetOutputs)
{
    struct Case {
        const char* style;
        int outputs;
        const char* remembered;
    };
    // "off" gives 0, "consoleoff" -2 and "fileoff" -3. Every other style gives -1, and only
    // "extract" is kept as the style. "Off" shows that the comparison is case-sensitive.
    const Case cases[] = {{"off", 0, ""},         {"consoleoff", -2, ""}, {"fileoff", -3, ""},
                          {"extract", -1, "extract"}, {"", -1, ""},        {"Off", -1, ""}};
    for (const Case& c : cases) {
        manager.setStyle(QString::fromLatin1(c.style));
        EXPECT_EQ(manager.outputs(), c.outputs) << c.style;
        EXPECT_EQ(manager.style(), QString::fromLatin1(c.remembered)) << c.style;
    }
}

TEST_F(LogManagerTest, OutputsRouteEntries)
{
    setUpFile();
    struct Case {
        int outputs;
        bool console;
        bool file;
    };
    // -1 reaches both outputs, -2 only the file, -3 only the console and 0 neither.
    const Case cases[] = {{-1, true, true}, {-2, false, true}, {-3, true, false}, {0, false, false}};
    for (const Case& c : cases) {
        // The message carries the outputs value, so no case can pass on a line left by an earlier
        // case.
        const QString message = QStringLiteral("entry for outputs %1").arg(c.outputs);
        manager.setOutputs(c.outputs);
        manager.log(7, message, QStringLiteral("Test::route"));
        EXPECT_EQ(consoleText().contains(message), c.console) << c.outputs;
        EXPECT_EQ(QString::fromUtf8(fileBytes()).contains(message), c.file) << c.outputs;
    }
}

TEST_F(LogManagerTest, ConsoleLineFormatAndLevels)
{
    manager.log(7, QStringLiteral("shown"), QStringLiteral("A::b"));
    manager.log(3, QStringLiteral("an error"), QString());
    manager.log(8, QStringLiteral("debug only in file"), QStringLiteral("A::b"));
    manager.log(-1, QStringLiteral("level none"), QStringLiteral("A::b"));

    const QStringList lines = consoleText().split(QLatin1Char('\n'));
    // Levels 8 and -1 never reach the console: two lines and the empty piece after the final
    // newline make 3.
    ASSERT_EQ(lines.size(), 3) << consoleText().toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^log\tInformational\t\\d\\d:\\d\\d:\\d\\d\tA::b\tshown$"))
                    .match(lines[0])
                    .hasMatch())
        << lines[0].toStdString();
    // An empty method leaves an empty field between two tabs, and the level name is padded to 13
    // characters.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^log\tError        \t\\d\\d:\\d\\d:\\d\\d\t\tan error$"))
                    .match(lines[1])
                    .hasMatch())
        << lines[1].toStdString();
    EXPECT_EQ(lines[2], QString());
}

TEST_F(LogManagerTest, ConsoleEntryStaysOneProtocolLine)
{
    manager.log(3, QStringLiteral("[Driver] connect failed\r\nsecond line\nthird"), QStringLiteral("A::b"));

    const QStringList lines = consoleText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << consoleText().toStdString();
    // "\r\n" and "\n" each become one space, so "\r\n" turns into two spaces and the entry stays
    // on one console line.
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("\t[Driver] connect failed  second line third"))) << lines[0].toStdString();
}

TEST_F(LogManagerTest, LevelNamesArePadded)
{
    EXPECT_EQ(LogManager::levelName(8), QStringLiteral("Debug        "));
    // Level 6 and an unknown level such as 42 both give 13 spaces.
    EXPECT_EQ(LogManager::levelName(6), QString(13, QLatin1Char(' ')));
    EXPECT_EQ(LogManager::levelName(-1), QStringLiteral("None         "));
    EXPECT_EQ(LogManager::levelName(9), QStringLiteral("Proprietary  "));
    EXPECT_EQ(LogManager::levelName(42), QString(13, QLatin1Char(' ')));
}

TEST_F(LogManagerTest, SetupCreatesDatedFileAndReportsIt)
{
    // The nested folder does not exist yet; setting it creates the folder and the dated file.
    const QString folder = dir.filePath(QStringLiteral("logs/deeper"));
    manager.setFolder(folder);
    const QString expected = QDir(folder).filePath(QStringLiteral("Ardentis--0123-") + today() + QStringLiteral(".log"));
    EXPECT_EQ(manager.filePath(), expected);
    EXPECT_TRUE(QFile::exists(expected));
    EXPECT_TRUE(consoleText().contains(QStringLiteral("\tLogManager::setupLogFile\tLog file ") + expected +
                                       QStringLiteral(" setup.\n")));
}

TEST_F(LogManagerTest, SetupWithoutFolderOrNameFails)
{
    // No folder has been set yet, so setup fails and no file exists.
    EXPECT_FALSE(manager.setupLogFile());
    EXPECT_FALSE(manager.fileExists());

    LogManager unnamed{QStringLiteral("Ardentis")};
    unnamed.setConsoleDevice(&console);
    // An empty base name is accepted but leaves the manager without a name, so setting a folder
    // opens no file.
    EXPECT_TRUE(unnamed.setFileName(QString())) << "an empty base name changes nothing";
    unnamed.setFolder(dir.path());
    EXPECT_FALSE(unnamed.fileExists());
}

TEST_F(LogManagerTest, UnopenableFileIsReportedAndConsoleKeepsWorking)
{
    // A folder path running through a plain file can be neither created nor written.
    touch(dir.filePath(QStringLiteral("plain")));
    // "plain" is a file, so the path below it can be neither created nor opened.
    manager.setFolder(dir.filePath(QStringLiteral("plain/logs")));
    EXPECT_FALSE(manager.fileExists());
    EXPECT_TRUE(consoleText().contains(QStringLiteral("log\tError        \t")));
    EXPECT_TRUE(consoleText().contains(QStringLiteral(" cannot be opened.")));

    manager.log(7, QStringLiteral("still here"), QString());
    EXPECT_TRUE(consoleText().contains(QStringLiteral("still here")));
}

TEST_F(LogManagerTest, FileLinesEndWithCrLf)
{
    setUpFile();
    manager.log(8, QStringLiteral("first"), QStringLiteral("A::b"));
    // logToFile writes to the file only, in the same line format.
    manager.logToFile(8, QStringLiteral("second"), QStringLiteral("A::c"));
    const QByteArray bytes = fileBytes();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Ardentis:\\d\\d:\\d\\d:\\d\\d: Debug         A::b: first\r\n"))
                    .match(QString::fromUtf8(bytes))
                    .hasMatch())
        << bytes.toStdString();
    EXPECT_TRUE(bytes.endsWith(": Debug         A::c: second\r\n"));
    // Every LF in the file is preceded by CR.
    EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n"));
}

// Debug lines are collected; a line of level 7 or lower goes out at once and takes them along in their
// order, and a manager that ends writes what it collected: a run's log is whole when it ends, and its
// progress, warnings and errors are on disk while it runs.
TEST_F(LogManagerTest, CollectedLinesGoOutWithImportantOnesAndAtTheEnd)
{
    setUpFile();
    const QString path = manager.filePath();
    manager.log(8, QStringLiteral("first debug"), QStringLiteral("A::b"));
    manager.log(9, QStringLiteral("a statement"), QStringLiteral("A::b"));
    manager.log(8, QStringLiteral("second debug"), QStringLiteral("A::b"));
    manager.log(4, QStringLiteral("a warning"), QStringLiteral("A::b"));
    // This reads without flushing, so whatever is on disk got there because the warning took the
    // collected lines with it.
    const QByteArray written = readAll(path);
    const qsizetype first = written.indexOf("first debug"), second = written.indexOf("second debug");
    EXPECT_TRUE(first >= 0 && second > first && written.indexOf("a warning") > second) << written.toStdString();
    EXPECT_TRUE(written.endsWith("A::b: a warning\r\n"));

    {
        // A second manager with the same base name and folder writes to the same dated file,
        // appending to it. Leaving the block destroys it, which writes its collected debug line.
        LogManager other(QStringLiteral("Ardentis"), QStringLiteral("Ardentis--0123"));
        other.setFolder(dir.path());
        other.log(8, QStringLiteral("last words"), QStringLiteral("A::c"));
    }
    EXPECT_TRUE(readAll(path).endsWith("A::c: last words\r\n")) << readAll(path).toStdString();
}

TEST_F(LogManagerTest, FileOnlyEntriesIgnoreOutputs)
{
    setUpFile();
    // Style "off" sets outputs to 0, so log drops the entry.
    manager.setStyle(QStringLiteral("off"));
    manager.log(8, QStringLiteral("dropped"), QString());
    // logToFile ignores outputs, so this line still reaches the file.
    manager.logToFile(8, QStringLiteral("header line"), QStringLiteral("AppBase::LogHeader"));
    const QString text = QString::fromUtf8(fileBytes());
    EXPECT_FALSE(text.contains(QStringLiteral("dropped")));
    EXPECT_TRUE(text.contains(QStringLiteral("AppBase::LogHeader: header line")));
    EXPECT_TRUE(consoleText().isEmpty());
}

TEST_F(LogManagerTest, ProprietaryEntriesAreStoredOnlyAsBase64)
{
    setUpFile();
    manager.log(9, QStringLiteral("secret détail"), QStringLiteral("A::b"));
    const QByteArray all = fileBytes();
    // Searching from size - 3 skips the final CRLF and finds the one before it, so +2 is where the
    // last line starts.
    const QByteArray bytes = all.mid(all.lastIndexOf("\r\n", all.size() - 3) + 2);
    ASSERT_TRUE(bytes.startsWith("proprietary:")) << all.toStdString();
    ASSERT_TRUE(bytes.endsWith("\r\n"));
    EXPECT_FALSE(all.contains("secret"));
    // 12 is the length of "proprietary:", and 14 also removes the closing CRLF, leaving only the
    // Base64 text.
    const QByteArray decoded = QByteArray::fromBase64(bytes.mid(12, bytes.size() - 14));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Ardentis:\\d\\d:\\d\\d:\\d\\d: Proprietary   A::b: secret détail$"))
                    .match(QString::fromUtf8(decoded))
                    .hasMatch())
        << decoded.toStdString();
    EXPECT_TRUE(consoleText().isEmpty()) << "level 9 never reaches the console";
}

TEST_F(LogManagerTest, PruningKeepsSevenNewestOfThisBaseName)
{
    // With today's file there are nine dated logs of this base name. Pruning keeps seven, so the
    // two oldest, 04-24 and 04-25, go.
    const QStringList older = {"2014-04-24", "2014-04-25", "2014-04-26", "2014-04-27",
                               "2014-04-28", "2014-04-29", "2014-04-30", "2014-05-01"};
    for (const QString& date : older)
        touch(dir.filePath(QStringLiteral("Ardentis--0123-") + date + QStringLiteral(".log")));
    // Another school whose base name starts with ours, and a file that is not a dated log.
    touch(dir.filePath(QStringLiteral("Ardentis--01234-2014-01-01.log")));
    touch(dir.filePath(QStringLiteral("Ardentis--0123-notes.log")));

    manager.setFolder(dir.path());

    QStringList remaining = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    const QStringList expected = {"Ardentis--01234-2014-01-01.log", "Ardentis--0123-2014-04-29.log",
                                  "Ardentis--0123-2014-04-30.log",  "Ardentis--0123-2014-05-01.log",
                                  "Ardentis--0123-" + today() + ".log", "Ardentis--0123-notes.log"};
    for (const QString& name : expected)
        EXPECT_TRUE(remaining.contains(name)) << name.toStdString();
    // The pattern counts only this base name's dated logs: today's file plus the six newest older
    // ones.
    EXPECT_EQ(remaining.filter(QRegularExpression(QStringLiteral("^Ardentis--0123-\\d{4}-\\d\\d-\\d\\d\\.log$"))).size(), 7);
}

TEST_F(LogManagerTest, BannerBlockAndStartedLine)
{
    // With no file open, the banner writes nothing and creates no file.
    manager.writeBanner(QStringLiteral("Title"), QStringLiteral("1.0"), QStringLiteral("Feb 20 2014 09:08:24"));
    EXPECT_FALSE(manager.fileExists());

    setUpFile();
    // With outputs 0, the banners still reach the file and the started line still reaches the
    // console, as the checks below show.
    manager.setStyle(QStringLiteral("off"));
    manager.writeBanner(QStringLiteral("Corvanta Data Extractor for Ardentis"), QStringLiteral("2.2.1.2"),
                        QStringLiteral("Feb 20 2014 09:08:24"));
    // An empty title makes the heading "Log File", and an empty build time writes no "Built on"
    // line, hence the count of 1.
    manager.writeBanner(QString(), QString(), QString());
    manager.writeStarted(QStringLiteral("Corvanta Data Extractor for Ardentis"));

    const QString separator(73, QLatin1Char('-'));
    const QString text = QString::fromUtf8(fileBytes());
    const qsizetype first = text.indexOf(QStringLiteral("\r\n") + separator + QStringLiteral("\r\nCorvanta Data Extractor for Ardentis File\r\n"));
    EXPECT_GE(first, 0) << text.toStdString();
    EXPECT_TRUE(text.contains(separator + QStringLiteral("\r\n\r\nBuilt on       : Feb 20 2014 09:08:24\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Version        : 2.2.1.2\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nLog File\r\n"))) << "a banner without a title";
    EXPECT_EQ(text.count(QStringLiteral("Built on")), 1);
    // The generation time uses a three-letter month, the day, the year and a 12-hour clock with AM
    // or PM.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\r\nGenerated on   : [A-Z][a-z]{2} \\d\\d \\d{4} \\d\\d:\\d\\d:\\d\\d [AP]M\r\n"))
                    .match(text)
                    .hasMatch());
    // The file ends with the last banner's separator, so the started line goes only to the
    // console.
    EXPECT_TRUE(text.endsWith(separator + QStringLiteral("\r\n")));

    EXPECT_TRUE(QRegularExpression(QStringLiteral("^log\tInformational\t\\d\\d:\\d\\d:\\d\\d\t\tCorvanta Data Extractor for Ardentis started.\n$"))
                    .match(consoleText())
                    .hasMatch())
        << consoleText().toStdString();
}

} // namespace
