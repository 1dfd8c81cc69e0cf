/*
 * Routes log entries to a dated log file in a folder, opened for appending, and to tab-separated
 * "log" lines on a console stream, through one process-wide instance. instance() creates or
 * updates the object. setFolder, setFileName and later instance() calls all reach setupLogFile,
 * which writes pending lines into the old file, opens the day's file and prunes older dated files.
 * log() filters by level and by the output mask: writeConsole prints and flushes at once, while
 * writeFileLine encodes lines into fileBuffer_, which flush() writes out. The banner block goes
 * through writeFileRaw, which flushes immediately.
 */
#include "app/LogManager.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTime>

#include <array>
#include <cstdio>

using namespace std::chrono;

namespace {

constexpr int LevelNameWidth = 13;
const QString Separator = QString(73, QLatin1Char('-'));
const QString CrLf = QStringLiteral("\r\n");

// The maker's notice and web address of the banner block.
const QString MakerNotice = QStringLiteral("Copyright (c) %1 Corvanta Software. All rights reserved.");
const QString MakerWeb = QStringLiteral("Corvanta Software on the web: www.corvanta-software.example");

// Dated log files of one base name: "<base>-yyyy-MM-dd.log". Matching the exact shape keeps the
// pruning away from other schools' files whose base name merely starts with ours.
bool isDatedLogFileOf(const QString& fileName, const QString& baseName)
{
    // The tail after the base name must be exactly "-", four digits, "-", two digits, "-", two
    // digits and ".log". So with base "app", "app-yyyy-MM-dd.log" written in digits matches, while
    // "apps-…" or "app-old.log" does not.
    static const QRegularExpression datedTail(QStringLiteral("^-\\d{4}-\\d{2}-\\d{2}\\.log$"));
    return fileName.startsWith(baseName) && datedTail.match(fileName.mid(baseName.size())).hasMatch();
}

QString operatingSystemText()
{
    return QSysInfo::prettyProductName() + QStringLiteral(" (kernel ") + QSysInfo::kernelVersion() +
           QStringLiteral(")");
}

// A function-local static that starts empty on first use and is destroyed at program exit, when
// the destructor flushes any collected file lines.
std::unique_ptr<LogManager>& processInstance()
{
    static std::unique_ptr<LogManager> manager;
    return manager;
}

} // namespace

LogManager* LogManager::instance(const QString& name, const QString& baseName, const QString& refresh,
                                 const QString& title, const QString& version, const QString& buildDate)
{
    // On the first call the third argument becomes the log folder. On later calls it only triggers
    // setupLogFile again in the current folder, so the folder set first stays.
    auto& manager = processInstance();
    if (!manager) {
        manager = std::make_unique<LogManager>(name, baseName);
        manager->setFolder(refresh);
    } else {
        // Names are stored directly rather than through setFileName, so a new base name reaches
        // the file only when refresh is not empty or at a later setup.
        if (!name.isEmpty())
            manager->name_ = name;
        if (!baseName.isEmpty())
            manager->baseName_ = baseName;
        if (!refresh.isEmpty())
            manager->setupLogFile();
    }
    // Runs on every call, including plain lookups without arguments, so each call appends another
    // banner block while a file is open.
    manager->writeBanner(title, version, buildDate);
    if (!title.isEmpty())
        manager->writeStarted(title);
    return manager.get();
}

LogManager::LogManager(const QString& name, const QString& baseName, QObject* parent)
    : QObject(parent), name_(name), baseName_(baseName), file_(std::make_unique<QFile>())
{
    // Standard output stays open after this object; the QFile only borrows the descriptor.
    stdoutFile_.open(stdout, QIODevice::WriteOnly, QFileDevice::DontCloseHandle);
    // Null selects the borrowed standard output, so console_ always has a device.
    setConsoleDevice(nullptr);
}

LogManager::~LogManager()
{
    flush();
}

void LogManager::setConsoleDevice(QIODevice* device)
{
    // Flushed before switching, so lines already streamed reach the old device.
    console_.flush();
    console_.setDevice(device ? device : &stdoutFile_);
    console_.setEncoding(QStringConverter::System);
}

void LogManager::setFolder(const QString& folder)
{
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    folder_ = folder;
    setupLogFile();
}

bool LogManager::setFileName(const QString& baseName)
{
    if (baseName.isEmpty())
        return true;
    baseName_ = baseName;
    return setupLogFile();
}

