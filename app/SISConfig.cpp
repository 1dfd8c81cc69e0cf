/*
 * Turns one command line into one command for the bridge and returns the process exit code. The
 * parser fills command_, switches_ and values_. Gaps are then filled from a settings file,
 * passwords are read and decoded, and the command is dispatched to params, defaults, test, run or
 * version, each ending through exitCommand. The task object in task_ does the extraction; the
 * constructor wires its signals to the message writer and the log, and error lines from it or from
 * this object are collected in errorsSent_ for the run summary. A run takes the export folder's
 * lock, completes any interrupted file commit, writes a running status file, executes the task,
 * then writes the metrics file and the run summary. processCommandLine must be called first,
 * because it fetches the log manager and fills the values every later step reads.
 */
#include "app/SISConfig.h"

#include "app/BridgeTaskBase.h"
#include "app/CodePageSetting.h"
#include "app/LogManager.h"
#include "app/OptionParser.h"
#include "app/PasswordDecoder.h"
#include "app/PasswordSource.h"
#include "app/ProcessArguments.h"
#include "app/RunMetrics.h"
#include "app/SISMessageWriter.h"
#include "app/SettingsFile.h"
#include "foundation/AtomicFile.h"
#include "foundation/FileSetCommit.h"
#include "foundation/FolderLock.h"
#include "foundation/Termination.h"
#include "foundation/XException.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Method label attached to log lines written during command-line processing and the run.
const QString kMethod = QStringLiteral("SISConfig::processCommandLine");
const QString kRunningStatusFile = QStringLiteral("BridgeStatus.tmp");
// Text that stands in for a password value wherever arguments are written to the log.
const QString kHiddenValue = QStringLiteral("(internal only)");

// Letters and digits are accepted only in their ASCII ranges, plus the punctuation in extra.
// Spaces, slashes, backslashes, colons and any non-ASCII character are rejected, so logBaseName
// turns them into '_'.
bool isSafeLogNameChar(QChar c)
{
    static const QString extra = QStringLiteral(",^&'@{}[]$=!-#()%.+~_");
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || extra.contains(c);
}

// A home folder the log may fall back into: an existing folder other than the file system's root
// (system accounts often have "/" or "/nonexistent").
bool isUsableHome(const QString& home)
{
    // cleanPath makes "/", "//" and "/." all compare equal to the root, so none of them counts; a
    // relative or missing path fails too.
    return QDir::isAbsolutePath(home) && QDir::cleanPath(home) != QLatin1String("/") && QFileInfo(home).isDir();
}

// A folder of this account alone under the system's temporary folder: created private, and only
// used when it is a real folder owned by the account and closed to others.
QString privateTemporaryFolder()
{
    // The effective user id in the name keeps each account's folder apart; uid 1000, for example,
    // gives a name ending in "-1000".
    const QString folder = QDir::tempPath() + QStringLiteral("/ardentis-extractor-") + QString::number(::geteuid());
    const QByteArray name = QFile::encodeName(folder);
    ::mkdir(name.constData(), 0700);
    // lstat rather than stat, so a symbolic link at the name is seen as a link, fails S_ISDIR and
    // is refused instead of followed. The owner must be the effective user and no group or other
    // bits may be set; mode 0755, for example, fails because 0755 & 077 is 055.
    struct stat info;
    if (::lstat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
        (info.st_mode & 077) != 0)
        return QString();
    return folder;
}

// Where the log goes when the log folder cannot be written: the account's documents folder, or,
// for an account without a usable home, its private temporary folder; empty when there is none.
QString fallbackLogFolder()
{
    // HOME is tried first. When it is unusable, the password database's home for the effective
    // user is tried, which covers processes started with no HOME or a bad one.
    if (isUsableHome(qEnvironmentVariable("HOME")))
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // getpwuid can return null, or a record with no pw_dir; both give an empty home, which
    // isUsableHome rejects.
    const passwd* account = ::getpwuid(::geteuid());
    const QString home = account && account->pw_dir ? QFile::decodeName(account->pw_dir) : QString();
    if (isUsableHome(home))
        return home + QStringLiteral("/Documents");
    return privateTemporaryFolder();
}
}

