#pragma once

#include <QString>

struct RunSummary;

// The run's series in a metrics file in the Prometheus text exposition format (0.0.4), as
// node_exporter's textfile collector reads them: when the last run ended and how long it took,
// whether it succeeded, when the last run succeeded, runs by outcome, the rows of the last successful
// run per dataset and its attendance rows; every series labelled by school and mode (full,
// attendance, all).
//
// One file may serve any number of schools and modes: each run replaces only the series of its own
// school and mode and keeps the others, under a lock (a hidden ".<file>.lock" beside it), and puts the
// file in place whole (AtomicFile). A failed run keeps the last success time and the rows of the last
// successful run. A file that holds lines this program did not write is left alone.
namespace RunMetrics {

// The environment variable that names the file when --metrics does not.
inline constexpr const char* PathVariable = "ARDENTIS_METRICS";

// The metric names, for tests and documentation.
inline constexpr const char* Prefix = "ardentis_extractor_";

// Merges the run into the file. Returns empty text, or what went wrong; the file is then as it was.
QString Write(const QString& path, const RunSummary& summary);

} // namespace RunMetrics
