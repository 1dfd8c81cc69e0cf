#pragma once

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QString>
#include <QStringEncoder>
#include <QTextStream>

#include <chrono>
#include <memory>

// Sends every log entry to up to two outputs: a dated log file in the log folder and "log" lines on
// standard output for the host. One instance serves the whole process (instance()); tests may build
// their own.
//
// A run writes tens of thousands of debug entries, so file lines are collected and handed to the
// system in whole lines: at once for an entry of level 7 or lower (progress, warnings, errors), else
// when a block has filled or a second has passed, and always before the file is read, replaced or
// closed. An entry that no output takes costs a comparison.
class LogManager : public QObject {
    Q_OBJECT

public:
    // Output bits of setOutputs(): -1 is both, -2 file only, -3 console only, 0 nothing.
    static constexpr int ConsoleOutput = 1;
    static constexpr int FileOutput = 2;

    // The process-wide log manager. The first call creates it with name and base name and, when
    // folder is not empty, sets the log folder. Later calls replace the name and base name when the
    // arguments are not empty and set the log file up again when refresh is not empty.
    // Every call writes the banner block into the current log file (when it exists); a title also
    // writes the line "<title> started." to standard output whatever the outputs.
    static LogManager* instance(const QString& name = QString(), const QString& baseName = QString(),
                                const QString& refresh = QString(), const QString& title = QString(),
                                const QString& version = QString(), const QString& buildDate = QString());

    explicit LogManager(const QString& name = QString(), const QString& baseName = QString(),
                        QObject* parent = nullptr);
    ~LogManager() override;

    LogManager(const LogManager&) = delete;
    LogManager& operator=(const LogManager&) = delete;

    // Creates the folder with its missing parents and sets the log file up there; empty is ignored.
    void setFolder(const QString& folder);
    // Stores the base name and sets the log file up; an empty base name changes nothing and is true.
    bool setFileName(const QString& baseName);
    // "off", "consoleoff", "fileoff", "extract"; anything else turns both outputs on.
    void setStyle(const QString& style);
    void setOutputs(int mask);

    // Opens (appending) the dated file base name + "-yyyy-MM-dd.log" in the folder and keeps the
    // newest seven dated files of this base name.
    bool setupLogFile();

    // Writes an entry to the log file whatever the outputs (the log header uses it).
    void logToFile(int level, const QString& message, const QString& method);
    // The banner block; written only while the log file exists.
    void writeBanner(const QString& title, const QString& version, const QString& buildDate);
    // The console line of level 7 "<title> started." whatever the outputs.
    void writeStarted(const QString& title);

    int outputs() const { return outputs_; }
    // "extract" when that style was chosen, else empty.
    const QString& style() const { return style_; }
    const QString& name() const { return name_; }
    const QString& baseName() const { return baseName_; }
    const QString& folder() const { return folder_; }
    // Path of the current log file; empty while no log file exists.
    QString filePath() const;
    // Writes the collected file lines out, so that the file holds every entry so far.
    void flush();
    bool fileExists() const;

    // The 13-character padded name of a level ("Informational", "Debug        ").
    static const QString& levelName(int level);

    // Console lines go to this device instead of standard output (tests); null restores standard output.
    void setConsoleDevice(QIODevice* device);

    static constexpr int KeptLogFiles = 7;

public slots:
    void log(int level, const QString& message, const QString& method);

private:
    void writeConsole(int level, const QString& message, const QString& method);
    void writeFileLine(int level, const QString& message, const QString& method);
    void writeFileRaw(const QString& text);
    // "hh:mm:ss" of the current local time, made once a second.
    const QString& timeText(std::chrono::system_clock::time_point now);
    void pruneOldFiles() const;
    QString datedFileName() const;

    int outputs_ = -1;
    QString name_;
    QString baseName_;
    QString folder_;
    QString style_;
    std::unique_ptr<QFile> file_;
    QStringEncoder fileEncoder_{QStringConverter::System};
    QByteArray fileBuffer_; // whole lines not yet written
    std::chrono::system_clock::time_point lastFlush_;
    std::chrono::system_clock::time_point timeSecond_;
    QString timeText_;
    QFile stdoutFile_;
    QTextStream console_;
};