// Only task_ is owned here; the writer is the shared SISMessageWriter instance. Each task output
// signal is forwarded to the writer slot of the same kind, so the task never calls the writer
// itself.
SISConfig::SISConfig(std::unique_ptr<BridgeTaskBase> task, QObject* parent)
    : AppBase(parent), task_(std::move(task))
{
    appFrameworkVersion_ = QStringLiteral("1.0.0.2");
    // connection and school are the groups that the run command depends on in addGlobalParams.
    addGroup(QStringLiteral("connection"));
    addGroup(QStringLiteral("school"));

    SISMessageWriter* writer = SISMessageWriter::instance();
    BridgeTaskBase* t = task_.get();
    connect(t, &AppTaskBase::writeLog, logManager_, &LogManager::log);
    connect(t, &AppTaskBase::writeVersion, writer, &SISMessageWriter::outVersion);
    connect(t, &AppTaskBase::writeParams, writer, &SISMessageWriter::outParams);
    connect(t, &AppTaskBase::writeHiddenParam, writer, &SISMessageWriter::outHiddenParam);
    connect(t, &AppTaskBase::writeList, writer, &SISMessageWriter::outList);
    connect(t, &AppTaskBase::writeFile, writer, &SISMessageWriter::outFile);
    connect(t, &AppTaskBase::writeNumber, writer, &SISMessageWriter::outNumber);
    connect(t, &AppTaskBase::writeDate, writer, &SISMessageWriter::outDate);
    connect(t, &AppTaskBase::writeTest, writer, &SISMessageWriter::outTest);
    connect(t, &AppTaskBase::writeProgress, writer, &SISMessageWriter::outProgress);
    connect(t, &AppTaskBase::writeProgressIncrement, writer, &SISMessageWriter::outProgress_increment);
    connect(t, &AppTaskBase::writeProgressWarning, writer, &SISMessageWriter::outProgress_warning);
    connect(t, &AppTaskBase::writeSetting, writer, &SISMessageWriter::outSetting);
    // qOverload selects the four-string overload of outSetting_increment; a plain member pointer
    // to an overloaded slot would be ambiguous.
    connect(t, &AppTaskBase::writeSettingIncrement, writer,
            qOverload<const QString&, const QString&, const QString&, const QString&>(
                &SISMessageWriter::outSetting_increment));
    connect(t, &AppTaskBase::writeWarning, writer, &SISMessageWriter::outWarning);
    connect(t, &AppTaskBase::writeMissing, writer, &SISMessageWriter::outMissing);
    connect(t, &AppTaskBase::writeError, writer, &SISMessageWriter::outError);
    connect(t, &AppTaskBase::clearMessages, writer, &SISMessageWriter::clearMessages);

    // Errors from both this object and the task reach this lambda as well as the writer, so
    // finishRunRecords can put every error line in the run summary, even for a run that fails
    // early.
    const auto noteError = [this](const QString& key, const QString& message) { errorsSent_.append({key, message}); };
    connect(this, &AppBase::writeError, this, noteError);
    connect(t, &AppTaskBase::writeError, this, noteError);
}

SISConfig::~SISConfig() = default;

void SISConfig::addGlobalParams()
{
    const QString global = QStringLiteral("global");
    const QString all = QStringLiteral("Extract All Data");
    const QString allHelp = QStringLiteral("Extract all available data.");
    // all, att and demo share one display name and help text; only the switch key differs, and
    // dispatch turns att and demo into the run mode.
    addParam(global, "all", all, "switch", allHelp);
    addParam(global, "att", all, "switch", allHelp);
    addParam(global, "demo", all, "switch", allHelp);
    addParam(global, "help", "Help", "switch", "Show command line usage.");
    addParam(global, "group", "Group", "default", "Set group.");
    addParam(global, "paramkey", "Param Key", "default", "Return parameter information");
    addParam(global, "path", "PDE Folder", "folder", "Set the PDE Folder");
    addParam(global, "logpath", "Log Folder", "folder", "Set the Log Folder");
    addParam(global, "log", "Log", "default", "Set the logging style.");
    addParam(global, "validate", "Validate", "default", "Validate command line interface features.");
    addParam(global, "inactivedate", "Inactive Date", "default",
             "Include Inactive Staff and Students after this date.");
    addParam(global, "year", "SchoolYear", "default", "School Year, hidden used for testing");
    addParam(global, "teacher", "Teacher", "bridgelist", "List of teachers available in associated bridge");

    // These are checked by checkCommandRequirements once the values are prepared; a non-zero
    // answer ends the command with exit code 1 before dispatch. Beyond its path requirement, run
    // also depends on the connection and school groups.
    addCommandRequirement("params", {"group"});
    addCommandRequirement("params", {"paramkey"});
    addCommandRequirement("test", {"group"});
    addCommandRequirement("run", {"path"});
    addCommandDependency("run", "connection");
    addCommandDependency("run", "school");
}

