// Fuzzes the command line as the host passes it: parsing, the preparation of the values (folder
// values, password decoding, the validation code), the requirement checks and the commands that
// answer without a database (help, params, defaults, test, version and their validation variants),
// all through SISConfig::processCommandLine of the real application object.
//
// Input: the arguments, one per line. "--path" and "--logpath" are left out, so that no command
// writes status or log files into a folder the input names; the log goes into a temporary folder.
// "--pwdfile", "--pwdcred", "--settings" and "--metrics" are left out too: they would read or write
// files the input names, or wait on standard input.
//
// Checks: no failure escapes; a password given on the command line, encoded (`pwdencode`) or plain
// (`pwd`), and its decoded form never reach standard output, standard error or the log file, and the
// argument memory no longer holds it afterwards.

#include "FuzzSupport.h"

#include "app/BridgeBase.h"
#include "app/BridgeTaskBase.h"
#include "app/LogManager.h"
#include "app/SISMessageWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A pipe that stands in for one of the standard streams; drained after every input.
class CapturedStream {
public:
    explicit CapturedStream(FILE*& stream)
    {
        int ends[2];
        FUZZ_CHECK(pipe2(ends, O_CLOEXEC) == 0, "pipe");
        readEnd_ = ends[0];
        fcntl(readEnd_, F_SETFL, O_NONBLOCK);
        fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);
        stream = fdopen(ends[1], "w");
        setvbuf(stream, nullptr, _IONBF, 0);
    }

    std::string Drain()
    {
        std::string text;
        char buffer[4096];
        ssize_t got;
        while ((got = read(readEnd_, buffer, sizeof buffer)) > 0)
            text.append(buffer, std::size_t(got));
        return text;
    }

private:
    int readEnd_ = -1;
};

struct Environment {
    QTemporaryDir folder;
    CapturedStream out{stdout};
    CapturedStream err{stderr};
};

Environment* environment = nullptr;

bool IsPasswordOption(const std::string& argument)
{
    return argument == "--pwd" || argument == "--pwdencode";
}

bool StartsWith(const std::string& text, std::string_view prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// How a text reaches the outputs: as UTF-8 of the framework string the argument became.
std::string AsWritten(const std::string& bytes)
{
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size())).toUtf8().toStdString();
}

std::string ReadAndRemoveLog()
{
    LogManager* log = LogManager::instance();
    const QString path = log->filePath();
    if (path.isEmpty())
        return {};
    QFile file(path);
    std::string text;
    if (file.open(QIODevice::ReadOnly))
        text = file.readAll().toStdString();
    QFile::remove(path);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static int argc = 1;
    static char name[] = "ardentis-extractor";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
    environment = new Environment;
    // Fuzzed --path and --logpath values are often relative: keep the folders they create inside the
    // temporary folder, not wherever the fuzzer was started.
    QDir::setCurrent(environment->folder.path());
    // Nothing outside the temporary folder: no configuration file of the host machine, no alphabet.
    qputenv("ARDENTIS_COMMON_APPDATA", environment->folder.filePath(QStringLiteral("none")).toUtf8());
    qunsetenv("ARDENTIS_PASSWORD_ALPHABET");
    qunsetenv("ARDENTIS_METRICS");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> arguments{"ardentis-extractor"};
    for (std::string& argument : fuzz::Split(fuzz::AsText(data, size), '\n')) {
        if (argument == "--path" || argument == "--logpath" || StartsWith(argument, "--path=") ||
            StartsWith(argument, "--logpath=") || StartsWith(argument, "--pwdfile") || StartsWith(argument, "--pwdcred") ||
            StartsWith(argument, "--settings") || StartsWith(argument, "--metrics"))
            continue;
        arguments.push_back(std::move(argument));
    }
    if (arguments.size() > 64)
        return 0;

    LogManager* log = LogManager::instance(QStringLiteral("Ardentis"));
    log->setStyle(QString());
    log->setFolder(environment->folder.path());
    log->setFileName(QStringLiteral("fuzz"));
    SISMessageWriter::instance()->clearMessages();

    // The program overwrites password values in the argument memory it is given.
    std::vector<std::string> memory = arguments;
    std::vector<char*> argv;
    for (std::string& argument : memory)
        argv.push_back(argument.data());
    QString pwd, pwdencode, usage;
    {
        BridgeBase bridge(std::make_unique<BridgeTaskBase>());
        bridge.processCommandLine(int(argv.size()), argv.data());
        pwd = bridge.value(QStringLiteral("pwd"));
        pwdencode = bridge.value(QStringLiteral("pwdencode"));
        usage = bridge.usageText(QStringLiteral("ardentis-extractor"));
    }
    const std::string written =
        environment->out.Drain() + "\n" + environment->err.Drain() + "\n" + ReadAndRemoveLog();

    // The password texts: what the parser stored, and what the arguments say whether parsing got
    // there or not.
    std::vector<std::string> secrets{pwd.toStdString(), pwdencode.toStdString()};
    std::vector<bool> carrier(arguments.size(), false);
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        for (std::string_view option : {"--pwd=", "--pwdencode="}) {
            if (StartsWith(arguments[i], option)) {
                secrets.push_back(arguments[i].substr(option.size()));
                carrier[i] = true;
            }
        }
        // An argument that begins with "--" is read as the next option, not as the value.
        if (IsPasswordOption(arguments[i - 1]) && !carrier[i] && !StartsWith(arguments[i], "--")) {
            secrets.push_back(arguments[i]);
            carrier[i] = true;
        }
    }
    // Text the program may show for reasons of its own: every other argument and the usage text.
    std::string shown = usage.toStdString();
    for (std::size_t i = 0; i < arguments.size(); ++i)
        if (!carrier[i])
            shown += "\n" + AsWritten(arguments[i]);

    // What ps and /proc/<pid>/cmdline would show: the password values, as far as the program sees
    // the arguments (up to a zero byte), are now as many "x"; everything else is as it was.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string seen = arguments[i].c_str();
        std::string expected = seen;
        if (IsPasswordOption(arguments[i - 1].c_str()) && !StartsWith(seen, "--"))
            expected.assign(seen.size(), 'x');
        for (std::string_view option : {"--pwd=", "--pwdencode="})
            if (StartsWith(seen, option))
                expected = std::string(option) + std::string(seen.size() - option.size(), 'x');
        FUZZ_CHECK(memory[i].size() == arguments[i].size() && std::strcmp(memory[i].c_str(), expected.c_str()) == 0,
                   "argument memory " + fuzz::Printable(memory[i].c_str()) + " for " + fuzz::Printable(seen));
    }

    for (const std::string& secret : secrets) {
        const std::string text = AsWritten(secret);
        // "--pwd=--x" pushes "--x" back as an argument of its own, which the grammar reads as an
        // option and names in its warning: a plain password cannot begin with "--".
        if (text.size() < 6 || shown.find(text) != std::string::npos || StartsWith(text, "--"))
            continue;
        FUZZ_CHECK(written.find(text) == std::string::npos,
                   "password " + fuzz::Printable(text) + " written: " + fuzz::Printable(written));
    }
    return 0;
}
