#include "engine/PhotoDatasets.h"

#include "engine/ExpEngine.h"
#include "engine/PhotoConverter.h"
#include "foundation/CodePage.h"

#include "engine/PhotoFormat.h"

#include <Magick++.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

using namespace dataset;

namespace photos {

const Dataset Students{
    .title = "Student Photos",
    .file = "",
    .tables = {{"Student", "S"}, {"StudentEnrollment", "E"}, {"Person", "P"}, {"Photo", "H"}},
    .columns = {HiddenKey("S.ID"), Hidden("S.StudentID"), Hidden("H.Img_Data")},
    .conditions = {
        Join("S.ID", "E.Student_ID"),
        Join("S.Person_ID", "P.ID"),
        Join("P.Photo_ID", "H.ID"),
        School("E.Building_SchoolLevel_ID"),
        ActiveToday("E"),
    },
};

const Dataset Staff{
    .title = "Staff Photos",
    .file = "",
    .tables = {{"Faculty", "S"}, {"FacultyBuildingSchoolLevel", "SCH"}, {"Person", "P"}, {"Photo", "H"}},
    .columns = {HiddenKey("S.ID"), Hidden("H.Img_Data")},
    .conditions = {
        Join("S.ID", "SCH.Faculty_ID"),
        Join("S.Person_ID", "P.ID"),
        Join("P.Photo_ID", "H.ID"),
        School("SCH.Building_SchoolLevel_ID"),
        ActiveToday("SCH"),
    },
};

} // namespace photos

QString PhotoFileName(const QString& photoName)
{
    QString name = photoName;
    for (QChar& c : name) {
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            c = u'_';
    }
    name.replace(QStringLiteral(".."), QStringLiteral("__"));
    return name;
}

namespace {

QString photoFolder(const QString& exportFolder, int kind)
{
    QString folder = QDir(exportFolder).filePath(QStringLiteral("Extracted Photos"));
    if (kind == photos::StudentPhoto)
        folder += QStringLiteral("/Students");
    else if (kind == photos::StaffPhoto)
        folder += QStringLiteral("/Staff");
    return folder;
}

// The point in time at which converting one photo is given up. The library asks its progress
// monitor as it decodes and encodes rows; a monitor that says no makes it stop there.
struct Deadline
{
    std::chrono::steady_clock::time_point end;
    bool passed = false;

    static MagickCore::MagickBooleanType KeepGoing(const char*, const MagickCore::MagickOffsetType,
                                                   const MagickCore::MagickSizeType, void* deadline)
    {
        auto& self = *static_cast<Deadline*>(deadline);
        self.passed = self.passed || std::chrono::steady_clock::now() >= self.end;
        return self.passed ? MagickCore::MagickFalse : MagickCore::MagickTrue;
    }
};

// Decodes the data with the decoder of the format its signature shows and no other: with the format
// named, the library does not guess one from the data. Magick++ reads only from a Blob, which would
// copy the data; the library's own call reads it where it is.
void decode(Magick::Image& image, QByteArrayView bytes, PhotoFormat format)
{
    image.magick(CoderName(format));
    image.subRange(1); // the first frame of an animation or of a multi-page file
    // A TIFF may carry Photoshop layers, which another parser would read; the photo is the image itself.
    image.defineValue("tiff", "ignore-layers", "true");
    MagickCore::ExceptionInfo* exception = MagickCore::AcquireExceptionInfo();
    MagickCore::Image* decoded =
        MagickCore::BlobToImage(image.imageInfo(), bytes.data(), std::size_t(bytes.size()), exception);
    if (decoded && decoded->next) {
        MagickCore::Image* rest = decoded->next;
        decoded->next = nullptr;
        rest->previous = nullptr;
        MagickCore::DestroyImageList(rest);
    }
    image.replaceImage(decoded);
    // As in Magick++'s own calls: throwException releases the exception when it throws, not otherwise.
    Magick::throwException(exception, image.quiet());
    MagickCore::DestroyExceptionInfo(exception);
    if (!decoded)
        throw std::runtime_error("no image decoded");
}

// The photo as a JPEG of quality 80, or why there is none.
PhotoResult toJpeg(QByteArrayView bytes, Magick::Blob& jpeg, std::chrono::milliseconds timeLimit)
{
    if (std::uint64_t(bytes.size()) > photolimits::MaxBytes)
        return PhotoResult::TooManyBytes;
    const PhotoHeader header = ReadPhotoHeader(bytes);
    if (header.format == PhotoFormat::None)
        return PhotoResult::NotRaster;
    if (header.width == 0)
        return PhotoResult::Unreadable;
    if (header.width > photolimits::MaxSide || header.height > photolimits::MaxSide ||
        std::uint64_t(header.width) * header.height > photolimits::MaxPixels)
        return PhotoResult::TooManyPixels;

    PrepareImageLibrary();
    const PixelReservation pixels(header.width, header.height);
    Deadline deadline{std::chrono::steady_clock::now() + timeLimit};
    Magick::Image image;
    // Warnings about harmless irregularities in an image must not cost the photo.
    image.quiet(true);
    MagickCore::SetImageInfoProgressMonitor(image.imageInfo(), &Deadline::KeepGoing, &deadline);
    decode(image, bytes, header.format);
    if (deadline.passed)
        return PhotoResult::TooSlow;
    image.magick("JPEG");
    image.quality(80);
    image.write(&jpeg);
    return deadline.passed ? PhotoResult::TooSlow : PhotoResult::Written;
}

} // namespace

