/*
 * Writes the whole database in one pass. It checks the options, then builds a fresh SQLite file
 * beside the target and loads the schema. Fixed, edge-case and bulk rows go in under a single
 * transaction; indexes and statistics come afterwards, and then the file is renamed into place.
 */
#include "SampleGenerator.h"

#include "GeneratorContext.h"
#include "SampleIds.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace sampledb {

namespace {

const char schemaSql[] =
#include "schema.sql.inc"
    ;

const char indexSql[] =
#include "indexes.sql.inc"
    ;

} // namespace

void generateSampleDatabase(const GeneratorOptions& options)
{
    if (options.out.empty())
        throw std::invalid_argument("no output file given");
    if (options.students < 0)
        throw std::invalid_argument("the number of students must not be negative");

    // Build beside the target and rename at the end, so that a reader never sees a half-written file.
    const std::filesystem::path target(options.out);
    const std::filesystem::path temporary = target.string() + ".part";
    // Clears a leftover from an earlier failed run; a missing file is not an error.
    std::filesystem::remove(temporary);
    {
        Database db(temporary.string());
        // Without a journal or syncs, a crash can corrupt only the .part file.
        db.execute("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA cache_size = -65536;");
        db.execute(schemaSql);
        db.execute("BEGIN");
        GeneratorContext context(db, options);
        context.writeFixedData();
        context.writeEdgeCases();
        context.writeBulkData();
        db.execute("COMMIT");
        // Building the indexes after loading means the inserts do not have to update them.
        db.execute(indexSql);
        db.execute("ANALYZE");
    }
    // Runs after the scope above has destroyed the Database, so the file is closed first.
    std::filesystem::rename(temporary, target);
}

} // namespace sampledb
