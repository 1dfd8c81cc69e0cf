#include "engine/PhotoDatasets.h"

#include "engine/ExpEngine.h"
#include "engine/PhotoConverter.h"
#include "foundation/CodePage.h"

#include <Magick++.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

QByteArray toJpeg(const QByteArray& imageBytes)
{
    PrepareImageLibrary();
    Magick::Image image;
    // Warnings about harmless irregularities in an image must not cost the photo.
    image.quiet(true);
    image.read(Magick::Blob(imageBytes.constData(), std::size_t(imageBytes.size())));
    image.magick("JPEG");
    image.quality(80);
    Magick::Blob jpeg;
    image.write(&jpeg);
    return QByteArray(static_cast<const char*>(jpeg.data()), qsizetype(jpeg.length()));
}

} // namespace

// ImageMagick wants one initialisation per process before its first use; the first photo of a
// run does it, so commands that never touch an image never load the library's configuration.
void PrepareImageLibrary()
{
    static const bool initialised = [] {
        Magick::InitializeMagick(nullptr);
        return true;
    }();
    (void)initialised;
}

void WritePhoto(const QByteArray& imageBytes, const QString& photoName, const QString& exportFolder, int kind)
{
    if (imageBytes.isEmpty())
        return;
    try {
        const QString folder = photoFolder(exportFolder, kind);
        if (!QDir().mkpath(folder))
            return;
        const QString path = folder + u'/' + PhotoFileName(photoName) + QStringLiteral(".jpg");
        if (QFileInfo::exists(path))
            return;
        const QByteArray jpeg = toJpeg(imageBytes);
        // The file appears whole or not at all: a torn photo would count as existing and never be
        // written again. Writing beside it and renaming gives that; QSaveFile would also flush every
        // photo to disk, which costs more than the conversion itself, thousands of times an export.
        // Qt writes the path as given, where ImageMagick would read a format prefix or a frame number
        // out of a name that comes from the database.
        const QString partial = path + QStringLiteral(".part");
        QFile file(partial);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        const bool written = file.write(jpeg) == jpeg.size() && file.flush();
        file.close();
        if (!written || !QFile::rename(partial, path))
            QFile::remove(partial);
    } catch (...) {
        // Undecodable image data, or a failure of the image library: this photo is skipped.
    }
}

// ---- The routines ------------------------------------------------------------------------------

void ExpEngine::StudentPhotos()
{
    const std::vector<const ODBCField*> fields = DescribeDataset(photos::Students);
    const ODBCField* id = fields[0];
    const ODBCField* number = fields[1];
    const ODBCField* image = fields[2];
    const bool open = db_.OpenTable(QString::fromLatin1(photos::Students.title));
    writeTaskLog(8, QStringLiteral("Starting Student Photo Export"));
    PhotoConverter converter;
    for (bool row = open && db_.GetFirstRecord(); row; row = db_.GetNextRecord()) {
        if (!IsIncludedStudent())
            continue;
        writeTaskLog(8, QStringLiteral("Exporting Student Photo"));
        QString name = FileCodePage().ToUnicode(db_.GetExportText(number).View());
        writeTaskLog(8, QStringLiteral("Exporting Photo for ") + name);
        QByteArray bytes = db_.GetBytes(image);
        writeTaskLog(8, QStringLiteral("Read photo byte array"));
        if (name.isEmpty()) {
            writeTaskLog(8, QStringLiteral("Changing Student ID to Student Number for ") + name);
            name = FileCodePage().ToUnicode(db_.GetExportText(id).View());
            writeTaskLog(8, QStringLiteral("Changed stuID to Student Number ") + name);
        }
        writeTaskLog(8, QStringLiteral("Now lets convert and save their photo"));
        converter.Add(std::move(bytes), name, writer_.ImportFolder(), photos::StudentPhoto);
        writeTaskLog(8, QStringLiteral("Photo Converted!"));
    }
    converter.Finish();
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
        const QString name = FileCodePage().ToUnicode(db_.GetExportText(id).View());
        writeTaskLog(8, QStringLiteral("Exporting Photo for ") + name);
        QByteArray bytes = db_.GetBytes(image);
        writeTaskLog(8, QStringLiteral("Read photo byte array"));
        writeTaskLog(8, QStringLiteral("Now lets convert and save their photo"));
        converter.Add(std::move(bytes), name, writer_.ImportFolder(), photos::StaffPhoto);
        writeTaskLog(8, QStringLiteral("Photo Converted!"));
    }
    converter.Finish();
    writeTaskLog(8, QStringLiteral("Finished Staff Photo Exports"));
    EndDataset();
}
