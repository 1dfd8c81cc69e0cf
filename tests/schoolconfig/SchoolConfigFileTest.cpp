/*
 * These tests check SchoolConfig.xml in a fixture folder. WriteEntries writes one element per
 * line, sorted by element name, with CRLF line ends and special characters as entities. The ReadX
 * helpers and ReadEntries parse that file back. The tests cover round trips of awkward values and
 * the rules for hand-written files, such as which of several duplicates counts. A file that is
 * missing, foreign, binary or cut short anywhere reads as having no values at all. Writing
 * replaces the whole file, creates missing folders, and raises XException naming the path when it
 * cannot write.
 */
#include "SchoolConfigTestSupport.h"

#include "foundation/XException.h"
#include "writer/SchoolConfigXml.h"

#include <vector>

namespace {

using Entry = SchoolConfigEntry;

// The list as the end of an export builds it, in the caller's order of keys.
SchoolConfigEntryList FullEntries()
{
    // The keys are added in an order that is not alphabetical, so the sorted file proves that
    // WriteEntries does the sorting.
    SchoolConfigEntryList list;
    list.Add(Entry::SIS("Ardentis"));
    list.Add(Entry::LastBridgeVersion("2.2.1.2"));
    list.Add(Entry::LastSchoolNumber("104"));
    list.Add(Entry::LastDistrict("North District"));
    list.Add(Entry::LastSchoolYear("2009"));
    list.Add(Entry::LastDSN("ArdentisDSN"));
    list.Add(Entry::LastMasterFile("master.dat"));
    list.Add(Entry::LastMasterFolder("/srv/master files"));
    list.Add(Entry::LastSecurityFile("security.dat"));
    list.Add(Entry::GlobalFolder("/srv/global folder/"));
    list.Add(Entry::UpdateDate(XDate::FromYMD(2009, 1, 14)));
    list.Add(Entry::UpdateDateTime(XDateTime(XDate::FromYMD(2009, 1, 14), XTime::FromHMS(13, 5, 7))));
    list.Add(Entry::OverlapInDays("3"));
    list.Add(Entry::LastBridgeLogLevel());
    return list;
}

TEST_F(SchoolConfigTest, WritesTheFullKeySetSortedWithCrLfAndReadsItBack)
{
    SchoolConfig::WriteEntries(Folder(), FullEntries());

    // Byte order puts LastDSN before LastDistrict, because 'S' sorts before 'i'. Every line, the
    // root's included, ends in CRLF.
    EXPECT_EQ(ReadFile(),
              "<SchoolConfig>\r\n"
              "<GlobalFolder GlobalFolderValue=\"/srv/global folder/\"/>\r\n"
              "<LastBridgeLogLevel LastBridgeLogLevelValue=\"7\"/>\r\n"
              "<LastBridgeVersion LastBridgeVersionValue=\"2.2.1.2\"/>\r\n"
              "<LastDSN LastDSNValue=\"ArdentisDSN\"/>\r\n"
              "<LastDistrict LastDistrictValue=\"North District\"/>\r\n"
              "<LastMasterFile LastMasterFileValue=\"master.dat\"/>\r\n"
              "<LastMasterFolder LastMasterFolderValue=\"/srv/master files\"/>\r\n"
              "<LastSchoolNumber LastSchoolNumberValue=\"104\"/>\r\n"
              "<LastSchoolYear LastSchoolYearValue=\"2009\"/>\r\n"
              "<LastSecurityFile LastSecurityFileValue=\"security.dat\"/>\r\n"
              "<OverlapInDays OverlapValue=\"3\"/>\r\n"
              "<SIS SISValue=\"Ardentis\"/>\r\n"
              "<UpdateDate UpdateDateValue=\"14-Jan-2009\"/>\r\n"
              "<UpdateDateTime UpdateDateTimeValue=\"14-Jan-2009 13:05:07\"/>\r\n"
              "</SchoolConfig>\r\n");

    EXPECT_EQ(SchoolConfig::ReadUpdateDate(Folder()), XDate::FromYMD(2009, 1, 14));
    EXPECT_EQ(SchoolConfig::ReadUpdateDateTime(Folder()),
              XDateTime(XDate::FromYMD(2009, 1, 14), XTime::FromHMS(13, 5, 7)));
    // ReadOverlapInDays returns the stored text as it is, without parsing it as a number.
    EXPECT_EQ(SchoolConfig::ReadOverlapInDays(Folder()).Std(), "3");
    EXPECT_EQ(SchoolConfig::ReadGlobalFolder(Folder()), "/srv/global folder/");

    SchoolConfigEntryList read;
    // A stale SIS is placed in the list first. ReadEntries discards what the list held, as
    // ExpectNoValue also shows when there is no file at all.
    read.Add(Entry::SIS("left over from before"));
    SchoolConfig::ReadEntries(Folder(), read);
    SchoolConfigEntryList written = FullEntries();
    ASSERT_EQ(read.Count(), written.Count());
    // Both lists are in sorted element order, so comparing them index by index checks every field
    // of every entry.
    for (std::size_t i = 0; i < written.Count(); ++i) {
        EXPECT_EQ(read.At(i).Element().Std(), written.At(i).Element().Std());
        EXPECT_EQ(read.At(i).Attribute().Std(), written.At(i).Attribute().Std());
        EXPECT_EQ(read.At(i).Value().Std(), written.At(i).Value().Std());
    }
}

TEST_F(SchoolConfigTest, EveryValueReadsBackUnchanged)
{
    // The values hold quotes, angle brackets, text that already looks like an entity, CRLF, a lone
    // LF, a lone CR, a trailing "/>", blanks at both ends, nothing at all, high bytes and an
    // embedded NUL. The NUL value is built with an explicit length of 8 so the string keeps the
    // NUL.
    const std::vector<std::string> values = {
        "say \"hello\"", "a<b>c", "R&D", "&amp; stays literal", "&#65;", "first line\r\nsecond line",
        "lone\nfeed", "lone\rreturn", "ends with />", "tab\there", " padded ", "", "caf\xe9 \xff bytes",
        std::string("nul\0byte", 8), "C:\\Program Files\\Kestrelon\\",
    };
    for (const std::string& value : values) {
        SchoolConfigEntryList list;
        list.Add(Entry::LastDistrict(value));
        // Two entries are written so that both ReadEntries and the separate ReadOverlapInDays path
        // see each value.
        list.Add(Entry::OverlapInDays(value));
        SchoolConfig::WriteEntries(Folder(), list);

        // One line per entry whatever the value holds.
        std::string text = ReadFile();
        // The four line feeds are the root line, two entry lines and the end tag's line. Any line
        // feed inside a value must therefore be written as an entity.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4) << value;

        SchoolConfigEntryList read;
        SchoolConfig::ReadEntries(Folder(), read);
        ASSERT_NE(read.Find("LastDistrict"), nullptr) << value;
        EXPECT_EQ(read.Find("LastDistrict")->Value().Std(), value);
        EXPECT_EQ(SchoolConfig::ReadOverlapInDays(Folder()).Std(), value);
    }
}

TEST_F(SchoolConfigTest, SpecialCharactersAreWrittenAsEntities)
{
    SchoolConfigEntryList list;
    list.Add(Entry::SIS("\"<&>\"\r\n"));
    SchoolConfig::WriteEntries(Folder(), list);
    // CR and LF are written as numeric references. An XML reader turns raw line breaks inside an
    // attribute value into spaces, so this is what lets them read back exactly.
    EXPECT_EQ(ReadFile(), "<SchoolConfig>\r\n"
                          "<SIS SISValue=\"&quot;&lt;&amp;&gt;&quot;&#13;&#10;\"/>\r\n"
                          "</SchoolConfig>\r\n");
}

TEST_F(SchoolConfigTest, ReaderRulesForHandWrittenFiles)
{
    // The hand-written file has a declaration, a comment, LF line ends, indentation, duplicate
    // elements, an unquoted attribute, elements without their value attribute and an unknown
    // element.
    WriteFile("<?xml version=\"1.0\"?>\n"
              "<!-- kept by hand -->\n"
              "<SchoolConfig>\n"
              "  <UpdateDate OtherValue=\"01-Feb-2009\"/>\n"
              "  <UpdateDate UpdateDateValue=\"10-Jan-2009\"/>\n"
              "  <UpdateDate UpdateDateValue=\"12-Jan-2009\" Extra=\"x\" />\n"
              "  <UpdateDate Extra=\"x\" UpdateDateValue=\"13-Jan-2009\"/>\n"
              "  <OverlapInDays OverlapValue=\"5\"/>\n"
              "  <OverlapInDays OverlapValue=\"9\"/>\n"
              "  <GlobalFolder GlobalFolderValue=\"/first\"/>\n"
              "  <GlobalFolder GlobalFolderValue=\"/second folder/with blanks\"/>\n"
              "  <SIS SISValue=Unquoted/>\n"
              "  <LastDSN/>\n"
              "  <LastDistrict></LastDistrict>\n"
              "  <Unknown UnknownValue=\"x\"/>\n"
              "</SchoolConfig>\n");

    // The line with OtherValue is ignored. The 13-Jan line, whose UpdateDateValue follows another
    // attribute, is not taken, so 12-Jan is the last UpdateDate that counts.
    EXPECT_EQ(SchoolConfig::ReadUpdateDate(Folder()), XDate::FromYMD(2009, 1, 12)); // last one counts
    // Unlike UpdateDate and GlobalFolder, OverlapInDays takes the first of its duplicates.
    EXPECT_EQ(SchoolConfig::ReadOverlapInDays(Folder()).Std(), "5");                  // first one counts
    EXPECT_EQ(SchoolConfig::ReadGlobalFolder(Folder()), "/second folder/with blanks"); // last one counts
    EXPECT_TRUE(SchoolConfig::ReadUpdateDateTime(Folder()).IsNull());

    SchoolConfigEntryList read;
    // ReadEntries keeps one entry per known element that carries its value attribute. LastDSN and
    // LastDistrict have no value attribute, and Unknown is not a known element.
    SchoolConfig::ReadEntries(Folder(), read);
    std::vector<std::string> elements;
    for (const auto& entry : read)
        elements.push_back(entry.Element().Std());
    EXPECT_EQ(elements, (std::vector<std::string>{"GlobalFolder", "OverlapInDays", "SIS", "UpdateDate"}));
    // An unquoted attribute value is accepted.
    EXPECT_EQ(read.Find("SIS")->Value().Std(), "Unquoted");
}

TEST_F(SchoolConfigTest, UnparsableLastUpdateDateReadsAsNull)
{
    WriteFile("<SchoolConfig>\r\n"
              "<UpdateDate UpdateDateValue=\"10-Jan-2009\"/>\r\n"
              "<UpdateDate UpdateDateValue=\"not a date\"/>\r\n"
              "<UpdateDateTime UpdateDateTimeValue=\"\"/>\r\n"
              "</SchoolConfig>\r\n");
    // The last UpdateDate cannot be parsed, and the reader does not fall back to the earlier valid
    // one.
    EXPECT_TRUE(SchoolConfig::ReadUpdateDate(Folder()).IsNull());
    // An empty UpdateDateTime value also reads as null.
    EXPECT_TRUE(SchoolConfig::ReadUpdateDateTime(Folder()).IsNull());
}

// Checks that every reader reports nothing for the folder. ReadEntries must also empty a list that
// was filled beforehand.
void ExpectNoValue(const QString& folder, const std::string& label)
{
    EXPECT_TRUE(SchoolConfig::ReadUpdateDate(folder).IsNull()) << label;
    EXPECT_TRUE(SchoolConfig::ReadUpdateDateTime(folder).IsNull()) << label;
    EXPECT_TRUE(SchoolConfig::ReadOverlapInDays(folder).IsEmpty()) << label;
    EXPECT_TRUE(SchoolConfig::ReadGlobalFolder(folder).isEmpty()) << label;
    SchoolConfigEntryList read;
    read.Add(SchoolConfigEntry::SIS("stale"));
    SchoolConfig::ReadEntries(folder, read);
    EXPECT_TRUE(read.IsEmpty()) << label;
}

TEST_F(SchoolConfigTest, MissingEmptyBinaryOrForeignFilesReadAsNoValue)
{
    ExpectNoValue(Folder(), "missing file");

    std::string binary;
    // Builds 4096 bytes from a fixed arithmetic formula, so the content is the same on each run.
    for (int i = 0; i < 4096; ++i)
        binary += static_cast<char>((i * 7919 + 13) & 0xff);
    // These cases show that the root must be the first element, named exactly SchoolConfig, and
    // closed by its own end tag.
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"binary", binary},
        {"binary after the root", "<SchoolConfig>\r\n" + binary},
        {"wrong root", "<Config>\r\n<UpdateDate UpdateDateValue=\"14-Jan-2009\"/>\r\n</Config>\r\n"},
        {"root not first", "<Other/>\r\n<SchoolConfig>\r\n<OverlapInDays OverlapValue=\"3\"/>\r\n</SchoolConfig>\r\n"},
        {"root name prefix", "<SchoolConfigs>\r\n<OverlapInDays OverlapValue=\"3\"/>\r\n</SchoolConfigs>\r\n"},
        {"no end tag", "<SchoolConfig>\r\n<OverlapInDays OverlapValue=\"3\"/>\r\n"},
        {"plain text", "UpdateDate=14-Jan-2009\r\n"},
    };
    for (const auto& [label, bytes] : cases) {
        WriteFile(bytes);
        ExpectNoValue(Folder(), label);
    }
}

