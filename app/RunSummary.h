#pragma once

#include "app/RunReport.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// What one `run` did, for the people and tools that watch scheduled runs: written at the end of the
// run as JSON into the export folder (<short name>.summary.json, replaced whole) and, short, into the
// log. Its fields are documented in README.md ("The run summary").
struct RunSummary
{
    struct Message
    {
        QString key;
        QString text;
    };

    QString program;
    QString version;
    QString command;
    QStringList switches;
    int mode = -1; // bit 1 the full export, bit 2 the attendance update
    QString school;
    QString dsn;
    QString exportFolder;
    QDateTime started;
    QDateTime ended;
    bool succeeded = false;
    // The error lines the host was sent during the run, in order.
    QList<Message> errors;
    // What went wrong beside the export (metrics not written ...); the export itself stands.
    QStringList problems;
    RunReport report;

    // "full", "attendance", "all" (both), or "none".
    static QString ModeName(int mode);
    // The summary's file name in the export folder.
    static QString FileName(const QString& shortName);

    double Seconds() const;
    // The JSON text, UTF-8, indented.
    QByteArray ToJson() const;
    // The short table for the log: one line for the run, one per dataset, the attendance update and
    // the code page.
    QStringList LogLines() const;
};