void SISConfig::addSchedulingOptions()
{
    // Plain option names that the parser accepts as --settings and --metrics; applySettingsFile
    // and finishRunRecords read their values.
    registry_.addOptionName(QStringLiteral("settings"));
    registry_.addOptionName(QStringLiteral("metrics"));
}

ParamDef* SISConfig::addParam(const QString& group, const QString& key, const QString& name, const QString& type,
                              const QString& help, const QString& defaultValue)
{
    // For a password key containing "encode", such as "passencode", the options "passfile" and
    // "passcred" are registered too, so that readPasswordSources can find a file or credential for
    // it.
    ParamDef* def = addParamAs(QStringLiteral("SISConfig::addParam"), group, key, name, type, help, defaultValue);
    // Other accounts can read a command line, so a scheduled job gives the password another way: a
    // file (or standard input), or a systemd credential. The host keeps to the encoded option.
    if (const QString plainKey = QString(key).remove(QLatin1String("encode"));
        type == QLatin1String("password") && plainKey != key) {
        registry_.addOptionName(plainKey + QLatin1String("file"));
        registry_.addOptionName(plainKey + QLatin1String("cred"));
    }
    // The district parent is added only when a district option was registered before this call, so
    // district must be added ahead of school and year for them to hang under it.
    if (def && registry_.optionNames().contains(QLatin1String("district")) &&
        (key == QLatin1String("school") || key == QLatin1String("year")))
        def->parentKeys.insert(QStringLiteral("district"), QString());
    return def;
}

QString SISConfig::logBaseName(const QString& shortName, const QString& siteLabel, const QString& school)
{
    // Parts are joined with "-" even when empty; "App", "" and "North/East" give
    // "App--North_East".
    QString name = shortName + "-" + siteLabel + "-" + school;
    for (QChar& c : name)
        if (!isSafeLogNameChar(c))
            c = QLatin1Char('_');
    return name;
}

QStringList SISConfig::passwordKeys() const
{
    QStringList keys;
    // A password key without "encode" is appended twice, because removing nothing leaves it
    // unchanged; the duplicate only repeats the same check in loggableArguments.
    for (const QString& key : registry_.optionNames()) {
        const ParamDef* def = definition(key);
        if (def && def->type == QLatin1String("password")) {
            keys.append(key);
            QString plainKey = key;
            keys.append(plainKey.remove(QLatin1String("encode")));
        }
    }
    return keys;
}

QStringList SISConfig::loggableArguments(const QStringList& arguments) const
{
    // Password values never reach the log, whether given as --key=value or as --key value.
    const QStringList secretKeys = passwordKeys();
    QStringList shown;
    bool hideNext = false;
    for (const QString& argument : arguments) {
        // The text after a password option is hidden unless it is another option: a password that
        // begins with one "-" is still a password, even though the parser cannot take it as one.
        if (hideNext && !argument.startsWith(QLatin1String("--"))) {
            shown.append(kHiddenValue);
            hideNext = false;
            continue;
        }
        // Cleared here, so a flag set by a password option never carries past a following "--"
        // option.
        hideNext = false;
        QString text = argument;
        for (const QString& key : std::as_const(secretKeys)) {
            const QString option = "--" + key;
            if (argument == option)
                hideNext = true;
            else if (argument.startsWith(option + "="))
                text = option + "=" + kHiddenValue;
        }
        shown.append(text);
    }
    return shown;
}

