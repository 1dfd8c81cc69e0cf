#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// One field name of a dataset's header line.
struct SISExpHeaderField
{
    QString name;
};

// One dataset of an export: its title, its table file and the names of its columns. The writer
// keeps every header of a run, because the main PDE file lists them all at the end.
struct SISExpHeader
{
    QString title;
    QString fileName;
    bool safeInclude = false; // "#safeinclude" in place of "#include"
    std::vector<SISExpHeaderField> fields;

    // The header line: the field names joined by TAB, as Latin-1.
    QByteArray HeaderLine() const
    {
        QByteArray line;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0)
                line.append('\t');
            line.append(fields[i].name.toLatin1());
        }
        return line;
    }

    // The line that makes the destination application read the table file.
    QByteArray IncludeLine() const
    {
        return (safeInclude ? QByteArray("#safeinclude \"") : QByteArray("#include \"")) + fileName.toLatin1() + '"';
    }
};
