#pragma once

#include "engine/Dataset.h"
#include "engine/ImageLibrary.h"
#include "engine/PhotoResult.h"

#include <QByteArrayView>
#include <QString>

#include <chrono>

// Student and staff photos, kept as image data in the source database, written as JPEG files under
// "Extracted Photos" in the export folder. The two routines (ExpEngine::StudentPhotos and
// ExpEngine::StaffPhotos) describe their queries here and hand every row's image to WritePhoto.
namespace photos {
extern const dataset::Dataset Students; // columns: S.ID, S.StudentID, H.Img_Data
extern const dataset::Dataset Staff;    // columns: S.ID, H.Img_Data

enum Kind : int
{
    StudentPhoto = 0, // "Students" folder
    StaffPhoto = 1,   // "Staff" folder; any other kind writes into "Extracted Photos" itself
};
} // namespace photos

// The file name, without ".jpg", that a photo name from the database gets: every path separator,
// every dot of a ".." and every control character becomes "_", so the file stays in its folder.
QString PhotoFileName(const QString& photoName);

// The file a photo of that name and kind is written to (see WritePhoto).
QString PhotoPath(const QString& photoName, const QString& exportFolder, int kind);

// Writes the image as exportFolder/"Extracted Photos"/<kind folder>/<PhotoFileName(name)>.jpg in
// JPEG form with quality 80 and the image's own size. Empty data writes nothing; an existing file is
// never replaced (and the image is not decoded). Only JPEG, PNG, BMP, GIF and TIFF data within the
// limits of photolimits is decoded, each by its own decoder, and only its first frame; anything else,
// data that is no readable image and file-system failures write nothing, as the result says. Never
// raises and logs nothing: one photo must not stop an export. Photos for different files may be
// written from different threads at once.
PhotoResult WritePhoto(QByteArrayView imageBytes, const QString& photoName, const QString& exportFolder, int kind,
                       std::chrono::milliseconds timeLimit = photolimits::MaxTime);