int SISConfig::processCommandLine(int argc, char** argv)
{
    // Fetched first because writeLog handling and the later steps use logManager_.
    logManager_ = LogManager::instance(appShortName_);
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromUtf8(argv[i]));
    // Given argv and the password keys before the arguments are logged or parsed.
    OverwriteOptionValues(argc, argv, passwordKeys());
    values_[QStringLiteral("apppath")] = arguments.value(0);
    programPath_ = arguments.value(0);
    // Arguments are logged one per line at level 8 with password values masked; the same masked
    // list is reused in the help exit message.
    for (const QString& argument : loggableArguments(arguments))
        emit writeLog(8, "Arguments: " + argument, kMethod);

    // The parser writes straight into command_, switches_ and values_. It knows only the names
    // registered by now, so the scheduling options must be registered before this call.
    OptionParser parser(arguments.value(0), arguments.mid(1));
    parser.setCommandTarget(&command_);
    for (const QString& key : registry_.switchNames())
        parser.addSwitch(key, &switches_);
    for (const QString& key : registry_.optionNames())
        parser.addOption(key, &values_);
    qInstallMessageHandler(AppBase::qMessageOutput);

    const OptionParser::Result parsed = parser.parse();
    // A DoubleDash result ends with exit code 2, bypassing exitCommand, so no usage text or error
    // line is written.
    if (parsed == OptionParser::Result::DoubleDash)
        return 2;
    const bool succeeded = parsed == OptionParser::Result::Succeeded;
    emit writeLog(8, QStringLiteral("Parsing arguments ") + (succeeded ? "succeeded." : "failed."),
                  QStringLiteral("SISConfig:::processCommandLine"));
    // A parse failure, the help command and the --help switch all print usage and end with code 1.
    if (!succeeded || command_ == QLatin1String("help") || switchValue(QStringLiteral("help"))) {
        SISMessageWriter::instance()->writeUsage(usageText(parser.programName()));
        commandHelp();
        return exitCommand(1, QString(), "args: " + loggableArguments(arguments).join(QStringLiteral(", ")));
    }

    // Checked only for run, the one command that uses the mode that dispatch derives from these
    // switches.
    if (command_ == QLatin1String("run") && switchValue(QStringLiteral("att")) && switchValue(QStringLiteral("demo"))) {
        // Together they would export nothing and yet report success.
        const QString message = QStringLiteral("--att (the attendance update only) and --demo (the full export only) "
                                               "cannot be used together.");
        emit writeLog(3, message, kMethod);
        emit writeError(QStringLiteral("options"), message);
        SISMessageWriter::instance()->writeUsage(usageText(parser.programName()));
        commandHelp();
        return exitCommand(1, QString(), QString());
    }

    // The settings file is applied before the code page, the passwords and the requirement checks,
    // so a value taken from the file counts for all of them.
    if (!applySettingsFile()) {
        emptyProgress();
        return exitCommand(1, value(QStringLiteral("path")), QStringLiteral("Failed reading the settings file."));
    }

    // Before the password is decoded: its character codes are those of the files' code page.
    if (const QString problem = ApplyCodePageSetting(); !problem.isEmpty()) {
        emit writeLog(3, problem, kMethod);
        emit writeError(QStringLiteral("Code Page"), problem);
        emptyProgress();
        return exitCommand(1, value(QStringLiteral("path")), problem);
    }

    // prepareValues runs even when reading a password failed, so the validate settings are known
    // before that early exit.
    const bool passwordRead = readPasswordSources();
    prepareValues();
    if (!passwordRead) {
        emptyProgress();
        return exitCommand(1, value(QStringLiteral("path")), QStringLiteral("Failed reading the password."));
    }
    if (checkCommandRequirements(command_) != 0) {
        emptyProgress();
        return exitCommand(1, QString(), QString());
    }
    const QString folder = value(QStringLiteral("path"));
    const QString style = value(QStringLiteral("log"));
    logManager_->setStyle(style);
    // Only the style "extract" is kept in logStyle_; runCommand and commandRun then set the log
    // manager's outputs to -2.
    logStyle_ = style == QLatin1String("extract") ? style : QString();
    return dispatch(folder);
}

bool SISConfig::applySettingsFile()
{
    const QString path = value(QStringLiteral("settings"));
    if (path.isEmpty())
        return true;
    QString problem;
    const std::optional<QMap<QString, QString>> settings = SettingsFile::Read(path, problem);
    if (!settings) {
        emit writeLog(3, problem, kMethod);
        emit writeError(QStringLiteral("Settings File"), problem);
        return false;
    }
    // Command-line values win: a setting fills a key only while its value is still empty. A school
    // given on the command line keeps its value, while a dsn found only in the file is taken. Keys
    // are copied as they stand, whether or not they are registered options.
    for (auto setting = settings->begin(); setting != settings->end(); ++setting)
        if (value(setting.key()).isEmpty())
            values_[setting.key()] = setting.value();
    return true;
}