TEST_F(SchoolConfigTest, FileCutOffAnywhereReadsAsNoValue)
{
    SchoolConfig::WriteEntries(Folder(), FullEntries());
    const std::string whole = ReadFile();
    // endTag is the offset just past "</SchoolConfig>". Every shorter prefix must parse to
    // nothing, so a half-written file never yields partial values.
    const std::size_t endTag = whole.rfind("</SchoolConfig>") + std::string("</SchoolConfig>").size();
    for (std::size_t length = 0; length < endTag; ++length)
        EXPECT_TRUE(SchoolConfigXml::Read(std::string_view(whole).substr(0, length)).empty()) << length;
    // Through the file, a cut inside a value, between lines and inside the end tag.
    for (std::size_t length : {whole.find("14-Jan") + 3, whole.find("<SIS"), endTag - 4}) {
        WriteFile(whole.substr(0, length));
        ExpectNoValue(Folder(), "cut at " + std::to_string(length));
    }
    // Only the CRLF after the end tag is missing here, so the file still counts as whole.
    WriteFile(whole.substr(0, endTag)); // only the final line end missing: still whole
    EXPECT_EQ(SchoolConfig::ReadOverlapInDays(Folder()).Std(), "3");
}

TEST_F(SchoolConfigTest, EmptyRootReadsAsNoEntries)
{
    // A self-closing root is a complete file that holds no entries.
    WriteFile("<SchoolConfig/>");
    ExpectNoValue(Folder(), "empty root");
    SchoolConfig::WriteEntries(Folder(), SchoolConfigEntryList());
    // An empty list still writes the root's start and end lines.
    EXPECT_EQ(ReadFile(), "<SchoolConfig>\r\n</SchoolConfig>\r\n");
    ExpectNoValue(Folder(), "written without entries");
}

