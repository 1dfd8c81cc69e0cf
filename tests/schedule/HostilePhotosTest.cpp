// Photos as someone who can write to the database might store them: an SVG and an MVG drawing a
// file of the server, a text and a PostScript and a PDF payload, a 50 MB PNG and a decompression
// bomb, put in place of real photos of a copy of the sample and exported as the host runs the
// program. The program's memory is measured as the kernel counts it (the child's largest resident
// set), against what the ODBC driver and SQLite alone cost for the same statements.
#include "ScheduleExport.h"
#include "tests/support/ProgramRun.h"
#include "TestImages.h"

#include "engine/ImageLibrary.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <map>

namespace {

struct Measured
{
    int exitCode = -1;
    long peakKiB = 0; // largest resident set of the process
};

// Runs the program to its end with its output in a file, and takes its peak memory from wait4.
Measured runMeasured(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
                     const QString& outputFile)
{
    std::vector<std::string> texts{program.toStdString()};
    for (const QString& argument : arguments)
        texts.push_back(argument.toStdString());
    std::vector<std::string> variables;
    for (const QString& variable : environment.toStringList())
        variables.push_back(variable.toStdString());
    std::vector<char*> argv;
    for (std::string& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string output = outputFile.toStdString();
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    Measured measured;
    int status = 0;
    rusage usage{};
    if (spawned == 0 && wait4(pid, &status, 0, &usage) == pid) {
        measured.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        measured.peakKiB = usage.ru_maxrss;
    }
    return measured;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The SQL the photo routines ran, from the run's log (where the statements are kept encoded).
QStringList photoStatements(const QString& logFolder)
{
    QStringList statements;
    for (const QString& log : QDir(logFolder).entryList({QStringLiteral("*.log")}, QDir::Files)) {
        for (const QByteArray& line : readAll(logFolder + u'/' + log).split('\n')) {
            if (!line.startsWith("proprietary:"))
                continue;
            const QString entry = QString::fromUtf8(QByteArray::fromBase64(line.mid(12).trimmed()));
            const qsizetype at = entry.indexOf(QStringLiteral("BuildQuery Finished:"));
            if (at >= 0 && entry.contains(QStringLiteral("Img_Data")))
                statements.append(entry.mid(at + 20));
        }
    }
    return statements;
}

// Replaces the photo of the student (by number) or the staff member (by ID).
bool setPhoto(sqlite3* db, const char* whose, const std::string& who, const std::string& bytes)
{
    const std::string sql = std::string("UPDATE Photo SET Img_Data = ?1 WHERE ID = (SELECT P.Photo_ID FROM ") + whose +
                            " = ?2)";
    sqlite3_stmt* statement = nullptr;
    bool set = sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
               sqlite3_bind_blob64(statement, 1, bytes.data(), bytes.size(), SQLITE_STATIC) == SQLITE_OK &&
               sqlite3_bind_text(statement, 2, who.c_str(), -1, SQLITE_STATIC) == SQLITE_OK &&
               sqlite3_step(statement) == SQLITE_DONE && sqlite3_changes(db) == 1;
    sqlite3_finalize(statement);
    return set;
}

struct HostileExport
{
    QString root;
    QString exportFolder;
    QString temporaryFolder;
    std::map<QString, const char*> hostileStudents; // student number -> what was stored
    QString hostileStaff;
    QStringList realStudents; // student numbers whose real photo was kept
    Measured program;
    Measured driverAlone;
    QStringList log;
};

const HostileExport& hostileExport()
{
    static QTemporaryDir dir;
    static const HostileExport run = [] {
        HostileExport e;
        e.root = dir.path();
        e.exportFolder = e.root + QStringLiteral("/export");
        e.temporaryFolder = e.root + QStringLiteral("/tmp");
        QDir().mkpath(e.temporaryFolder);
        QDir().mkpath(e.root + QStringLiteral("/home"));

        // Students and staff whose photos the sample's export converts, some of them replaced.
        const ScheduleExport& shared = SharedExport();
        QStringList students = QDir(shared.folder + QStringLiteral("/Extracted Photos/Students"))
                                   .entryList({QStringLiteral("2010*.jpg")}, QDir::Files, QDir::Name);
        students.replaceInStrings(QStringLiteral(".jpg"), QString());
        const QStringList staff = QDir(shared.folder + QStringLiteral("/Extracted Photos/Staff"))
                                      .entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
        const QString secret = e.root + QStringLiteral("/secret.png");
        QFile secretFile(secret);
        if (students.size() < 10 || staff.isEmpty() || !secretFile.open(QIODevice::WriteOnly))
            return e;
        secretFile.write(QByteArray::fromStdString(testimages::Picture("PNG", 40, 30)));
        secretFile.close();

        std::vector<testimages::Payload> payloads = testimages::NonRasterPayloads(secret);
        payloads.push_back({"a 50 MB PNG", testimages::NoisePng(4096, 4096)});
        payloads.push_back({"a decompression bomb", testimages::BombPng(30000, 30000)});
        e.hostileStaff = staff.front().chopped(4);
        const QString ini = AlteredSample(e.root + QStringLiteral("/sample"), [&](sqlite3* db) {
            bool set = setPhoto(db, "Faculty F JOIN Person P ON P.ID = F.Person_ID WHERE F.ID",
                                e.hostileStaff.toStdString(), payloads.front().bytes);
            for (std::size_t i = 0; i < payloads.size(); ++i) {
                e.hostileStudents[students[qsizetype(i)]] = payloads[i].name;
                set = set && setPhoto(db, "Student S JOIN Person P ON P.ID = S.Person_ID WHERE S.StudentID",
                                     students[qsizetype(i)].toStdString(), payloads[i].bytes);
            }
            return set;
        });
        e.realStudents = students.mid(qsizetype(payloads.size()));

        QProcessEnvironment environment = program::HostEnvironment(e.root + QStringLiteral("/home"), ini);
        environment.insert(QStringLiteral("TMPDIR"), e.temporaryFolder);
        const QString logs = e.root + QStringLiteral("/logs");
        e.program = runMeasured(QStringLiteral(ARDENTIS_BINARY),
                                {"run", "--demo", "--path=" + e.exportFolder, "--logpath=" + logs,
                                 "--dsn=ArdentisSample", "--user=reader", "--pwdencode=41", "--school=12"},
                                environment, e.root + QStringLiteral("/program.out"));
        const QStringList statements = photoStatements(logs);
        if (statements.size() == 2)
            e.driverAlone = runMeasured(QStringLiteral(ODBC_READ_ALL), QStringList{"ArdentisSample"} + statements,
                                        environment, e.root + QStringLiteral("/reader.out"));
        if (e.driverAlone.exitCode == 0)
            e.driverAlone.peakKiB = readAll(e.root + QStringLiteral("/reader.out")).trimmed().toLong();
        e.log = ScheduleExport{e.root, e.exportFolder}.LogTexts();
        return e;
    }();
    return run;
}

bool exported(const HostileExport& e, const QString& kind, const QString& name)
{
    return QFile::exists(e.exportFolder + "/Extracted Photos/" + kind + "/" + name + ".jpg");
}

} // namespace

// One run serves every check (it takes a few seconds): what is converted, what is logged, what is left
// in the temporary folder, and the memory.
TEST(HostilePhotoExport, ConvertsOnlyRealPhotosLogsTheRestAndKeepsMemoryBounded)
{
    const HostileExport& run = hostileExport();
    ASSERT_EQ(run.program.exitCode, 0) << readAll(run.root + "/program.out").right(3000).constData();
    ASSERT_EQ(run.hostileStudents.size(), 7u);

    // No photo from the hostile data; the real photos beside them are converted.
    for (const auto& [student, stored] : run.hostileStudents)
        EXPECT_FALSE(exported(run, "Students", student)) << stored;
    EXPECT_FALSE(exported(run, "Staff", run.hostileStaff));
    ASSERT_FALSE(run.realStudents.isEmpty());
    for (const QString& student : run.realStudents)
        EXPECT_TRUE(exported(run, "Students", student)) << student.toStdString();

    // One warning per photo routine: how many photos were skipped, why, and the first few of each
    // reason in row order (the sample's own student 100036 comes first, with data that is no image).
    QStringList names;
    for (const auto& [student, stored] : run.hostileStudents)
        names.append(student);
    const QString students = QStringLiteral("8 photos skipped: 6 not a JPEG, PNG, BMP, GIF or TIFF image (100036, %1 and 1 "
                                            "more); 1 larger than 32 MiB (%2); 1 larger than 12.5 megapixels or 12000 "
                                            "pixels a side (%3).")
                                 .arg(names.mid(0, 4).join(QStringLiteral(", ")), names[5], names[6]);
    const QString staff = "1 photo skipped: 1 not a JPEG, PNG, BMP, GIF or TIFF image (" + run.hostileStaff + ").";
    const QStringList skipped = run.log.filter(QRegularExpression(QStringLiteral("^\\d+ photos? skipped: ")));
    EXPECT_EQ(skipped.join('\n').toStdString(), (students + '\n' + staff).toStdString());

    // Nothing of the image library's, or of anything else, is left in the temporary folder.
    EXPECT_EQ(QDir(run.temporaryFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());

    // The SQLite ODBC driver keeps a row's blob several times over (SQLite sorts the rows with it, the
    // driver holds it as hexadecimal text and as bytes): about 440 MB for the 50 MB photo, where a
    // production driver keeps about one copy. The program adds its own 20 MB or so and at most the
    // photo data it queues (photolimits::QueuedBytes): it leaves data over its limit unread and copies
    // none of the rest. (Reading the 50 MB photo and copying it on its way to the image library, as it
    // once did, cost about 110 MB more than the driver.)
    ASSERT_EQ(run.driverAlone.exitCode, 0);
#ifndef __SANITIZE_ADDRESS__ // AddressSanitizer keeps freed memory aside, so its figures say nothing here
    const long boundKiB = run.driverAlone.peakKiB + 32 * 1024 + long(photolimits::QueuedBytes / 1024);
    EXPECT_LE(run.program.peakKiB, boundKiB) << "program " << run.program.peakKiB / 1024 << " MiB, driver alone "
                                             << run.driverAlone.peakKiB / 1024 << " MiB";
#endif
    std::printf("[ MEMORY   ] program %ld MiB, the driver and SQLite alone %ld MiB\n", run.program.peakKiB / 1024,
                run.driverAlone.peakKiB / 1024);
}
