#pragma once

// What the tests of operating the program share: the program run on the sample database (the engine's
// harness), the run summary read with Qt's JSON parser, and the metrics file read with the Prometheus
// client's own parser of the text format (Debian's python3-prometheus-client).

#include "EngineCliHarness.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

namespace opscli {

using namespace enginecli;

inline const QString SummaryName = QStringLiteral("Ardentis.summary.json");

// The run summary of the export folder; a test failure when it is missing or not one JSON object.
inline QJsonObject ReadSummary(const QString& folder)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(ReadFile(folder + "/" + SummaryName), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_TRUE(document.isObject()) << "no run summary in " << folder.toStdString();
    return document.object();
}

// The summary's dataset entries by title.
inline QMap<QString, QJsonObject> DatasetsByTitle(const QJsonObject& summary)
{
    QMap<QString, QJsonObject> datasets;
    for (const QJsonValue& entry : summary.value("datasets").toArray())
        datasets.insert(entry.toObject().value("title").toString(), entry.toObject());
    return datasets;
}

// The lines of the day's log in the log folder.
inline QStringList LogLines(const QString& logFolder)
{
    const QStringList logs = QDir(logFolder).entryList({"*.log"}, QDir::Files);
    EXPECT_EQ(logs.size(), 1) << logFolder.toStdString();
    return logs.isEmpty() ? QStringList() : QString::fromUtf8(ReadFile(logFolder + "/" + logs.first())).split("\r\n");
}

using program::ExportState;

struct MetricSample
{
    QString name;
    QMap<QString, QString> labels;
    double value = 0;
};

struct MetricFamily
{
    QString name;
    QString type;
    QString help;
    QList<MetricSample> samples;
};

// The families of a metrics file as prometheus_client.parser.text_string_to_metric_families reads them;
// `problem` gets the parser's complaint when it refuses the file.
inline QList<MetricFamily> ParseMetrics(const QString& path, QString* problem = nullptr)
{
    static const char* script = R"(
import json, sys
from prometheus_client.parser import text_string_to_metric_families
with open(sys.argv[1], encoding='utf-8') as f:
    families = text_string_to_metric_families(f.read())
    print(json.dumps([{'name': m.name, 'type': m.type, 'help': m.documentation,
                       'samples': [[s.name, s.labels, s.value] for s in m.samples]} for m in families]))
)";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path});
    EXPECT_TRUE(python.waitForFinished(30000));
    const QByteArray err = python.readAllStandardError();
    if (problem)
        *problem = QString::fromUtf8(err);
    if (python.exitCode() != 0) {
        if (!problem)
            ADD_FAILURE() << "the Prometheus parser refused " << path.toStdString() << ":\n" << err.toStdString();
        return {};
    }
    QList<MetricFamily> families;
    for (const QJsonValue& value : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        const QJsonObject object = value.toObject();
        MetricFamily family{object["name"].toString(), object["type"].toString(), object["help"].toString(), {}};
        for (const QJsonValue& sample : object["samples"].toArray()) {
            const QJsonArray fields = sample.toArray();
            MetricSample s{fields[0].toString(), {}, fields[2].toDouble()};
            const QJsonObject labels = fields[1].toObject();
            for (auto it = labels.begin(); it != labels.end(); ++it)
                s.labels.insert(it.key(), it.value().toString());
            family.samples.append(s);
        }
        families.append(family);
    }
    return families;
}

// The value of the sample of that name whose labels include the given ones; NaN when there is none.
inline double MetricValue(const QList<MetricFamily>& families, const QString& name, const QMap<QString, QString>& labels)
{
    for (const MetricFamily& family : families)
        for (const MetricSample& sample : family.samples) {
            if (sample.name != name)
                continue;
            bool matches = true;
            for (auto it = labels.begin(); it != labels.end(); ++it)
                matches = matches && sample.labels.value(it.key()) == it.value();
            if (matches)
                return sample.value;
        }
    return std::numeric_limits<double>::quiet_NaN();
}

} // namespace opscli
