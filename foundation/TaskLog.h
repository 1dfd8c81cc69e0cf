#pragma once

#include <QString>

// The task object's logging operations, as the writer and the database layer see them.
// The task frame (AppTaskBase/BridgeTaskBase) implements this; the layers it owns log and
// raise through it, so a level-5 entry becomes a progress step for the host wherever it comes from.
// It lives here, in the lowest layer, so that the writer and the database layer can log without
// knowing the shell.
class TaskLog {
public:
    virtual ~TaskLog() = default;

    // Level 5 also emits a progress increment, level 6 a progress warning; then the log entry.
    virtual void writeTaskLog(int level, const QString& text, const QString& method = QString()) = 0;

    // writeTaskLog, then raises XException with the text as its message.
    [[noreturn]] virtual void raiseTaskError(int level, const QString& text, const QString& method = QString()) = 0;

    // Progress increment with the text, then a level-7 entry.
    virtual void PutJobText(const QString& text) = 0;
};
