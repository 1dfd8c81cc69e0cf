// Student and staff photos: the files a full export of the sample writes, and the photo writer on
// its own with images made here, through the real ImageMagick.
#include "ScheduleExport.h"
#include "SampleIds.h"
#include "TestImages.h"

#include "engine/PhotoConverter.h"
#include "engine/PhotoDatasets.h"
#include "engine/PhotoFormat.h"

#include <Magick++.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// The format name, size and JPEG quality that ImageMagick reports after decoding; the tests
// compare these figures between source and written photos.
struct Decoded
{
    std::string format;
    std::size_t columns = 0;
    std::size_t rows = 0;
    std::size_t quality = 0;
};

// Decodes with the real library after PrepareImageLibrary, under the setup the program uses. quiet
// keeps mere warnings from throwing, but a failed read still throws.
Decoded decode(const QByteArray& bytes)
{
    PrepareImageLibrary();
    Magick::Image image;
    image.quiet(true);
    image.read(Magick::Blob(bytes.constData(), std::size_t(bytes.size())));
    return {image.magick(), image.columns(), image.rows(), image.quality()};
}

// Selects by the Student table's ID, not the student number. The blob may hold zero bytes, so the
// QByteArray is built with an explicit size.
QByteArray sourcePhoto(int studentId)
{
    const std::string bytes = SampleDb().value(
        "SELECT H.Img_Data FROM Student S JOIN Person P ON P.ID = S.Person_ID JOIN Photo H ON H.ID = P.Photo_ID "
        "WHERE S.ID = " + std::to_string(studentId));
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

// The prefix of the relative paths passed to File and Exists.
const QString kStudents = QStringLiteral("Extracted Photos/Students/");

} // namespace

// ---- What a full export writes --------------------------------------------------------------------

class PhotoExport : public ::testing::Test
{
protected:
    // Every test here needs the shared export to have ended with exit code 0. On failure, the last
    // 3000 characters of its output are shown instead of a string of missing-file errors.
    void SetUp() override { ASSERT_EQ(run().exitCode, 0) << run().out.right(3000).constData(); }
    static const ScheduleExport& run() { return SharedExport(); }
};

TEST_F(PhotoExport, ConvertedPhotosAreJpegsOfTheSameSize)
{
    using namespace sampledb::ids;
    // Each source is checked to be no JPEG. A JPEG of the same size at quality 80 therefore shows
    // the photo was converted, not copied.
    const std::pair<int, const char*> cases[] = {
        {studentComplete, "100003.jpg"}, // PNG, named by the student number
        {studentPhotoById, "32.jpg"},    // PNG, empty student number: named by the student's ID
        {studentPhotoBmp, "100033.jpg"}, // BMP
    };
    for (const auto& [student, file] : cases) {
        SCOPED_TRACE(file);
        const Decoded source = decode(sourcePhoto(student));
        ASSERT_NE(source.format, "JPEG");
        const Decoded written = decode(run().File(kStudents + file));
        EXPECT_EQ(written.format, "JPEG");
        EXPECT_EQ(written.quality, 80u);
        EXPECT_EQ(written.columns, source.columns);
        EXPECT_EQ(written.rows, source.rows);
    }
}

TEST_F(PhotoExport, RowsThatGiveNoNewFile)
{
    // The bytes the file held before the export must come back unchanged.
    EXPECT_EQ(run().File(kStudents + "100034.jpg"), kExistingPhoto) << "an existing file is never replaced";
    EXPECT_FALSE(run().Exists(kStudents + "100035.jpg")) << "null image";
    EXPECT_FALSE(run().Exists(kStudents + "100036.jpg")) << "image data that is no image";
    // Students enrolled elsewhere, or no longer enrolled here, are not exported, photo or not.
    const auto others = SampleDb().rows(
        "SELECT S.StudentID FROM Student S JOIN Person P ON P.ID = S.Person_ID JOIN Photo H ON H.ID = P.Photo_ID "
        "WHERE H.Img_Data IS NOT NULL AND S.ID NOT IN (SELECT Student_ID FROM StudentEnrollment "
        "WHERE Building_SchoolLevel_ID = 12 AND StartDate <= date('now', 'localtime') "
        "AND (EndDate IS NULL OR EndDate >= date('now', 'localtime')))");
    // The query lists students with a photo but no enrollment at level 12 that covers today's
    // local date. Without a row, the loop below would pass without checking anything.
    ASSERT_FALSE(others.empty());
    for (const auto& row : others)
        EXPECT_FALSE(run().Exists(kStudents + QString::fromStdString(row.front()) + ".jpg")) << row.front();
}

