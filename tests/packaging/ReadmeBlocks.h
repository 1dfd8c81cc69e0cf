#pragma once

#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QString>

namespace packaging {

// A fenced block of README.md whose info string names the file it shows ("```ini odbc.ini",
// "```sh /usr/local/sbin/ardentis-export"): the tests feed the very text people copy to the tools.
struct FencedBlock {
    QString language;
    QString name;
    QString text;
};

inline QString readme()
{
    QFile file(QStringLiteral(ARDENTIS_SOURCE_DIR "/README.md"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The blocks whose info string is "<language> <name>" with the name matching namePattern.
inline QList<FencedBlock> namedBlocks(const QString& text, const QString& language, const QString& namePattern)
{
    QList<FencedBlock> blocks;
    const QRegularExpression fence(
        QStringLiteral("^```(%1) (%2)[ \\t]*\\n(.*?)^```").arg(QRegularExpression::escape(language), namePattern),
        QRegularExpression::MultilineOption | QRegularExpression::DotMatchesEverythingOption);
    for (auto it = fence.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        blocks.append({match.captured(1), match.captured(2), match.captured(3)});
    }
    return blocks;
}

} // namespace packaging
