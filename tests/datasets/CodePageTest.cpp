// The files' code page on a full export of the sample school: names of students 41 to 43 hold characters
// Windows-1252 has, characters it only has best fits for, and characters it lacks (a CJK character, an emoji).
#include "ExportRun.h"

#include "SampleIds.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ids = sampledb::ids;

namespace {

Row student(const ExportRun& run, int id)
{
    const std::vector<Row> rows = run.Table("Students.pef").RowsWhere("StdKey", std::to_string(id));
    return rows.size() == 1 ? rows[0] : Row{};
}

// A byte that starts a UTF-8 sequence followed by a continuation byte: text of another encoding.
bool holdsMultiByteSequence(const std::string& bytes)
{
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const auto next = static_cast<unsigned char>(bytes[i + 1]);
        if (lead >= 0xC2 && lead <= 0xF4 && next >= 0x80 && next <= 0xBF)
            return true;
    }
    return false;
}

} // namespace

// Every character Windows-1252 holds keeps its byte, Ł and ő get best fits, 李 and the emoji "?"; no file
// holds a multi-byte sequence, and no record loses a field or splits.
TEST(CodePage, NamesArriveAsWindows1252Bytes)
{
    const ExportRun& run = DefaultExport();
    ASSERT_EQ(run.exitCode, 0) << run.Tail();
    struct Case
    {
        int student;
        const char* column;
        const char* bytes;
    };
    for (const Case& c : {Case{ids::studentWesternNames, "StdFirstName", "Ren\xE9" "e"},
                          Case{ids::studentWesternNames, "StdMiddleName", "Strau\xDF"},
                          Case{ids::studentWesternNames, "StdLastName", "Mu\xF1oz"},
                          Case{ids::studentWesternNames, "StdNickname", "\x93Rennie\x94"},
                          Case{ids::studentCentralEuropeanNames, "StdFirstName", "Lukasz"},
                          Case{ids::studentCentralEuropeanNames, "StdLastName", "Kov\xE1ri"},
                          Case{ids::studentUnmappableNames, "StdFirstName", "?"},
                          Case{ids::studentUnmappableNames, "StdLastName", "Li"},
                          Case{ids::studentUnmappableNames, "StdNickname", "Sunny ?"}}) {
        SCOPED_TRACE(std::to_string(c.student) + " " + c.column);
        EXPECT_EQ(student(run, c.student)[c.column], c.bytes);
    }
    for (const auto& [file, section] : run.sections) {
        SCOPED_TRACE(file);
        EXPECT_FALSE(holdsMultiByteSequence(run.FileBytes(file)));
        const TableFile table = run.Table(file);
        for (std::size_t i = 0; i < table.lines.size(); ++i)
            ASSERT_EQ(table.lines[i].size(), section.header.size()) << "line " << i + 1;
    }
    EXPECT_NE(run.out.find("Code page WINDOWS-1252: 5 value(s) of Student Demographics held characters the code "
                           "page lacks"),
              std::string::npos);
}

// Another 8-bit code page chosen by the setting gives its own bytes: Windows-1250 holds Ł and ő.
TEST(CodePage, TheSettingChoosesAnotherCodePage)
{
    qputenv("ARDENTIS_CODEPAGE", "WINDOWS-1250");
    const auto run = ExportRun::Start({"--demo"});
    qunsetenv("ARDENTIS_CODEPAGE");
    ASSERT_EQ(run->exitCode, 0) << run->Tail();
    EXPECT_EQ(student(*run, ids::studentCentralEuropeanNames)["StdFirstName"], "\xA3ukasz");
    EXPECT_EQ(student(*run, ids::studentCentralEuropeanNames)["StdLastName"], "K\xF5v\xE1ri");
    EXPECT_EQ(student(*run, ids::studentWesternNames)["StdFirstName"], "Ren\xE9" "e");
    EXPECT_EQ(student(*run, ids::studentWesternNames)["StdMiddleName"], "Strau\xDF");
}
