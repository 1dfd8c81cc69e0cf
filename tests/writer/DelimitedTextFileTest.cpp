#include "writer/DelimitedTextFile.h"

#include "foundation/XException.h"

#include "WriterTestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class DelimitedTextFileTest : public ::testing::Test
{
protected:
    QStringList Entries() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir dir;
    QString path = dir.filePath("Table.pef");
};

TEST_F(DelimitedTextFileTest, JoinsFieldsWithTabsAndEndsLinesWithCrLfUnchangedBytes)
{
    DelimitedTextFile file;
    file.Open(path);
    file.WriteField("a");
    file.WriteField("");
    file.WriteField("caf\xc3\xa9 \"q\"");
    file.EndLine();
    file.WriteFieldWith([](QByteArray& out) { out.append("x"); });
    file.EndLine();
    file.EndLine();
    // Enough rows to pass the block size several times: nothing lost or doubled at block edges.
    for (int i = 0; i < 20000; ++i) {
        file.WriteField(QByteArray::number(i));
        file.WriteField("v");
        file.EndLine();
    }
    const qint64 counted = file.BytesWritten();
    file.Close();

    const QByteArray content = ReadAll(path);
    EXPECT_EQ(content.size(), counted);
    EXPECT_TRUE(content.startsWith("a\t\tcaf\xc3\xa9 \"q\"\r\nx\r\n\r\n0\tv\r\n1\tv\r\n"));
    EXPECT_TRUE(content.endsWith("19999\tv\r\n"));
    EXPECT_EQ(Lines(content).size(), 3 + 20000);
}

// Whatever a value holds, it stays one field of one line: a TAB, CR or LF inside it is a blank, the
// writer's own separators and line ends are not touched.
TEST_F(DelimitedTextFileTest, BreaksInsideAFieldBecomeBlanks)
{
    DelimitedTextFile file;
    file.Open(path);
    file.WriteField("a\tb");
    file.WriteField("\r\n");
    file.WriteFieldWith([](QByteArray& out) { out.append("line1\nline2\r"); });
    file.WriteField("caf\xc3\xa9\x0b\x0c\x7f");
    file.EndLine();
    file.WriteFieldWith([](QByteArray& out) { out.append("\t"); });
    file.EndLine();
    file.Close();
    EXPECT_EQ(ReadAll(path), QByteArray("a b\t  \tline1 line2 \tcaf\xc3\xa9\x0b\x0c\x7f\r\n \r\n"));

    DelimitedTextFile commas(',');
    commas.Open(path);
    commas.WriteField("1,5");
    commas.WriteField("x\ty");
    commas.EndLine();
    commas.Close();
    EXPECT_EQ(ReadAll(path), QByteArray("1 5,x y\r\n"));
}

TEST_F(DelimitedTextFileTest, AbandonKeepsCompleteLinesAndDropsTheUnfinishedOne)
{
    DelimitedTextFile file;
    file.Open(path);
    file.WriteField("1");
    file.EndLine();
    file.WriteField("2");
    file.WriteField("half");
    file.Abandon();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(ReadAll(path), QByteArray("1\r\n"));
}

// OpenNew claims a name by creating the file: a name that is taken is refused and its file left as
// it was, so two writers can never end up in one file.
TEST_F(DelimitedTextFileTest, OpenNewClaimsANameOnlyOnce)
{
    {
        DelimitedTextFile file;
        file.OpenNew(path);
        file.WriteLine("first");
        file.Close();
    }
    DelimitedTextFile second;
    try {
        second.OpenNew(path);
        FAIL() << "a taken name was opened again";
    } catch (const XException& error) {
        EXPECT_NE(std::string(error.what()).find(path.toStdString()), std::string::npos) << error.what();
    }
    EXPECT_FALSE(second.IsOpen());
    EXPECT_EQ(ReadAll(path), QByteArray("first\r\n"));
    EXPECT_EQ(Entries(), QStringList{"Table.pef"});
}

TEST_F(DelimitedTextFileTest, OpenFailureNamesThePath)
{
    const QString missing = dir.filePath("no/such/folder/Table.pef");
    for (bool mustBeNew : {false, true}) {
        DelimitedTextFile file;
        try {
            mustBeNew ? file.OpenNew(missing) : file.Open(missing);
            FAIL() << "no error for " << missing.toStdString();
        } catch (const XException& error) {
            EXPECT_NE(std::string(error.what()).find(missing.toStdString()), std::string::npos) << error.what();
            EXPECT_EQ(std::string(error.what()).rfind("Could not open file", 0), 0u) << error.what();
        }
    }
}

} // namespace