bool SISConfig::readPasswordSources()
{
    for (const QString& key : registry_.optionNames()) {
        const ParamDef* def = definition(key);
        const QString plainKey = QString(key).remove(QLatin1String("encode"));
        // Only encoded password keys have file and cred companions, matching what addParam
        // registered.
        if (!def || def->type != QLatin1String("password") || plainKey == key)
            continue;
        const QString fileKey = plainKey + QLatin1String("file");
        const QString credentialKey = plainKey + QLatin1String("cred");
        const QString file = value(fileKey);
        const QString credential = value(credentialKey);
        if (file.isEmpty() && credential.isEmpty())
            continue;
        QStringList given;
        // All four ways count. --passencode given with --passfile, for example, is refused with
        // both listed; password then stays empty and the method returns false.
        for (const QString& way : {key, plainKey, fileKey, credentialKey})
            if (!value(way).isEmpty())
                given.append("--" + way);
        QString problem;
        std::optional<QString> password;
        if (given.size() > 1)
            problem = "The password is given more than once (" + given.join(QStringLiteral(", ")) +
                      "): give it one way only.";
        else if (!file.isEmpty())
            password = file == QLatin1String("-") ? passwordsource::FromStandardInput(problem)
                                                  : passwordsource::FromFile(file, problem);
        else
            password = passwordsource::FromCredential(credential, problem);
        if (!password) {
            emit writeLog(3, problem, kMethod);
            emit writeError(file.isEmpty() ? credentialKey : fileKey, problem);
            return false;
        }
        // The password goes into the plain key. Since the encoded key was left empty,
        // prepareValues skips it and the value read here stands.
        values_[plainKey] = *password;
    }
    return true;
}

void SISConfig::prepareValues()
{
    for (const QString& key : registry_.optionNames()) {
        const ParamDef* def = definition(key);
        // In every folder or file value, each '"' becomes '\'. Indexing values_ creates an empty
        // entry for a key that was not given.
        if (def && (def->type == QLatin1String("folder") || def->type == QLatin1String("file")))
            values_[key].replace(QLatin1Char('"'), QLatin1Char('\\'));
    }

    QString alphabetProblem;
    // The alphabet is loaded once. A problem with it is logged for each password key that has a
    // value, and decoding still proceeds with the alphabet returned.
    const QString alphabet = PasswordDecoder::alphabet(&alphabetProblem);
    for (const QString& key : registry_.optionNames()) {
        const ParamDef* def = definition(key);
        const QString encoded = value(key);
        if (!def || def->type != QLatin1String("password") || encoded.isEmpty())
            continue;
        QString plainKey = key;
        plainKey.remove(QLatin1String("encode"));
        if (plainKey == key)
            continue;
        if (!alphabetProblem.isEmpty())
            emit writeLog(3, alphabetProblem, QStringLiteral("SISConfig::processCommandLine"));
        // A decode failure is only a warning: the plain key keeps its earlier value and the
        // command goes on.
        if (const auto plain = PasswordDecoder::decode(encoded, alphabet)) {
            values_[plainKey] = *plain;
        } else {
            const QString problem = key + " is not a valid encoded password (odd number of symbols).";
            emit writeLog(3, problem, kMethod);
            emit writeWarning(key, problem);
        }
    }

    bool converted = false;
    // Validation is on only when --validate holds a base-10 integer. "3" gives code 3; an empty
    // value or "x" leaves validating_ false and the code 0.
    const int code = value(QStringLiteral("validate")).toInt(&converted, 10);
    validating_ = converted;
    validationCode_ = converted ? code : 0;
}

int SISConfig::dispatch(const QString& folder)
{
    // The mode is -1 with neither switch and 1 with --demo. With --att it is -1 & 2 = 2. Both
    // switches would give 1 & 2 = 0, which processCommandLine refuses for run.
    int mode = -1;
    if (switchValue(QStringLiteral("demo")))
        mode = 1;
    if (switchValue(QStringLiteral("att")))
        mode &= 2;

    if (command_ == QLatin1String("params")) {
        QString message;
        // A validation gets validationCode_ and leaves the message to the validator; a normal
        // params call that returns 1 gets a fixed message instead.
        int result = validating_ ? validateParams(validationCode_, message) : commandParams(message);
        if (!validating_ && result == 1)
            message = QStringLiteral("Failed retrieving parameters.");
        return exitCommand(result, folder, message);
    }
    if (command_ == QLatin1String("defaults")) {
        const int result = validating_ ? validateDefaults(validationCode_) : commandDefaults();
        return exitCommand(result, folder, QStringLiteral("Failed retrieving default settings."));
    }
    if (command_ == QLatin1String("test")) {
        // test writes a log header and tests the group named by --group, which the test
        // requirement makes mandatory.
        LogHeader(QString());
        QString message = QStringLiteral("Failed testing parameters.");
        const QString group = value(QStringLiteral("group"));
        const int result =
            validating_ ? validateTest(validationCode_, group, message) : commandTest(group, message);
        return exitCommand(result, folder, message);
    }
    if (command_ == QLatin1String("run"))
        return runCommand(folder, mode);
    if (command_ == QLatin1String("version")) {
        const int result = validating_ ? validateVersion(validationCode_) : commandVersion();
        return exitCommand(result, folder, QStringLiteral("Failed retrieving version."));
    }
    reportProblem("This command has not been defined: " + command_);
    return exitCommand(1, folder, QStringLiteral("Command not defined."));
}

