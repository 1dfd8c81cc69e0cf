// Source databases that lack what the contact, staff, health, conduct and grade datasets read.
#include "ExportRun.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct MissingRequired
{
    const char* name;
    const char* table;
    const char* column;
};

class MissingRequiredColumn : public ::testing::TestWithParam<MissingRequired> {};

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

// A required column ends the run: the error is reported, the status says "Failed", and no main file
// points the destination application at a partial export.
TEST_P(MissingRequiredColumn, EndsTheRunWithTheRequiredFieldError)
{
    const MissingRequired& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ini = sample::AlteredCopy(
        dir.path(), {std::string("ALTER TABLE ") + c.table + " DROP COLUMN " + c.column});
    const auto run = ExportRun::Start({}, ini);
    EXPECT_EQ(run->exitCode, 1);
    const std::string error = std::string("Required Field does not exist : ") + c.column + " in table " + c.table;
    EXPECT_TRUE(contains(run->out + run->err, error)) << run->Tail();
    EXPECT_TRUE(contains(run->status, "\tFailed\t")) << run->status;
    EXPECT_FALSE(run->hasMainFile);
}

INSTANTIATE_TEST_SUITE_P(Cases, MissingRequiredColumn,
                         ::testing::Values(MissingRequired{"StepSiblingFlag", "Relationship", "AssumeStepSiblings"},
                                           MissingRequired{"ImmunizationNote", "Med_Immunization", "Note"},
                                           MissingRequired{"OffenderFlag", "Student_DisciplineDetail", "Offender"}),
                         [](const auto& info) { return std::string(info.param.name); });

// An optional column the database lacks is left out of its file and of the file's header alone.
TEST(MissingOptionalColumn, LeavesOnlyThatColumnOut)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ini = sample::AlteredCopy(dir.path(), {"ALTER TABLE Med_Physician DROP COLUMN Zip"});
    const auto run = ExportRun::Start({}, ini);
    ASSERT_EQ(run->exitCode, 0) << run->Tail();
    const std::vector<std::string> header = {"ConStdRef",   "ConKey",      "ConRelationship", "ConFirstName",
                                             "ConMiddleName", "ConLastName", "ConAddress1",     "ConAddress2",
                                             "ConCity",     "ConState",    "ConPhone"};
    EXPECT_EQ(run->sections.at("StudentDoctor.pef").header, header);
    const std::vector<Row> rows = run->Table("StudentDoctor.pef").RowsWhere("ConStdRef", "29");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].size(), header.size());
    EXPECT_EQ(rows[0].count("ConPhone"), 1u);
}