TEST_F(PhotoExport, NameFromTheDatabaseStaysInsideItsFolder)
{
    // A name that would climb out of its folder comes out inside Students with underscores, as in
    // the PhotoFileName cases, for example ../x giving ___x. The two negative checks cover the
    // folders such a path would reach.
    EXPECT_TRUE(run().Exists(kStudents + "___x.jpg"));
    EXPECT_FALSE(run().Exists("Extracted Photos/x.jpg"));
    EXPECT_FALSE(run().Exists("x.jpg"));
}

TEST_F(PhotoExport, StaffPhotosOfTeachersLinkedToTheSchoolToday)
{
    // Expected staff are teachers with a link row for level 12 whose dates cover today and who
    // have a non-null photo. DISTINCT is needed because one teacher may have several such rows.
    const auto expected = SampleDb().rows(
        "SELECT DISTINCT F.ID FROM Faculty F JOIN FacultyBuildingSchoolLevel L ON L.Faculty_ID = F.ID "
        "JOIN Person P ON P.ID = F.Person_ID JOIN Photo H ON H.ID = P.Photo_ID "
        "WHERE L.Building_SchoolLevel_ID = 12 AND L.StartDate <= date('now', 'localtime') "
        "AND (L.EndDate IS NULL OR L.EndDate >= date('now', 'localtime')) AND H.Img_Data IS NOT NULL ORDER BY F.ID");
    QStringList names;
    for (const auto& row : expected)
        names.append(QString::fromStdString(row.front()) + ".jpg");
    // Both lists are sorted as text because the SQL orders by number: "10.jpg" sorts before
    // "9.jpg" as text, but 9 comes before 10 in the SQL.
    names.sort();
    QStringList written = QDir(run().folder + "/Extracted Photos/Staff").entryList(QDir::Files, QDir::Name);
    written.sort();
    EXPECT_EQ(written, names);
}

TEST_F(PhotoExport, LogShowsEveryPhotoRow)
{
    const QStringList log = run().LogTexts();
    // Gives the three log lines after the first exact match of text. If text is absent, indexOf
    // gives -1 and this yields the first three lines, so the checks fail visibly instead of
    // crashing.
    const auto after = [&](const QString& text) { return log.mid(log.indexOf(text) + 1, 3); };
    ASSERT_TRUE(log.contains("Starting Student Photo Export"));
    ASSERT_TRUE(log.contains("Finished Student Photo Exports"));
    ASSERT_TRUE(log.contains("Starting Staff Photo Export"));
    ASSERT_TRUE(log.contains("Finished Staff Photo Exports"));
    // Every row that starts an export ends with one "Photo Converted!" line, including null data
    // and data that is no image.
    EXPECT_EQ(log.count("Photo Converted!"), log.count("Exporting Student Photo") + log.count("Exporting Staff Photo"));
    // A null image is still "converted".
    EXPECT_EQ(after("Exporting Photo for 100035"),
              QStringList({"Read photo byte array", "Now lets convert and save their photo", "Photo Converted!"}));
    // A line that ends right after "for " belongs to the student with an empty number. That
    // student's file is named by ID 32, as in the studentPhotoById case above.
    EXPECT_EQ(after("Exporting Photo for "),
              QStringList({"Read photo byte array", "Changing Student ID to Student Number for ",
                           "Changed stuID to Student Number 32"}));
}

// ---- The photo writer on its own ------------------------------------------------------------------

TEST(PhotoFileName, KeepsTheFileInItsFolder)
{
    // Both kinds of separator, each dot of a "..", and control characters each become one
    // underscore. So "..\\..\\x", with six such characters before x, gives six underscores. A lone
    // dot, non-ASCII letters and the empty name pass through unchanged.
    const std::pair<QString, QString> cases[] = {
        {"100003", "100003"},  {"../x", "___x"},     {"..\\..\\x", "______x"}, {"a/b", "a_b"},
        {"..", "__"},          {"a..b", "a__b"},     {"x\ty\nz", "x_y_z"},     {QString::fromUtf8("Zoë"), QString::fromUtf8("Zoë")},
        {"a.b", "a.b"},        {"", ""},
    };
    for (const auto& [name, file] : cases)
        EXPECT_EQ(PhotoFileName(name), file) << name.toStdString();
}