void LogManager::setStyle(const QString& style)
{
    // Cleared on every call, so only the latest "extract" choice is kept. "consoleoff" gives -2,
    // whose console bit is clear and file bit set (file only); "fileoff" gives -3 (console only).
    style_.clear();
    if (style == QLatin1String("off"))
        outputs_ = 0;
    else if (style == QLatin1String("consoleoff"))
        outputs_ = -2;
    else if (style == QLatin1String("fileoff"))
        outputs_ = -3;
    else {
        outputs_ = -1;
        if (style == QLatin1String("extract"))
            style_ = style;
    }
}

void LogManager::setOutputs(int mask)
{
    outputs_ = mask;
}

QString LogManager::datedFileName() const
{
    return baseName_ + QLatin1Char('-') + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) +
           QStringLiteral(".log");
}

bool LogManager::setupLogFile()
{
    const QString method = QStringLiteral("LogManager::setupLogFile");
    if (folder_.isEmpty() || baseName_.isEmpty()) {
        log(8, QStringLiteral("Filename or path not set, cannot setup log file."), method);
        return false;
    }

    const QString path = QDir(folder_).filePath(datedFileName());
    // Pending lines belong to the file being replaced, so they are written before file_ is
    // reassigned.
    flush();
    file_ = std::make_unique<QFile>(path);
    // Always appended to, never emptied: runs sharing a log folder on one day each keep their lines,
    // also when two of them create the day's file at the same moment. Unbuffered, so that each write
    // hands whole lines to the system and lines of two runs never mix.
    const bool opened = file_->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);

    // Pruning runs even when opening failed, and a day's file just created counts among the kept
    // ones.
    pruneOldFiles();

    if (opened) {
        log(7, QStringLiteral("Log file ") + path + QStringLiteral(" setup."), method);
        return true;
    }
    log(3, QStringLiteral("Log file ") + path + QStringLiteral(" cannot be opened."), method);
    return false;
}

void LogManager::pruneOldFiles() const
{
    QDir dir(folder_);
    QStringList dated;
    for (const QString& fileName : dir.entryList(QDir::Files, QDir::Name)) {
        if (isDatedLogFileOf(fileName, baseName_))
            dated.append(fileName);
    }
    // The fixed yyyy-MM-dd shape makes name order date order, so taking from the front removes the
    // oldest: with nine matching files, the two oldest are deleted and seven remain.
    while (dated.size() > KeptLogFiles) {
        dir.remove(dated.takeFirst());
    }
}

bool LogManager::fileExists() const
{
    return file_ && file_->isOpen();
}

QString LogManager::filePath() const
{
    return fileExists() ? file_->fileName() : QString();
}

const QString& LogManager::levelName(int level)
{
    static const std::array<QString, 12> names = [] {
        const std::array<const char*, 12> texts = {"None",  "Emergency", "Alert",       "Critical",
                                                   "Error", "Warning",   "Progress",    "",
                                                   "Informational", "Debug", "Proprietary", ""};
        std::array<QString, 12> padded;
        for (std::size_t i = 0; i < texts.size(); ++i)
            padded[i] = QString::fromLatin1(texts[i]).leftJustified(LevelNameWidth, QLatin1Char(' '));
        return padded;
    }();
    // Levels are shifted up by one: -1 is "None", 4 "Warning", 7 "Informational", 8 "Debug", 9
    // "Proprietary". Level 6, and any level below -1 or above 9, gives a padded empty name.
    const int index = level + 1;
    return names[(index >= 0 && index < int(names.size()) - 1) ? std::size_t(index) : names.size() - 1];
}

void LogManager::log(int level, const QString& message, const QString& method)
{
    // The unsigned casts turn negative levels into large values, so the console takes only levels
    // 0 to 7 and the file only 0 to 9; level -1 reaches neither.
    if ((outputs_ & ConsoleOutput) && unsigned(level) <= 7u)
        writeConsole(level, message, method);
    if ((outputs_ & FileOutput) && unsigned(level) <= 9u)
        writeFileLine(level, message, method);
}

void LogManager::logToFile(int level, const QString& message, const QString& method)
{
    if (unsigned(level) <= 9u)
        writeFileLine(level, message, method);
}

namespace {
// The host reads one protocol line per entry: a driver message spanning lines would leave
// untagged lines behind, so line breaks become blanks on the console (the file keeps them).
QString oneLine(const QString& text)
{
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString line = text;
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}
}

