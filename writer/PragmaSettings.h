#pragma once

#include <QString>

#include <cstdint>

// The pragma values of the export files: how the destination application is to read the data.
// The date and time patterns (this system's own pattern language) are also the patterns of every
// date and time the datasets write, so the files and their declared formats always agree.
struct PragmaSettings
{
    QString exportSource;
    QString schoolName;
    QString nameFormat;
    QString dateFormat = QStringLiteral("mm/dd/yyyy");
    QString timeFormat = QStringLiteral("HH:NN:SS AA");
    QString dateTimeFormat = QStringLiteral("mm/dd/yyyy HH:NN:SS AA");
    bool sectionKeyFromCourseKey = false; // deprecated: writing the pragma block fails when set
    bool ignoreStaffMultipleCalendars = false;
    bool verify = false;
    bool showInfo = false;
    bool gradesDontCreateSections = false;
    bool attendanceDoesntCreateDates = true;
    bool termsAreBins = false;
    std::uint32_t minimumVersion = 0; // packed, see PackVersion; 0 leaves the pragma out
    QString quotes;                   // written as given, without quotation marks
    std::int32_t maxExpectedTimeSlots = 0;
    std::int32_t maxExpectedDays = 0;
    std::int32_t maxExpectedPeriods = 0;
    std::int32_t maxExpectedTerms = 0;
    std::int32_t maxExpectedBins = 0;

    // major << 27 | minor << 22 | revision << 16 | build  (5, 5, 6 and 16 bits).
    static constexpr std::uint32_t PackVersion(std::uint32_t major, std::uint32_t minor, std::uint32_t revision,
                                               std::uint32_t build = 0)
    {
        return (major & 0x1Fu) << 27 | (minor & 0x1Fu) << 22 | (revision & 0x3Fu) << 16 | (build & 0xFFFFu);
    }
    // "7.5.0.0" for PackVersion(7, 5, 0).
    static QString VersionText(std::uint32_t packed)
    {
        return QStringLiteral("%1.%2.%3.%4")
            .arg(packed >> 27)
            .arg(packed >> 22 & 0x1Fu)
            .arg(packed >> 16 & 0x3Fu)
            .arg(packed & 0xFFFFu);
    }
};