// ---- The photo data's own header ------------------------------------------------------------------

TEST(PhotoHeader, FormatAndSizeOfEveryRasterFormat)
{
    // Writer names include variants such as PJPEG, BMP2 and GIF87; each must map to its format
    // family.
    const std::pair<const char*, PhotoFormat> cases[] = {
        {"JPEG", PhotoFormat::Jpeg}, {"PJPEG", PhotoFormat::Jpeg}, {"PNG", PhotoFormat::Png},
        {"BMP", PhotoFormat::Bmp},   {"BMP2", PhotoFormat::Bmp},   {"BMP3", PhotoFormat::Bmp},
        {"GIF", PhotoFormat::Gif},   {"GIF87", PhotoFormat::Gif},  {"TIFF", PhotoFormat::Tiff},
    };
    for (const auto& [magick, format] : cases) {
        // Width 37 and height 23 differ, so a swapped width and height would show.
        const PhotoHeader header = ReadPhotoHeader(testimages::Picture(magick, 37, 23));
        EXPECT_EQ(header.format, format) << magick;
        EXPECT_EQ(header.width, 37u) << magick;
        EXPECT_EQ(header.height, 23u) << magick;
    }
    // A big-endian TIFF, and a bomb's size read without decoding it.
    PrepareImageLibrary();
    // The TIFF is written in MSB byte order, so the reader is checked on big-endian data as well
    // as on the pictures above.
    Magick::Image picture(Magick::Geometry(5, 3), Magick::Color("orange"));
    picture.magick("TIFF");
    picture.endian(Magick::MSBEndian);
    Magick::Blob blob;
    picture.write(&blob);
    const PhotoHeader bigEndian = ReadPhotoHeader(QByteArrayView(static_cast<const char*>(blob.data()), qsizetype(blob.length())));
    EXPECT_EQ(bigEndian.format, PhotoFormat::Tiff);
    EXPECT_EQ(bigEndian.width, 5u);
    EXPECT_EQ(bigEndian.height, 3u);
    // The size of the bomb comes from its header alone, without decoding its pixels.
    const PhotoHeader bomb = ReadPhotoHeader(testimages::BombPng(40000, 2));
    EXPECT_EQ(bomb.width, 40000u);
    EXPECT_EQ(bomb.height, 2u);
}

TEST(PhotoHeader, OtherDataAndCutHeaders)
{
    // Every non-raster payload must report None, whatever file it names.
    for (const testimages::Payload& payload : testimages::NonRasterPayloads("/tmp/x.png"))
        EXPECT_EQ(ReadPhotoHeader(payload.bytes).format, PhotoFormat::None) << payload.name;
    const std::string png = testimages::Picture("PNG");
    const std::string gif = testimages::Picture("GIF");
    const std::string tiff = testimages::Picture("TIFF");
    const std::string jpeg = testimages::Picture("JPEG");
    // Cut data keeps the format its signature shows but reports width and height 0, which is how a
    // caller knows no size was read. The "BM" case shows a two-byte signature alone is not taken
    // as BMP.
    const struct
    {
        const char* name;
        std::string data;
        PhotoFormat format;
    } cases[] = {
        {"nothing", "", PhotoFormat::None},
        {"BM and no bitmap header", "BM this is text", PhotoFormat::None},
        {"PNG cut in its header", png.substr(0, 20), PhotoFormat::Png},
        {"JPEG signature alone", jpeg.substr(0, 3), PhotoFormat::Jpeg},
        {"JPEG cut before its frame", jpeg.substr(0, 20), PhotoFormat::Jpeg},
        {"GIF without an image", gif.substr(0, 13), PhotoFormat::Gif},
        {"TIFF whose directory lies beyond the data", tiff.substr(0, 8), PhotoFormat::Tiff},
    };
    for (const auto& c : cases) {
        const PhotoHeader header = ReadPhotoHeader(c.data);
        EXPECT_EQ(header.format, c.format) << c.name;
        EXPECT_EQ(header.width, 0u) << c.name;
        EXPECT_EQ(header.height, 0u) << c.name;
    }
}

