/*
 * Tests how SISExpCustomField builds a declaration line and how SISExpCustomFieldList rejects a
 * name that was already added.
 */
#include "writer/DelimitedTextFile.h"
#include "writer/SISExpCustomFieldList.h"

#include "WriterTestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct DeclarationCase
{
    CustomFieldSpec spec;
    bool commented;
    const char* line;
};

TEST(SISExpCustomField, DeclarationLine)
{
    // A commented line gets a "//" prefix; empty name and label still produce two quoted empty
    // items.
    const DeclarationCase cases[] = {
        {{"DiplomaType", "Diploma Type", "#customschoolfield", "noformat"}, false,
         R"(#customschoolfield "DiplomaType" "Diploma Type" "noformat")"},
        {{"DiplomaType", "Diploma Type", "#customschoolfield", "noformat"}, true,
         R"(//#customschoolfield "DiplomaType" "Diploma Type" "noformat")"},
        // Quotation marks inside any item are dropped, the rest stays.
        {{"Nick\"name", "The \"best\" name", "#custom\"basicfield", "no\"format"}, false,
         R"(#custombasicfield "Nickname" "The best name" "noformat")"},
        {{"", "", "#customcomfield", "email"}, false, R"(#customcomfield "" "" "email")"},
    };
    for (const DeclarationCase& c : cases) {
        SISExpCustomField field(c.spec);
        EXPECT_EQ(field.DeclarationLine(c.commented), QByteArray(c.line)) << c.line;
        // Every field built from a spec here reports flag 1.
        EXPECT_EQ(field.Flag(), 1);
    }
}

// Names match case-sensitively: a second "Email" is refused but "EMAIL" is accepted, and an empty
// name is a name too, so a second empty one is refused.
TEST(SISExpCustomFieldList, FirstDeclarationOfANameWinsAndCaseMatters)
{
    SISExpCustomFieldList list;
    EXPECT_NE(list.Add({"Email", "E-mail", "#customcomfield", "email"}), nullptr);
    EXPECT_NE(list.Add({"DiplomaType", "Diploma Type", "#customschoolfield", "noformat"}), nullptr);
    EXPECT_EQ(list.Add({"Email", "Other label", "#custombasicfield", "NOFORMAT"}), nullptr);
    EXPECT_NE(list.Add({"EMAIL", "Upper", "#customcomfield", "email"}), nullptr);
    EXPECT_NE(list.Add({"", "", "#customgradefield", "numeric"}), nullptr);
    EXPECT_EQ(list.Add({"", "x", "#customgradefield", "letter"}), nullptr);

    QTemporaryDir dir;
    const QString path = dir.filePath("fields.txt");
    DelimitedTextFile file;
    file.Open(path);
    // WriteAll writes the accepted fields in the order they were added, each line ending in CR LF.
    list.WriteAll(file);
    file.Close();
    EXPECT_EQ(ReadAll(path), QByteArray("#customcomfield \"Email\" \"E-mail\" \"email\"\r\n"
                                        "#customschoolfield \"DiplomaType\" \"Diploma Type\" \"noformat\"\r\n"
                                        "#customcomfield \"EMAIL\" \"Upper\" \"email\"\r\n"
                                        "#customgradefield \"\" \"\" \"numeric\"\r\n"));
}

} // namespace
