/*
 * Helpers for tests that drive external tools. run starts a program with a chosen environment,
 * waits for it without a time limit, and gathers its exit code and both output streams into a
 * Finished. haveTool tells whether a program is on the executable search path, so a test can skip
 * when it is absent.
 */
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace packaging {

struct Finished {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    bool ran = false;

    QString describe() const
    {
        return QStringLiteral("exit %1\n--- stdout\n%2\n--- stderr\n%3")
            .arg(exitCode)
            .arg(QString::fromUtf8(out), QString::fromUtf8(err));
    }
};

// Runs a tool to its end; a tool that does not start or is killed counts as not ran.
inline Finished run(const QString& program, const QStringList& arguments,
                    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Finished result;
    // waitForStarted uses Qt's default 30-second limit. If the start fails or the wait ends early,
    // exitCode stays -1, ran stays false, and err holds only the error text.
    if (!process.waitForStarted() || !process.waitForFinished(-1)) {
        result.err = process.errorString().toUtf8();
        return result;
    }
    // A crash gives CrashExit, so ran is false while exitCode is still filled in.
    result.ran = process.exitStatus() == QProcess::NormalExit;
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

inline bool haveTool(const QString& name)
{
    return !QStandardPaths::findExecutable(name).isEmpty();
}

} // namespace packaging