// The library itself refuses what the limits exclude, even when asked directly with the header
// check left out, and it keeps its temporary files in a folder of its own.
TEST(ImageLibrary, LimitsAreTheProgramsOwn)
{
    // Disk and map limits of 0 keep pixel caches off disk and out of mapped files; width and
    // memory may not exceed the program's own limits.
    PrepareImageLibrary();
    EXPECT_EQ(Magick::ResourceLimits::disk(), 0u);
    EXPECT_EQ(Magick::ResourceLimits::map(), 0u);
    EXPECT_LE(Magick::ResourceLimits::width(), photolimits::MaxSide);
    EXPECT_LE(Magick::ResourceLimits::memory(), photolimits::PixelMemory);
    // 5000 by 5000 is 25,000,000 pixels, twice the 12,500,000 of MaxPixels; MaxSide+1 by 1 breaks
    // only the width limit. Both are read straight through Magick++, bypassing ReadPhotoHeader.
    for (const auto& [width, height] : {std::pair{5000u, 5000u}, std::pair{photolimits::MaxSide + 1, 1u}}) {
        const std::string bomb = testimages::BombPng(width, height);
        Magick::Image image;
        image.quiet(true);
        try {
            image.read(Magick::Blob(bomb.data(), bomb.size()));
        } catch (const Magick::Exception&) {
        }
        // Whether the read threw or returned, zero columns times rows means no pixels were kept.
        EXPECT_EQ(image.columns() * image.rows(), 0u) << width << " x " << height;
    }
    // The library's temporary folder, which the test expects PrepareImageLibrary to have set in
    // this variable, must exist and be unreadable to group and others.
    const QFileInfo temporary(QFile::decodeName(qgetenv("MAGICK_TEMPORARY_PATH")));
    EXPECT_TRUE(temporary.isDir()) << temporary.filePath().toStdString();
    EXPECT_EQ(temporary.permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
}

class WritePhotoTest : public ::testing::Test
{
protected:
    // The height comes from testimages::Picture; it is 23 in the cases that check it.
    static QByteArray image(const char* format, std::size_t width = 37)
    {
        return QByteArray::fromStdString(testimages::Picture(format, width));
    }
    QString folder() const { return dir_.path(); }
    // Lists files only, recursively, relative to the fixture folder and sorted, so checks can
    // compare whole lists; empty folders do not appear.
    QStringList files() const
    {
        QStringList list;
        QDirIterator it(folder(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            list.append(QDir(folder()).relativeFilePath(it.next()));
        list.sort();
        return list;
    }

    // Every file below a folder, by path relative to it.
    static std::map<QString, QByteArray> contents(const QString& root)
    {
        std::map<QString, QByteArray> found;
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            found[QDir(root).relativeFilePath(file.fileName())] = file.readAll();
        }
        return found;
    }

private:
    QTemporaryDir dir_;
};

TEST_F(WritePhotoTest, FormatsAndKindFolders)
{
    struct Case
    {
        const char* format;
        int kind;
        const char* name;
        QString file;
    };
    // Kind 7 is neither student nor staff and goes directly into Extracted Photos. The last case
    // shows that name mapping also applies here: ../../up gives ______up.
    const Case cases[] = {
        {"PNG", photos::StudentPhoto, "s1", "Extracted Photos/Students/s1.jpg"},
        {"BMP", photos::StaffPhoto, "t1", "Extracted Photos/Staff/t1.jpg"},
        {"GIF", 7, "other", "Extracted Photos/other.jpg"},
        {"JPEG", photos::StudentPhoto, "../../up", "Extracted Photos/Students/______up.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        WritePhoto(image(c.format), QString::fromLatin1(c.name), folder(), c.kind);
        QFile file(folder() + u'/' + c.file);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const Decoded written = decode(file.readAll());
        EXPECT_EQ(written.format, "JPEG");
        EXPECT_EQ(written.quality, 80u);
        EXPECT_EQ(written.columns, 37u);
        EXPECT_EQ(written.rows, 23u);
    }
    // Exactly one file per case, so no case wrote twice or somewhere else.
    EXPECT_EQ(files().size(), std::size(cases));
}

// Data that is no raster photo, or more than a photo may cost, is never decoded: no file, and the
// result says why. The SVG and the MVG would draw `secret.png`, a file of the machine, into the photo.
TEST_F(WritePhotoTest, WritesNothingForWhatIsNoPhotoWithinTheLimits)
{
    // Empty data returns before any folder is created.
    WritePhoto(QByteArray(), "empty", folder(), photos::StudentPhoto);
    EXPECT_FALSE(QFileInfo::exists(folder() + "/Extracted Photos")) << "empty data touches nothing";

    const QString secret = folder() + "/secret.png";
    QFile secretFile(secret);
    ASSERT_TRUE(secretFile.open(QIODevice::WriteOnly));
    secretFile.write(image("PNG"));
    secretFile.close();
    std::vector<std::pair<std::string, QByteArray>> cases;
    for (const testimages::Payload& payload : testimages::NonRasterPayloads(secret))
        cases.emplace_back(payload.name, QByteArray::fromStdString(payload.bytes));
    cases.emplace_back("text", "this is no image at all");
    // The non-raster payloads and the text expect NotRaster. The limited cases append their own
    // results in the same order, so expected[i] pairs with cases[i].
    const PhotoResult notRaster = PhotoResult::NotRaster;
    std::vector<PhotoResult> expected(cases.size(), notRaster);

    // "torn" is a PNG cut at 40 bytes. 5000 by 2501 is 12,502,500 pixels, just over the 12,500,000
    // allowed. The PNG plus MaxBytes zeros exceeds MaxBytes by the PNG's own length.
    const std::pair<const char*, std::pair<QByteArray, PhotoResult>> limited[] = {
        {"torn", {image("PNG").left(40), PhotoResult::Unreadable}},
        {"decompression bomb", {QByteArray::fromStdString(testimages::BombPng(30000, 30000)), PhotoResult::TooManyPixels}},
        {"wider than allowed", {QByteArray::fromStdString(testimages::BombPng(photolimits::MaxSide + 1, 1)),
                                PhotoResult::TooManyPixels}},
        {"more pixels than allowed", {QByteArray::fromStdString(testimages::BombPng(5000, 2501)),
                                      PhotoResult::TooManyPixels}},
        {"more data than allowed",
         {image("PNG") + QByteArray(qsizetype(photolimits::MaxBytes), '\0'), PhotoResult::TooManyBytes}},
    };
    for (const auto& [name, data] : limited) {
        cases.emplace_back(name, data.first);
        expected.push_back(data.second);
    }
    // The index serves as the name, so each case has its own file and one write cannot hide
    // another.
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(WritePhoto(cases[i].second, QString::number(i), folder(), photos::StudentPhoto), expected[i])
            << cases[i].first;
    // Only the secret file remains: no photo and no Extracted Photos folder.
    EXPECT_EQ(files(), QStringList{"secret.png"});
}

// Images as wide, and with as many pixels, as the limits allow are converted: the program's limits and
// the library's agree.
TEST_F(WritePhotoTest, PhotosAtTheLimitsAreConverted)
{
    // 5000 × 2500 = 12,500,000, the 12.5 megapixels of the log text. So 5000 by 2500 sits exactly
    // on the limit, while 5000 by 2501 above is refused.
    ASSERT_EQ(std::uint64_t(5000) * 2500, photolimits::MaxPixels);
    EXPECT_EQ(WritePhoto(QByteArray::fromStdString(testimages::BombPng(photolimits::MaxSide, 1)), "wide", folder(),
                         photos::StudentPhoto),
              PhotoResult::Written);
    EXPECT_EQ(WritePhoto(QByteArray::fromStdString(testimages::BombPng(5000, 2500)), "large", folder(),
                         photos::StudentPhoto),
              PhotoResult::Written);
}

// A photo whose conversion outlasts its time is abandoned, and leaves nothing half written.
TEST_F(WritePhotoTest, ConversionBeyondItsTimeIsAbandoned)
{
    const QByteArray photo = image("PNG", 400);
    // A zero time limit must give TooSlow and leave no file. The same call with the default limit
    // then writes, showing the abandoned attempt left nothing that blocks the name.
    EXPECT_EQ(WritePhoto(photo, "slow", folder(), photos::StudentPhoto, std::chrono::milliseconds(0)),
              PhotoResult::TooSlow);
    EXPECT_EQ(files(), QStringList());
    EXPECT_EQ(WritePhoto(photo, "slow", folder(), photos::StudentPhoto), PhotoResult::Written);
}

TEST_F(WritePhotoTest, ExistingFileIsLeftAlone)
{
    // A file already exists under the staff name. WritePhoto must keep its bytes and add no other
    // file.
    const QString path = folder() + "/Extracted Photos/Staff/5.jpg";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile existing(path);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("older photo");
    existing.close();
    WritePhoto(image("PNG"), "5", folder(), photos::StaffPhoto);
    EXPECT_EQ(files(), QStringList{"Extracted Photos/Staff/5.jpg"});
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("older photo"));
}

TEST_F(WritePhotoTest, FolderThatCannotBeCreatedIsNoError)
{
    // A plain file is given as the output folder, so the Extracted Photos folder cannot be created
    // under it. WritePhoto must neither throw nor write.
    QFile blocker(folder() + "/blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_NO_THROW(WritePhoto(image("PNG"), "1", blocker.fileName(), photos::StudentPhoto));
    EXPECT_EQ(files(), QStringList{"blocker"});
}

// Photos written on worker threads come out exactly as one thread writes them: of the rows that end
// in one file, the first that yields a photo wins, whichever worker takes it.
TEST_F(WritePhotoTest, ConverterWritesWhatOneThreadWrites)
{
    struct Row
    {
        QByteArray bytes;
        QString name;
        int kind;
    };
    // The first dup row has no image data and gives NotRaster, so the later PNG dup must still get
    // the file.
    std::vector<Row> rows = {{QByteArray("no image"), "dup", photos::StudentPhoto}};
    const char* formats[] = {"PNG", "BMP", "JPEG"};
    // Names repeat as i%45, but rows i and i+45 differ in parity and so go to different kind
    // folders. Files are shared only by the two dup rows and by a/b with a_b, so 65 rows give 62
    // files.
    for (std::size_t i = 0; i < 60; ++i)
        rows.push_back({image(formats[i % 3], 10 + i), QString::number(i % 45),
                        i % 2 ? photos::StaffPhoto : photos::StudentPhoto});
    rows.push_back({image("PNG", 71), "dup", photos::StudentPhoto});
    rows.push_back({image("GIF", 72), "a/b", photos::StudentPhoto}); // both end in a_b.jpg
    rows.push_back({image("BMP", 73), "a_b", photos::StudentPhoto});
    rows.push_back({QByteArray(), "empty", photos::StudentPhoto});

    // The reference output: the same rows written one by one, in row order.
    QTemporaryDir sequential;
    for (const Row& row : rows)
        WritePhoto(row.bytes, row.name, sequential.path(), row.kind);
    {
        PhotoConverter converter(3);
        for (const Row& row : rows)
            converter.Add(row.bytes.toStdString(), row.name, folder(), row.kind);
        // Contents are compared after Finish, so every queued photo is written by then. The
        // Written count equals the file count, so the a_b row that finds its file taken is not
        // counted as written; the empty row counts as NoData and is left out of the skipped text.
        const PhotoTally tally = converter.Finish();
        EXPECT_EQ(contents(folder()), contents(sequential.path()));
        EXPECT_LT(contents(folder()).size(), rows.size()) << "some rows share a file";
        EXPECT_EQ(std::size_t(tally.Number(PhotoResult::Written)), contents(folder()).size());
        EXPECT_EQ(tally.Number(PhotoResult::NotRaster), 1);
        EXPECT_EQ(tally.Number(PhotoResult::NoData), 1);
        EXPECT_EQ(tally.SkippedText(), "1 photo skipped: 1 not a JPEG, PNG, BMP, GIF or TIFF image (dup).");
    }
    // Photos still queued when the converter ends are written before it is gone.
    QTemporaryDir unfinished;
    {
        // There is no Finish call here. Leaving the block destroys the converter, and the
        // comparison below requires everything queued to be written by then.
        PhotoConverter converter(2);
        for (const Row& row : rows)
            converter.Add(row.bytes.toStdString(), row.name, unfinished.path(), row.kind);
    }
    EXPECT_EQ(contents(unfinished.path()), contents(sequential.path()));
}