void SISConfig::startRunLog(const QString& folder)
{
    // --logpath wins; without it, the log goes into the export folder.
    QString logFolder = value(QStringLiteral("logpath"));
    if (logFolder.isEmpty())
        logFolder = folder;
    const QString baseName = logBaseName(appShortName_, siteLabel_, value(QStringLiteral("school")));
    logManager_->setFolder(logFolder);
    // The fallback is taken when setFileName fails or no file exists afterwards. It changes only
    // the folder, so the base name stays. With no fallback, only the error line is sent.
    if (logManager_->setFileName(baseName) && logManager_->fileExists())
        return;
    const QString fallback = fallbackLogFolder();
    const QString failed = "Could not write to: " + QDir(logFolder).filePath(baseName) + ".";
    if (fallback.isEmpty()) {
        emit writeError(QStringLiteral("Log File Error"), failed + " No other folder to write to; logging to the console only.");
        return;
    }
    emit writeError(QStringLiteral("Log File Error"), failed + " Will now write to: " + QDir(fallback).filePath(baseName));
    logManager_->setFolder(fallback);
}

void SISConfig::writeRunningStatus(const QString& folder)
{
    const QString path = QDir(folder).filePath(kRunningStatusFile);
    // One Latin-1 line ending in CRLF: a yyyy/MM/dd hh:mm:ss timestamp, a tab, then "Extract
    // Running". A failed write is only logged and the run goes ahead.
    const QString line =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")) + "\tExtract Running";
    try {
        AtomicFile::Write(path, line.toLatin1() + "\r\n");
    } catch (const XException& error) {
        emit writeLog(3, "Could not write: " + path + " (" + QString::fromLocal8Bit(error.what()) + ")",
                      QStringLiteral("SISConfig::processCommandLine"));
    }
}

SISConfig::FolderAccess SISConfig::lockExportFolder(const QString& folder, FolderLock& lock)
{
    const QString method = QStringLiteral("SISConfig::lockExportFolder");
    const QString lockName = folderLockName();
    QString problem;
    // A problem with the configured wait is logged as a warning, and the returned wait is used
    // anyway.
    const std::chrono::seconds wait = FolderLock::ConfiguredWait(&problem);
    if (!problem.isEmpty())
        emit writeLog(4, problem, method);
    try {
        // The zero-wait attempt decides whether waiting is needed, so the waiting message, naming
        // the holder and the wait, appears only when another run holds the folder.
        if (lock.Acquire(folder, lockName, std::chrono::milliseconds(0)))
            return FolderAccess::Granted;
        emit writeLog(4,
                      QStringLiteral("Another run (%1) is working in the export folder %2; waiting up to %3 s for it.")
                          .arg(lock.Holder(), folder)
                          .arg(wait.count()),
                      method);
        // This attempt blocks for up to the configured wait; a failure means the holder kept the
        // folder past that time.
        if (lock.Acquire(folder, lockName, wait))
            return FolderAccess::Granted;
        const QString message = QStringLiteral("Another run (%1) kept the export folder %2 for more than %3 s; this run "
                                               "did not start and changed nothing.")
                                    .arg(lock.Holder(), folder)
                                    .arg(wait.count());
        emit writeLog(3, message, method);
        emit writeError(QStringLiteral("Export Folder Busy"), message);
        return FolderAccess::Busy;
    } catch (const XException& error) {
        const QString message = QString::fromLocal8Bit(error.what());
        emit writeLog(3, message, method);
        // An exception during a stop request counts as Busy, so runCommand exits without the
        // extraction's failure message; any other exception is Failed.
        if (Termination::Requested()) {
            emit writeError(QStringLiteral("Export Folder Busy"), message + " It changed nothing.");
            return FolderAccess::Busy;
        }
        emit writeError(QStringLiteral("Export Folder Error"), message);
        return FolderAccess::Failed;
    }
}

