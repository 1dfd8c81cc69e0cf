#pragma once

// The program's standard output as the tests read it: "log" lines, which depend on the clock and
// the logging style, apart from the protocol lines the host parses; and readable failure messages
// for the Qt texts the tests compare.

#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& lines, std::ostream* os)
{
    *os << "[\n";
    for (const QString& line : lines)
        *os << "  \"" << QString(line).replace('\t', "<TAB>").toStdString() << "\"\n";
    *os << "]";
}

// The lines that are "log" lines (logLines true) or all the others.
inline QStringList LinesWhereLog(const QStringList& out, bool logLines)
{
    QStringList lines;
    for (const QString& line : out)
        if (line.startsWith(QLatin1String("log\t")) == logLines)
            lines.append(line);
    return lines;
}