QString PhotoPath(const QString& photoName, const QString& exportFolder, int kind)
{
    return photoFolder(exportFolder, kind) + u'/' + PhotoFileName(photoName) + QStringLiteral(".jpg");
}

PhotoResult WritePhoto(QByteArrayView imageBytes, const QString& photoName, const QString& exportFolder, int kind,
                       std::chrono::milliseconds timeLimit)
{
    if (imageBytes.isEmpty())
        return PhotoResult::NoData;
    try {
        const QString folder = photoFolder(exportFolder, kind);
        if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
            return PhotoResult::NotWritten;
        const QString path = folder + u'/' + PhotoFileName(photoName) + QStringLiteral(".jpg");
        if (QFileInfo::exists(path))
            return PhotoResult::Exists;
        Magick::Blob jpeg;
        if (const PhotoResult converted = toJpeg(imageBytes, jpeg, timeLimit); converted != PhotoResult::Written)
            return converted;
        // The file appears whole or not at all: a torn photo would count as existing and never be
        // written again. Writing beside it and renaming gives that; QSaveFile would also flush every
        // photo to disk, which costs more than the conversion itself, thousands of times an export.
        // Qt writes the path as given, where ImageMagick would read a format prefix or a frame number
        // out of a name that comes from the database.
        const QString partial = path + QStringLiteral(".part");
        QFile file(partial);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return PhotoResult::NotWritten;
        const auto length = qint64(jpeg.length());
        const bool written = file.write(static_cast<const char*>(jpeg.data()), length) == length && file.flush();
        file.close();
        if (written && QFile::rename(partial, path))
            return PhotoResult::Written;
        QFile::remove(partial);
        return PhotoResult::NotWritten;
    } catch (...) {
        // Undecodable image data, or a failure of the image library: this photo is skipped.
        return PhotoResult::Unreadable;
    }
}

// ---- The routines ------------------------------------------------------------------------------

namespace {

// The photo data, when its file is not there yet: an existing photo file is kept whatever the database
// holds, so its data is not even read, and a repeated export costs the query and the existence checks.
void addPhoto(PhotoConverter& converter, ODBCDataAccess::TakenBytes bytes, const QString& name,
              const QString& exportFolder, int kind)
{
    if (bytes.tooLong)
        converter.AddTooLarge(name);
    else
        converter.Add(std::move(bytes.bytes), name, exportFolder, kind);
}

// Which photos were skipped and why, once per routine rather than once per photo.
void logSkipped(TaskLog& log, const PhotoTally& tally)
{
    const QString skipped = tally.SkippedText();
    if (!skipped.isEmpty())
        log.writeTaskLog(4, skipped);
}

} // namespace