bool SISConfig::finishInterruptedCommit(const QString& folder)
{
    const QString method = QStringLiteral("SISConfig::finishInterruptedCommit");
    try {
        const FileSetCommit::Recovery recovery = FileSetCommit::Recover(folder);
        // Files put in place are logged at level 4 and discarded files at level 7; a recovery with
        // neither writes nothing.
        if (recovery.placed > 0)
            emit writeLog(4,
                          QStringLiteral("A run was interrupted while putting its files in place; its other %1 "
                                         "file(s) are now in place.")
                              .arg(recovery.placed),
                          method);
        if (recovery.discarded > 0)
            emit writeLog(7, QStringLiteral("Removed %1 file(s) of a run that did not finish.").arg(recovery.discarded),
                          method);
        return true;
    } catch (const XException& error) {
        const QString message = QString::fromLocal8Bit(error.what());
        emit writeLog(3, message, method);
        emit writeError(QStringLiteral("Extraction Error"), message);
        return false;
    }
}

int SISConfig::runCommand(const QString& folder, int mode)
{
    Termination::Install();
    startRunLog(folder);
    // The summary's start time is taken here, before any lock wait.
    RunSummary summary = startRunSummary(folder, mode);

    // One run at a time in an export folder, held until this run's status files are written. A run
    // that does not get the folder leaves everything in it, the status files and the run summary
    // included, to the run that has it. A folder that cannot even be created holds nothing to
    // protect: the extraction reports it.
    FolderLock lock;
    // When mkpath fails, no lock is taken and the run goes on without one: holdsFolderLock_ is
    // false and the lock-only steps below are skipped.
    if (QDir().mkpath(folder)) {
        switch (lockExportFolder(folder, lock)) {
        case FolderAccess::Granted:
            break;
        // No folder is passed to exitCommand, and finishRunRecords is told the folder is not held,
        // so nothing of this run is written into the folder the other run owns.
        case FolderAccess::Busy:
            emptyProgress();
            finishRunRecords(summary, 1, false);
            return exitCommand(1, QString(), QString());
        case FolderAccess::Failed:
            emptyProgress();
            finishRunRecords(summary, 1, false);
            return exitCommand(1, folder, QStringLiteral("Failed on extraction."));
        }
    }
    holdsFolderLock_ = lock.IsHeld();
    QDir dir(folder);
    // Finished markers are removed before the run starts, so an old marker is never read as this
    // run's.
    QFile::remove(dir.filePath(QStringLiteral("finished.tmp")));
    QFile::remove(dir.filePath(appFinishedFile_));
    // Marking the start and recovering an interrupted commit both change the folder, so both
    // happen only under the lock.
    if (lock.IsHeld()) {
        if (!markRunStarted(folder)) {
            emptyProgress();
            finishRunRecords(summary, 1, true);
            return exitCommand(1, QString(), QString());
        }
        if (!finishInterruptedCommit(folder)) {
            emptyProgress();
            finishRunRecords(summary, 1, true);
            return exitCommand(1, folder, QStringLiteral("Failed on extraction."));
        }
    }

    // The previous status is read before writeRunningStatus overwrites it. Only a file containing
    // "Succeeded", in any case, sets logSchema to "false"; a missing file or any other text gives
    // "true".
    QFile previous(dir.filePath(kRunningStatusFile));
    const bool previousSucceeded = previous.open(QIODevice::ReadOnly) &&
                                   QString::fromLatin1(previous.readAll()).contains(QLatin1String("Succeeded"),
                                                                                    Qt::CaseInsensitive);
    previous.close();
    values_[QStringLiteral("logSchema")] = previousSucceeded ? QStringLiteral("false") : QStringLiteral("true");

    writeRunningStatus(folder);
    LogHeader(QString());
    if (logStyle_ == QLatin1String("extract"))
        logManager_->setOutputs(-2);

    const int result = validating_ ? validateRun(validationCode_) : commandRun(mode);
    // Records are written whatever the result; whether the lock is held decides if the summary
    // also goes into the folder.
    finishRunRecords(summary, result, lock.IsHeld());
    return exitCommand(result, folder, QStringLiteral("Failed on extraction."));
}

