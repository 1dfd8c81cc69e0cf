#pragma once

#include "foundation/XException.h"
#include "tests/support/RecordingLog.h"
#include "writer/ExportColumn.h"
#include "writer/RecordSource.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <vector>

// A query result held in memory: rows of cells. A column reads its cell through a CellReader bound
// as its value function; failAtRow makes reading that row's cells raise, as a broken driver would.
class MemoryRecords : public RecordSource
{
public:
    explicit MemoryRecords(std::vector<std::vector<QByteArray>> rows = {}) : rows(std::move(rows)) {}

    bool OpenQuery() override
    {
        ++opened;
        return openSucceeds;
    }
    void MoveFirst() override { row = 0; }
    void MoveNext() override { ++row; }
    bool AtEnd() const override { return row >= rows.size(); }
    QString QueryText() const override { return QStringLiteral("SELECT A, B FROM T"); }

    const QByteArray& Cell(std::size_t column) const
    {
        if (failAtRow && row == *failAtRow)
            throw XException("driver lost the row");
        return rows.at(row).at(column);
    }

    std::vector<std::vector<QByteArray>> rows;
    std::size_t row = 0;
    bool openSucceeds = true;
    int opened = 0;
    std::optional<std::size_t> failAtRow;
};

struct CellReader
{
    MemoryRecords* records;
    std::size_t column;

    static void Read(void* context, const ExportColumn&, QByteArray& out)
    {
        auto* self = static_cast<CellReader*>(context);
        out.append(self->records->Cell(self->column));
    }
    ValueFunction Function() { return ValueFunction(&CellReader::Read, this); }
};

inline QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

// The file's lines, split at CR LF; fails the test's expectations elsewhere when a bare LF occurs.
inline QList<QByteArray> Lines(const QByteArray& content)
{
    QList<QByteArray> lines = content.split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines;
}

inline bool AllLinesEndWithCrLf(const QByteArray& content)
{
    for (qsizetype i = 0; i < content.size(); ++i)
        if (content[i] == '\n' && (i == 0 || content[i - 1] != '\r'))
            return false;
    return content.isEmpty() || content.endsWith("\r\n");
}