void LogManager::writeConsole(int level, const QString& message, const QString& method)
{
    const QChar tab(QLatin1Char('\t'));
    // Tab-separated columns: "log", the 13-character level name, the time, the method and the
    // message. A level-7 entry, for example, shows "Informational" in the second column.
    console_ << "log" << tab << levelName(level) << tab << QTime::currentTime().toString(QStringLiteral("hh:mm:ss"))
             << tab << oneLine(method) << tab << oneLine(message) << '\n';
    // Flushed per line, so each entry reaches the device as soon as it is logged.
    console_.flush();
}

const QString& LogManager::timeText(system_clock::time_point now)
{
    const auto second = floor<seconds>(now);
    // The text is rebuilt only when the whole second changes, so all entries within one second
    // share one string. The empty check covers the first call, when timeSecond_ still holds its
    // default value.
    if (second != timeSecond_ || timeText_.isEmpty()) {
        timeSecond_ = second;
        timeText_ = QDateTime::fromMSecsSinceEpoch(duration_cast<milliseconds>(second.time_since_epoch()).count())
                        .time()
                        .toString(QStringLiteral("hh:mm:ss"));
    }
    return timeText_;
}

void LogManager::writeFileLine(int level, const QString& message, const QString& method)
{
    if (!fileExists())
        return;
    const auto now = system_clock::now();
    const QString& level13 = levelName(level);
    const QString& time = timeText(now);
    QString line;
    // The extra 8 covers the separators ":" (1), ": " (2), " " (1) and ": " (2) plus the
    // two-character line end.
    line.reserve(name_.size() + time.size() + level13.size() + method.size() + message.size() + 8);
    line.append(name_).append(QLatin1Char(':')).append(time).append(QLatin1String(": ")).append(level13);
    line.append(QLatin1Char(' ')).append(method).append(QLatin1String(": ")).append(message);
    // Proprietary entries must never be readable in the file.
    if (level == 9)
        line = QStringLiteral("proprietary:") + QString::fromLatin1(line.toUtf8().toBase64());
    line.append(CrLf);
    fileBuffer_.append(fileEncoder_.encode(line));
    constexpr qsizetype Block = 32 * 1024;
    // Levels 0 to 7 are written at once. Levels 8 and 9 wait until 32 KiB have collected or a
    // second has passed since the last flush, which is checked only when a new line arrives.
    if (unsigned(level) <= 7u || fileBuffer_.size() >= Block || now - lastFlush_ >= seconds(1))
        flush();
}

void LogManager::writeFileRaw(const QString& text)
{
    fileBuffer_.append(fileEncoder_.encode(text));
    flush();
}

void LogManager::flush()
{
    // The clock restarts even when nothing is pending, so the one-second wait counts from the
    // latest flush call.
    lastFlush_ = system_clock::now();
    if (fileBuffer_.isEmpty())
        return;
    if (fileExists())
        file_->write(fileBuffer_);
    // When no file is open, the collected bytes are dropped rather than kept.
    fileBuffer_.resize(0); // the block's memory is kept for the next lines
}

void LogManager::writeBanner(const QString& title, const QString& version, const QString& buildDate)
{
    if (!fileExists())
        return;
    // Without a title the heading is "Log File"; the title "Sync" gives "Sync File".
    const QString heading = title.isEmpty() ? QStringLiteral("Log File") : title + QStringLiteral(" File");
    QString block = CrLf;
    block += Separator + CrLf + heading + CrLf + MakerNotice.arg(QDate::currentDate().year()) + CrLf + MakerWeb +
             CrLf + Separator + CrLf + CrLf;
    if (!buildDate.isEmpty())
        block += QStringLiteral("Built on       : ") + buildDate + CrLf;
    block += QStringLiteral("Generated on   : ") +
             QDateTime::currentDateTime().toString(QStringLiteral("MMM dd yyyy hh:mm:ss AP")) + CrLf;
    if (!version.isEmpty())
        block += QStringLiteral("Version        : ") + version + CrLf;
    block += QStringLiteral("               : ") + operatingSystemText() + CrLf;
    block += Separator + CrLf;
    writeFileRaw(block);
}

void LogManager::writeStarted(const QString& title)
{
    writeConsole(7, title + QStringLiteral(" started."), QString());
}
