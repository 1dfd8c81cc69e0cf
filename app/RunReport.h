#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// What an export run did, dataset by dataset, as the export engine records it at the begin and end
// of each dataset: the run summary and the metrics are made from it. Plain data, filled in the order
// the run goes; a run that fails keeps what it recorded up to its failure.
struct RunReport
{
    // Photos of one photo dataset by what became of them.
    struct Photos
    {
        int written = 0;
        int kept = 0;    // a file of that name was there already (from an earlier run, or an earlier row)
        int skipped = 0; // no file: see skippedText
        QString skippedText;
    };

    // One dataset of the full export, or one load of an attendance source into the cache.
    struct Dataset
    {
        QString title;
        QString file;   // the table file; empty for photos and attendance loads
        QString source; // attendance loads: the source table read
        std::int64_t rows = 0; // lines written; photos: photos written; loads: rows stored in the cache
        double seconds = 0;
        // Why the dataset was left out; empty when it ran.
        QString skipped;
        // The run failed in this dataset.
        bool failed = false;
        // Optional columns the database lacks, as "Table.Column": the dataset was written without them.
        QStringList missingColumns;
        // Attendance loads: the date windows read.
        int windows = 0;
        std::optional<Photos> photos;
    };

    // One section of the update file, written from the attendance cache.
    struct AttendanceExport
    {
        QString title;
        QString header; // the time-frame or period header the section is keyed by
        std::int64_t rows = 0;
    };

    // Values of one dataset (or lookup table) that the conversion into the files' code page changed.
    struct TextChanges
    {
        QString dataset;
        std::int64_t changedValues = 0;
        std::int64_t removedNuls = 0;
    };

    bool fullExport = false;       // the full export was begun
    bool attendanceUpdate = false; // the attendance update was begun
    std::vector<Dataset> datasets;
    std::vector<Dataset> attendanceLoads;
    std::vector<AttendanceExport> attendanceExports;
    QString updateFile; // the update file's name once it is complete
    QString codePage;
    std::vector<TextChanges> textChanges;
};