void ExpEngine::StudentPhotos()
{
    const std::vector<const ODBCField*> fields = DescribeDataset(photos::Students);
    const ODBCField* id = fields[0];
    const ODBCField* numberField = fields[1];
    const ODBCField* image = fields[2];
    const bool open = db_.OpenTable(QString::fromLatin1(photos::Students.title));
    writeTaskLog(8, QStringLiteral("Starting Student Photo Export"));
    PhotoConverter converter;
    for (bool row = open && db_.GetFirstRecord(); row; row = db_.GetNextRecord()) {
        if (!IsIncludedStudent())
            continue;
        writeTaskLog(8, QStringLiteral("Exporting Student Photo"));
        const QString number = FileCodePage().ToUnicode(db_.ExportTextView(numberField, keyScratch_));
        writeTaskLog(8, QStringLiteral("Exporting Photo for ") + number);
        const QString name = number.isEmpty() ? FileCodePage().ToUnicode(db_.ExportTextView(id, keyScratch_)) : number;
        const bool exists = QFileInfo::exists(PhotoPath(name, writer_.ImportFolder(), photos::StudentPhoto));
        writeTaskLog(8, QStringLiteral("Read photo byte array"));
        if (number.isEmpty()) {
            writeTaskLog(8, QStringLiteral("Changing Student ID to Student Number for ") + number);
            writeTaskLog(8, QStringLiteral("Changed stuID to Student Number ") + name);
        }
        writeTaskLog(8, QStringLiteral("Now lets convert and save their photo"));
        if (exists)
            converter.AddExisting(name);
        else
            addPhoto(converter, db_.TakeBytes(image, photolimits::MaxBytes), name, writer_.ImportFolder(),
                     photos::StudentPhoto);
        writeTaskLog(8, QStringLiteral("Photo Converted!"));
    }
    const PhotoTally tally = converter.Finish();
    logSkipped(*this, tally);
    ReportPhotos(tally);
    writeTaskLog(8, QStringLiteral("Finished Student Photo Exports"));
    EndDataset();
}

void ExpEngine::StaffPhotos()
{
    const std::vector<const ODBCField*> fields = DescribeDataset(photos::Staff);
    const ODBCField* id = fields[0];
    const ODBCField* image = fields[1];
    const bool open = db_.OpenTable(QString::fromLatin1(photos::Staff.title));
    writeTaskLog(8, QStringLiteral("Starting Staff Photo Export"));
    PhotoConverter converter;
    for (bool row = open && db_.GetFirstRecord(); row; row = db_.GetNextRecord()) {
        writeTaskLog(8, QStringLiteral("Exporting Staff Photo"));
        const QString name = FileCodePage().ToUnicode(db_.ExportTextView(id, keyScratch_));
        writeTaskLog(8, QStringLiteral("Exporting Photo for ") + name);
        const bool exists = QFileInfo::exists(PhotoPath(name, writer_.ImportFolder(), photos::StaffPhoto));
        writeTaskLog(8, QStringLiteral("Read photo byte array"));
        writeTaskLog(8, QStringLiteral("Now lets convert and save their photo"));
        if (exists)
            converter.AddExisting(name);
        else
            addPhoto(converter, db_.TakeBytes(image, photolimits::MaxBytes), name, writer_.ImportFolder(),
                     photos::StaffPhoto);
        writeTaskLog(8, QStringLiteral("Photo Converted!"));
    }
    const PhotoTally tally = converter.Finish();
    logSkipped(*this, tally);
    ReportPhotos(tally);
    writeTaskLog(8, QStringLiteral("Finished Staff Photo Exports"));
    EndDataset();
}
