/*
 * Records every log entry in order, with its level, text and method, so tests can count, find and
 * list what the code under test logged. A raised error is recorded before the XException carrying
 * its text is thrown. A progress text goes both to jobTexts and to the log, at level 7 under the
 * method "PutJobText".
 */
#pragma once

#include "foundation/TaskLog.h"
#include "foundation/XException.h"

#include <QString>
#include <QStringList>

#include <vector>

// Keeps every log entry so tests can check texts and levels.
class RecordingLog : public TaskLog
{
public:
    struct Entry
    {
        int level;
        QString text;
        QString method;
    };

    void writeTaskLog(int level, const QString& text, const QString& method = QString()) override
    {
        entries.push_back({level, text, method});
    }
    [[noreturn]] void raiseTaskError(int level, const QString& text, const QString& method = QString()) override
    {
        writeTaskLog(level, text, method);
        throw XException(text.toStdString());
    }
    void PutJobText(const QString& text) override
    {
        jobTexts.push_back(text);
        writeTaskLog(7, text, QStringLiteral("PutJobText"));
    }

    // Counts the entries whose text contains the fragment; an entry counts once however often it
    // holds it.
    int count(const QString& fragment) const
    {
        int n = 0;
        for (const Entry& entry : entries)
            n += entry.text.contains(fragment) ? 1 : 0;
        return n;
    }
    // Returns the first entry containing the fragment, or nullptr. The pointer points into entries
    // and becomes invalid once another entry is added.
    const Entry* find(const QString& fragment) const
    {
        for (const Entry& entry : entries)
            if (entry.text.contains(fragment))
                return &entry;
        return nullptr;
    }
    // The entries whose text is exactly the given one.
    int countExactly(const QString& text) const
    {
        int n = 0;
        for (const Entry& entry : entries)
            n += entry.text == text ? 1 : 0;
        return n;
    }
    const Entry* findExactly(const QString& text) const
    {
        for (const Entry& entry : entries)
            if (entry.text == text)
                return &entry;
        return nullptr;
    }
    QStringList texts(int level) const
    {
        QStringList list;
        for (const Entry& entry : entries)
            if (entry.level == level)
                list.append(entry.text);
        return list;
    }

    std::vector<Entry> entries;
    QStringList jobTexts; // the progress texts, in order
};