TEST_F(SchoolConfigTest, WritingReplacesTheWholeFileAndLeavesNoTemporaryBehind)
{
    // The old content is 10000 bytes, longer than the new file, so any leftover tail would show in
    // the comparison.
    WriteFile(std::string(10000, 'x'));
    SchoolConfigEntryList list;
    list.Add(Entry::OverlapInDays("2"));
    SchoolConfig::WriteEntries(Folder(), list);
    EXPECT_EQ(ReadFile(), "<SchoolConfig>\r\n<OverlapInDays OverlapValue=\"2\"/>\r\n</SchoolConfig>\r\n");
    // QDir::Hidden also lists dot-files, so a leftover temporary with a leading dot would appear
    // here.
    EXPECT_EQ(QDir(Folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"SchoolConfig.xml"});
}

TEST_F(SchoolConfigTest, WritingCreatesAMissingFolder)
{
    // Neither level of this path exists before the write.
    QString folder = QDir(Folder()).filePath("Export/School 104/");
    SchoolConfigEntryList list;
    list.Add(Entry::LastSchoolNumber("104"));
    SchoolConfig::WriteEntries(folder, list);
    SchoolConfigEntryList read;
    SchoolConfig::ReadEntries(folder, read);
    ASSERT_EQ(read.Count(), 1u);
    EXPECT_EQ(read.At(0).Value().Std(), "104");
}

