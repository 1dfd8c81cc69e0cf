#pragma once

#include "foundation/TaskLog.h"
#include "foundation/XException.h"

#include <QString>

// Drops every log entry but still raises, for code under test whose log texts do not matter
// (and for fuzzing, where recording would only grow).
class SilentLog : public TaskLog {
public:
    void writeTaskLog(int, const QString&, const QString&) override {}
    [[noreturn]] void raiseTaskError(int, const QString& text, const QString&) override
    {
        throw XException(text.toStdString());
    }
    void PutJobText(const QString&) override {}
};
