// sampledb-generate: writes the sample Ardentis SIS database.
#include "SampleGenerator.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

namespace {

// Parses the command line into sampledb::GeneratorOptions and hands them to
// generateSampleDatabase. Each option other than --help or -h takes the next argument as its
// value. Help prints the usage and exits 0. A missing, unknown or invalid value, or no --out,
// exits 2. A generator exception exits 1 after printing its message.
const char usage[] =
    "usage: sampledb-generate --out FILE [--students N] [--seed S] [--today YYYY-MM-DD]\n"
    "  --out FILE            the database to write (replaced when it exists)\n"
    "  --students N          number of generated students besides the edge cases (default 60)\n"
    "  --seed S              random seed (default 1); the same options give the same content\n"
    "  --today YYYY-MM-DD    the date that every sample date is relative to (default: today)\n";

// True only when from_chars reads the whole text: "12x" fails the end check, and empty or
// out-of-range text fails with an error.
template <typename T> bool parseNumber(std::string_view text, T& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

} // namespace

int main(int argc, char** argv)
{
    sampledb::GeneratorOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "--help" || option == "-h") {
            std::fputs(usage, stdout);
            return 0;
        }
        // An option in last place has no value to read, so it is refused before argv[++i] would
        // run past the end.
        if (i + 1 >= argc) {
            std::fprintf(stderr, "sampledb-generate: %s needs a value\n%s", argv[i], usage);
            return 2;
        }
        // i now points at the value, so argv[i - 1] below names the option.
        const std::string_view value = argv[++i];
        bool ok = true;
        if (option == "--out")
            options.out = value;
        else if (option == "--students")
            ok = parseNumber(value, options.students) && options.students >= 0;
        else if (option == "--seed")
            ok = parseNumber(value, options.seed);
        else if (option == "--today") {
            const auto date = sampledb::SampleDate::parse(value);
            ok = date.has_value();
            if (ok)
                options.today = *date;
        } else {
            std::fprintf(stderr, "sampledb-generate: unknown option %s\n%s", argv[i - 1], usage);
            return 2;
        }
        if (!ok) {
            std::fprintf(stderr, "sampledb-generate: invalid value for %s: %s\n", argv[i - 1], argv[i]);
            return 2;
        }
    }
    // Every other option has a default; the output file does not.
    if (options.out.empty()) {
        std::fputs(usage, stderr);
        return 2;
    }
    try {
        sampledb::generateSampleDatabase(options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "sampledb-generate: %s\n", error.what());
        return 1;
    }
    return 0;
}