TEST_F(SchoolConfigTest, WriteFailureRaisesXExceptionNamingThePathAndKeepsTheOldState)
{
    SchoolConfigEntryList list;
    list.Add(Entry::OverlapInDays("4"));
    // A folder in place of the file: nothing can take its name.
    ASSERT_TRUE(QDir(Folder()).mkdir("SchoolConfig.xml"));
    try {
        SchoolConfig::WriteEntries(Folder(), list);
        FAIL() << "nothing raised";
    } catch (const XException& e) {
        EXPECT_NE(std::string(e.what()).find("SchoolConfig.xml"), std::string::npos) << e.what();
    }
    // With QDir::Files, the blocking directory is not listed, so this checks only that no stray
    // file was left behind.
    EXPECT_EQ(QDir(Folder()).entryList(QDir::Files | QDir::Hidden), QStringList{});

    // A file in place of the folder.
    QString notAFolder = QDir(Folder()).filePath("plain");
    // Opening with WriteOnly creates an empty file, which the temporary QFile closes when it is
    // destroyed.
    QFile(notAFolder).open(QIODevice::WriteOnly);
    // WriteEntries cannot use a plain file as its folder, so it throws.
    EXPECT_THROW(SchoolConfig::WriteEntries(notAFolder, list), XException);
}

} // namespace
