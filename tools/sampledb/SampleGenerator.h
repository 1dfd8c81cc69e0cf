#pragma once

#include "SampleDate.h"

#include <cstdint>
#include <string>

namespace sampledb {

struct GeneratorOptions {
    std::string out;
    int students = 60;
    std::uint64_t seed = 1;
    SampleDate today = SampleDate::today();
};

// Writes a complete sample database to options.out (replacing it atomically): the schema, code tables,
// schools and years, the purpose-made edge-case records and options.students generated students with
// their families, staff, timetable, grades, health, conduct and attendance. The same options give the
// same content.
void generateSampleDatabase(const GeneratorOptions& options);

} // namespace sampledb
