/*
 * Turns the result of each photo into per-result counts and the one log line about skipped photos.
 * Count tallies every result and, for skipped results only, keeps the names with the lowest row
 * numbers, at most NamesShown per result. Skipped and SkippedText read the counts and names
 * afterwards.
 */
#include "engine/PhotoResult.h"

#include "engine/ImageLibrary.h"

#include <QStringList>

#include <algorithm>

namespace {

// Names listed per reason; the rest are counted.
constexpr std::size_t NamesShown = 5;

// Written, NoData and Exists are the outcomes that are not skips; every other result counts as
// skipped.
bool isSkip(PhotoResult result)
{
    return result != PhotoResult::Written && result != PhotoResult::NoData && result != PhotoResult::Exists;
}

QString reason(PhotoResult result)
{
    switch (result) {
    case PhotoResult::NotRaster: return QStringLiteral("not a JPEG, PNG, BMP, GIF or TIFF image");
    case PhotoResult::TooManyBytes:
        // Integer division rounds the limit down to whole MiB.
        return QStringLiteral("larger than %1 MiB").arg(photolimits::MaxBytes / (1024 * 1024));
    case PhotoResult::TooManyPixels:
        return QStringLiteral("larger than %1 megapixels or %2 pixels a side")
            .arg(double(photolimits::MaxPixels) / 1e6)
            .arg(photolimits::MaxSide);
    case PhotoResult::Unreadable: return QStringLiteral("damaged or unreadable image data");
    case PhotoResult::TooSlow:
        return QStringLiteral("took longer than %1 seconds to convert")
            .arg(std::chrono::duration_cast<std::chrono::seconds>(photolimits::MaxTime).count());
    case PhotoResult::NotWritten: return QStringLiteral("could not be written to the photo folder");
    case PhotoResult::Written:
    case PhotoResult::NoData:
    case PhotoResult::Exists: break;
    }
    return QString();
}

} // namespace

void PhotoTally::Count(PhotoResult result, const QString& photoName, std::uint64_t row)
{
    const auto index = std::size_t(result);
    ++counts_[index];
    if (!isSkip(result))
        return;
    auto& names = names_[index];
    // upper_bound by row keeps the list sorted by row, with equal rows after the earlier ones.
    // Dropping the last entry then keeps the lowest rows in any finishing order. For example, rows
    // 7, 3, 9, 1, 5, 2 become 1, 2, 3, 5, 7, 9 and then 9 is dropped.
    names.insert(std::upper_bound(names.begin(), names.end(), std::pair(row, photoName),
                                  [](const auto& a, const auto& b) { return a.first < b.first; }),
                 {row, photoName});
    if (names.size() > NamesShown)
        names.pop_back();
}

int PhotoTally::Skipped() const
{
    int skipped = 0;
    for (std::size_t i = 0; i < PhotoResultCount; ++i)
        if (isSkip(PhotoResult(i)))
            skipped += counts_[i];
    return skipped;
}

QString PhotoTally::SkippedText() const
{
    const int skipped = Skipped();
    if (skipped == 0)
        return QString();
    QStringList parts;
    for (std::size_t i = 0; i < PhotoResultCount; ++i) {
        if (!isSkip(PhotoResult(i)) || counts_[i] == 0)
            continue;
        QStringList shown;
        for (const auto& [row, name] : names_[i])
            shown.append(name);
        QString names = shown.join(QStringLiteral(", "));
        // With 8 counted and 5 shown, " and 3 more" is added.
        if (counts_[i] > shown.size())
            names += QStringLiteral(" and %1 more").arg(counts_[i] - shown.size());
        parts.append(QStringLiteral("%1 %2 (%3)").arg(counts_[i]).arg(reason(PhotoResult(i)), names));
    }
    // A single skipped photo reads "1 photo skipped: ...", and reasons are joined with "; ".
    return QStringLiteral("%1 %2 skipped: %3.")
        .arg(skipped)
        .arg(skipped == 1 ? QStringLiteral("photo") : QStringLiteral("photos"), parts.join(QStringLiteral("; ")));
}
