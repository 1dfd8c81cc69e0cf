// Which of these datasets order their rows: the student-keyed ones by their row key; the staff files
// and the comment catalogue come in the order the database returns them.
#include "engine/ContactDatasets.h"
#include "engine/ExpEngine.h"
#include "engine/MedicalDatasets.h"
#include "engine/StaffDatasets.h"

#include <gtest/gtest.h>

#include <string>

TEST(QueryOrder, OnlyStudentKeyedDatasetsAreOrdered)
{
    struct Case
    {
        const dataset::Dataset* dataset;
        const char* order; // the query's end, or nullptr for no order
    };
    const Case cases[] = {
        {&staff::Faculty, nullptr},
        {&staff::Department, nullptr},
        {&staff::FacultyType, nullptr},
        {&medical::CannedComments, nullptr},
        {&medical::ConductIncident, " ORDER BY S.\"ID\""},
        {&medical::Immunization, " ORDER BY I.\"Student_Id\""},
        {&contacts::Doctor, " ORDER BY L.\"Student_Id\""},
    };
    ExpEngine engine;
    engine.Db().SetSchemaCheck(false);
    engine.Db().SetDatabaseType(DatabaseType::MSSQL);
    engine.SetSchoolContext("12", "3");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataset->title);
        engine.DescribeDataset(*c.dataset);
        const std::string sql = engine.Db().BuildQuery().Std();
        engine.EndDataset();
        if (c.order)
            EXPECT_EQ(sql.substr(sql.size() - std::string(c.order).size()), c.order) << sql;
        else
            EXPECT_EQ(sql.find("ORDER BY"), std::string::npos) << sql;
    }
}
