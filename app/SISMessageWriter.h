#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QIODevice;
class QTextStream;

// Turns the application's and the task's message signals into the host's tab-separated lines.
// It is the only writer of protocol lines: every line is flushed at once so that the host reads
// the lines of one stream in the order they were produced.
class SISMessageWriter : public QObject {
    Q_OBJECT
public:
    // The process-wide writer over standard output and standard error, created on first use.
    static SISMessageWriter* instance();

    // A writer over the given devices (tests use buffers); the devices must outlive it.
    SISMessageWriter(QIODevice* output, QIODevice* error, QObject* parent = nullptr);
    ~SISMessageWriter() override;
    SISMessageWriter(const SISMessageWriter&) = delete;
    SISMessageWriter& operator=(const SISMessageWriter&) = delete;

    // The usage text goes to standard error unframed; it is the one text that is not a protocol line.
    void writeUsage(const QString& text);

    const QStringList& missingQueue() const { return missing_; }

public slots:
    void outVersion(const QString& alias, const QString& version, const QString& minversion, const QString& vname,
                    const QString& guide);
    void outParams(const QString& paramkey, const QString& type, const QString& paramname, const QString& help,
                   const QString& defaultValue);
    void outHiddenParam(const QString& paramkey, const QString& paramvalue, const QString& defaultValue);
    void outList(const QString& type, const QString& paramkey, const QString& displaykey, const QString& displayname,
                 const QString& defaultValue);
    void outTree(const QString& paramkey, const QString& displaykey, const QString& parentkey,
                 const QString& displayname, const QString& defaultValue);
    void outHidden(const QString& paramkey, const QString& type, const QString& paramname, const QString& help,
                   const QString& defaultValue);
    void outFile(const QString& paramkey, const QString& extension, const QString& defaultValue);
    void outNumber(const QString& paramkey, const QString& extension, const QString& defaultValue);
    void outDate(const QString& paramkey, const QString& startdate, const QString& enddate,
                 const QString& defaultValue);
    void outTest(const QString& success, const QString& group, const QString& message);
    void outStatus(const QString& success, const QString& date, const QString& message);
    void outManage(const QString& success, const QString& message);
    void outProgress(const QString& progressType, int progressTotal = -1);
    void outProgress_increment(const QString& progressMessage);
    void outProgress_warning(const QString& progressMessage);
    void outSetting(const QString& settingType, int settingTotal = -1);
    void outSetting_increment(const QString& settingType, const QString& group, const QString& key,
                              const QString& value);
    void outSetting_increment(const QString& settingType, const QString& group, const QString& key,
                              const QString& value, const QString& grouping);
    void outWarning(const QString& key, const QString& message);
    void outMissing(const QString& paramkey, const QString& message);
    void outError(const QString& key, const QString& message);
    void clearMessages();

private:
    void writeOut(const QStringList& fields);
    void writeErr(const QStringList& fields);
    void flushMissing();

    std::unique_ptr<QTextStream> out_;
    std::unique_ptr<QTextStream> err_;
    QStringList missing_;
};
