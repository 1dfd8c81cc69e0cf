// Fuzzes the reading of the destination application's configuration file, KQConfig.xml, by the
// `defaults` command: the file is written by another program and may be anything.
//
// Input: the file's text.
//
// Checks: reading never fails; the host always sees exactly one start_progress first and one
// end_progress last, and each school's settings between a start_setting and an end_setting; every
// school gives its six settings.

#include "FuzzSupport.h"

#include "app/KQConfig.h"

#include <QDomElement>
#include <QFile>
#include <QTemporaryDir>

namespace {

class RecordingReport : public KQConfig::DefaultsReport {
public:
    void log(int, const QString&, const QString&) override {}
    void progress(const QString& type, int) override { events.push_back(type.toStdString()); }
    void setting(const QString& type, int) override { events.push_back(type.toStdString()); }
    void schoolSettings(const QDomElement& school) override
    {
        events.push_back("school");
        FUZZ_CHECK(KQConfig::schoolSettings(school).size() == 6, "settings of a school");
    }

    std::vector<std::string> events;
};

std::string Describe(const std::vector<std::string>& events)
{
    std::string text;
    for (const std::string& event : events)
        text += event + " ";
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("KQConfig.xml"));
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "temporary file");
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }

    RecordingReport report;
    const int result = KQConfig::runDefaults(path, QString(), report);
    const std::vector<std::string>& events = report.events;
    const std::string what = Describe(events);
    FUZZ_CHECK(result == 0 || result == 1, what);
    FUZZ_CHECK(events.size() >= 2 && events.front() == "start_progress" && events.back() == "end_progress", what);
    for (std::size_t i = 1; i + 1 < events.size(); ++i) {
        FUZZ_CHECK(events[i] != "start_progress" && events[i] != "end_progress", what);
        // Inside: start_setting, school, end_setting, in threes.
        static const char* const cycle[] = {"start_setting", "school", "end_setting"};
        FUZZ_CHECK(events[i] == cycle[(i - 1) % 3], what);
    }
    FUZZ_CHECK((events.size() - 2) % 3 == 0, what);
    FUZZ_CHECK(result == 0 || events.size() == 2, what);
    return 0;
}