RunSummary SISConfig::startRunSummary(const QString& folder, int mode) const
{
    RunSummary summary;
    summary.program = appTitle_;
    summary.version = appVersion_;
    summary.command = command_;
    for (const QString& key : registry_.switchNames())
        if (switchValue(key))
            summary.switches << key;
    summary.mode = mode;
    summary.school = value(QStringLiteral("school"));
    summary.dsn = value(QStringLiteral("dsn"));
    // Made absolute so the summary file's path does not depend on the working folder; an empty
    // folder stays empty.
    summary.exportFolder = folder.isEmpty() ? QString() : QDir(folder).absolutePath();
    summary.started = QDateTime::currentDateTime();
    return summary;
}

void SISConfig::finishRunRecords(RunSummary& summary, int result, bool holdsFolder)
{
    // An interface check (--validate) runs nothing to record.
    if (validating_)
        return;
    const QString method = QStringLiteral("SISConfig::runCommand");
    summary.ended = QDateTime::currentDateTime();
    summary.succeeded = result == 0;
    summary.errors = errorsSent_;
    summary.report = task_->Report();

    // --metrics wins; otherwise the path comes from the environment variable named by
    // RunMetrics::PathVariable. With neither, no metrics file is written.
    QString metrics = value(QStringLiteral("metrics"));
    if (metrics.isEmpty())
        metrics = qEnvironmentVariable(RunMetrics::PathVariable);
    if (!metrics.isEmpty()) {
        if (const QString problem = RunMetrics::Write(metrics, summary); !problem.isEmpty()) {
            // Added before the summary is written and before LogLines, so both the summary file
            // and the log carry the metrics failure.
            summary.problems << problem;
            emit writeLog(3, problem, method);
            emit writeError(QStringLiteral("Metrics Error"), problem + QStringLiteral(" The run's outcome stands."));
        }
    }

    // Written only while the folder lock is held, so a run that did not get the folder never
    // overwrites the holder's summary.
    if (holdsFolder) {
        const QString path = QDir(summary.exportFolder).filePath(RunSummary::FileName(appShortName_));
        try {
            AtomicFile::Write(path, summary.ToJson());
        } catch (const XException& error) {
            const QString problem = QStringLiteral("The run summary %1 could not be written: %2.")
                                        .arg(path, QString::fromLocal8Bit(error.what()));
            // Added after ToJson has run, so this problem appears in the log lines below but not
            // in the summary file.
            summary.problems << problem;
            emit writeLog(3, problem, method);
            emit writeError(QStringLiteral("Run Summary Error"), problem + QStringLiteral(" The run's outcome stands."));
        }
    }
    for (const QString& line : summary.LogLines())
        emit writeLog(7, line, method);
}

int SISConfig::commandRun(int mode)
{
    if (logStyle_ == QLatin1String("extract"))
        logManager_->setOutputs(-2);
    bool succeeded = false;
    try {
        succeeded = task_->Execute(values_, mode);
    } catch (...) {
        emit writeLog(3, QStringLiteral("The extraction ended with an unexpected failure."),
                      QStringLiteral("SISConfig::commandRun"));
    }
    // The log is copied into the export folder after the task, whether it succeeded or not.
    copyLogInto(value(QStringLiteral("path")));
    return succeeded ? 0 : 1;
}

void SISConfig::copyLogInto(const QString& folder)
{
    // Flushed first, so the copy holds every line written so far.
    logManager_->flush();
    const QString logPath = logManager_->filePath();
    if (logPath.isEmpty() || folder.isEmpty())
        return;
    const QString target = QDir(folder).filePath(QFileInfo(logPath).fileName());
    // Skipped when the log already sits in the export folder, which is the case when --logpath is
    // not given.
    if (QFileInfo(target).absoluteFilePath() == QFileInfo(logPath).absoluteFilePath())
        return;
    QFile::copy(logPath, target);
}

int SISConfig::loadList(const QString& key)
{
    // Answers any key with three fixed entries: ids "1" to "3", labelled "List 1" to "List 3". The
    // result is always 0.
    for (int i = 1; i <= 3; ++i)
        emit writeList(QStringLiteral("list"), key, QString::number(i), "List " + QString::number(i), QString());
    return 0;
}
