/*
 * Builds one Debian package per test suite by running cpack into a temporary workspace, then
 * checks that package and a plain cmake install. SetUpTestSuite fills the shared statics
 * workspace_, deb_ and buildLog_, and SetUp skips each test when the dpkg tools are absent or
 * fails it with the cpack log when no single package was made. Most tests unpack the package with
 * dpkg -x into a scratch root and look at it from several sides: the unpacked program's version
 * line and a sample export, the file list and modes, the systemd units, and the Depends field
 * compared with the libraries the binary links. The Install test runs cmake --install with and
 * without the sampledb component.
 */
#include "Process.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <memory>

using packaging::Finished;
using packaging::haveTool;
using packaging::run;

namespace {

const QString BuildDir = QStringLiteral(ARDENTIS_BUILD_DIR);

// The runtime packages the program is built against on Debian 12.
const QStringList RuntimePackages = {"libqt6core6", "libqt6xml6", "libsqlite3-0", "libmagick++-6.q16-8",
                                     "libmagickcore-6.q16-6", "libodbc2"};

// Splits process output into lines; SkipEmptyParts drops the empty entry a trailing newline would
// otherwise leave.
QStringList lines(const QByteArray& text)
{
    return QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Package names of a Depends field: versions, architecture qualifiers and alternatives dropped.
QSet<QString> dependencyNames(const QString& field)
{
    QSet<QString> names;
    for (const QString& entry : field.split(QLatin1Char(','))) {
        for (const QString& alternative : entry.split(QLatin1Char('|'))) {
            // Keeps the text before the first space, then before any '(' written without a space,
            // so "libfoo (>= 1.2)" and "libfoo(>=1.2)" both give "libfoo".
            QString name = alternative.trimmed().section(QLatin1Char(' '), 0, 0).section(QLatin1Char('('), 0, 0);
            // Strips an architecture qualifier: "libodbc2:amd64" becomes "libodbc2".
            name = name.section(QLatin1Char(':'), 0, 0);
            // An empty entry, as from a trailing comma, yields an empty name and is skipped.
            if (!name.isEmpty())
                names.insert(name);
        }
    }
    return names;
}

// The Debian package that installed a shared library. dpkg records a library under the path its
// package ships, which on a merged /usr may differ from the path the loader reports.
QString owningPackage(const QString& libraryPath)
{
    // Starts from the loader's path and its symlink-resolved form, then adds the other side of
    // /usr for each of them. "/usr/lib/x.so" adds "/lib/x.so" (mid(4) keeps the leading slash) and
    // "/lib/x.so" adds "/usr/lib/x.so".
    QStringList candidates{libraryPath, QFileInfo(libraryPath).canonicalFilePath()};
    // Loops over a copy, because the loop body appends to candidates.
    for (const QString& path : QStringList(candidates)) {
        candidates << (path.startsWith(QLatin1String("/usr/")) ? path.mid(4) : QStringLiteral("/usr") + path);
    }
    for (const QString& path : candidates) {
        // dpkg -S prints "package: path" or "package:arch: path"; the text before the first ':' is
        // the package name in both forms.
        const Finished owner = run(QStringLiteral("dpkg"), {QStringLiteral("-S"), path});
        if (owner.exitCode == 0)
            return QString::fromUtf8(owner.out).section(QLatin1Char(':'), 0, 0).trimmed();
    }
    // Empty when dpkg owns none of the candidate paths; the caller treats that as a failure.
    return {};
}

class DebianPackage : public ::testing::Test {
protected:
    // One package for the whole suite: cpack into a scratch folder, never into the build tree.
    static void SetUpTestSuite()
    {
        // Without dpkg-deb no package is built, deb_ stays empty and SetUp skips every test.
        if (!haveTool(QStringLiteral("dpkg-deb")))
            return;
        // Held in a static so the package outlives this function and stays until
        // TearDownTestSuite.
        workspace_ = std::make_unique<QTemporaryDir>();
        const Finished built = run(QStringLiteral(ARDENTIS_CPACK),
                                   {QStringLiteral("--config"), BuildDir + QStringLiteral("/CPackConfig.cmake"),
                                    QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"),
                                    workspace_->path()});
        // Kept so that SetUp can show the whole cpack output when no package appeared.
        buildLog_ = built.describe();
        const QStringList found =
            QDir(workspace_->path()).entryList({QStringLiteral("ardentis-extractor_*.deb")}, QDir::Files);
        // deb_ is set only for a zero exit and exactly one matching file; none or several leave it
        // empty, which fails each test in SetUp.
        if (built.exitCode == 0 && found.size() == 1)
            deb_ = QDir(workspace_->path()).filePath(found.first());
    }

    // Deletes the workspace, and the package in it, after the suite's last test.
    static void TearDownTestSuite() { workspace_.reset(); }

    void SetUp() override
    {
        // GTEST_SKIP in SetUp keeps the test body from running.
        if (!haveTool(QStringLiteral("dpkg-deb")) || !haveTool(QStringLiteral("dpkg")))
            GTEST_SKIP() << "needs dpkg and dpkg-deb";
        ASSERT_FALSE(deb_.isEmpty()) << "cpack made no single ardentis-extractor package:\n"
                                     << buildLog_.toStdString();
    }

    static QString controlField(const QString& name)
    {
        // dpkg-deb -f prints the named control field's value; trimming drops the trailing newline.
        return QString::fromUtf8(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb_, name}).out).trimmed();
    }

    // Unpacks the package as dpkg would install it, below root.
    static void unpack(const QString& root)
    {
        // dpkg -x only extracts the files; it runs no maintainer scripts and registers nothing in
        // the dpkg database.
        const Finished unpacked = run(QStringLiteral("dpkg"), {QStringLiteral("-x"), deb_, root});
        ASSERT_EQ(unpacked.exitCode, 0) << unpacked.describe().toStdString();
    }

    static inline std::unique_ptr<QTemporaryDir> workspace_;
    static inline QString deb_;
    static inline QString buildLog_;
};

TEST_F(DebianPackage, ScratchRootInstallAnswersVersion)
{
    QTemporaryDir root;
    // ASSERT_NO_FATAL_FAILURE is needed because an ASSERT inside unpack returns from unpack only.
    ASSERT_NO_FATAL_FAILURE(unpack(root.path()));
    const QString program = root.filePath(QStringLiteral("usr/bin/ardentis-extractor"));
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();

    const Finished version = run(program, {QStringLiteral("version")});
    // ran is false when the process could not be started at all.
    ASSERT_TRUE(version.ran) << version.describe().toStdString();
    EXPECT_EQ(version.exitCode, 0) << version.describe().toStdString();
    // The guide path names the program's own folder, so the line proves which copy answered.
    const QString expected = QStringLiteral("version\tardentis\t" ARDENTIS_VERSION "\t2.01.0057\tArdentis (Data Extractor)\t")
                           + QFileInfo(program).absolutePath() + QStringLiteral("/help/ArdentisGuide.pdf");
    EXPECT_TRUE(lines(version.out).contains(expected)) << version.describe().toStdString();

    EXPECT_EQ(controlField(QStringLiteral("Package")), QStringLiteral("ardentis-extractor"));
    EXPECT_EQ(controlField(QStringLiteral("Version")), QStringLiteral(ARDENTIS_VERSION));
}

// The packaged program, not the build tree's, exports the sample school: the stripped binary finds its
// libraries, the ODBC driver manager, and ImageMagick's JPEG writer from the installed packages.
TEST_F(DebianPackage, ScratchRootInstallExportsTheSampleSchool)
{
    if (qEnvironmentVariableIsEmpty("ODBCINI"))
        GTEST_SKIP() << "needs the sample database (ODBCINI)";
    QTemporaryDir root;
    ASSERT_NO_FATAL_FAILURE(unpack(root.path()));
    const QString exportFolder = root.filePath(QStringLiteral("export"));
    // Logging is off and the connection settings are given on the command line, so the run needs
    // nothing but the ODBCINI data source.
    const Finished exported =
        run(root.filePath(QStringLiteral("usr/bin/ardentis-extractor")),
            {QStringLiteral("run"), QStringLiteral("--path=") + exportFolder, QStringLiteral("--log=off"),
             QStringLiteral("--dsn=ArdentisSample"), QStringLiteral("--user=reader"), QStringLiteral("--school=12")});
    ASSERT_EQ(exported.exitCode, 0) << exported.describe().toStdString();

    const QDir folder(exportFolder);
    EXPECT_GT(QFileInfo(folder.filePath(QStringLiteral("Students.pef"))).size(), 0);
    EXPECT_TRUE(QFileInfo::exists(folder.filePath(QStringLiteral("Ardentis.PDE"))));
    // A single attendance update file must be written.
    EXPECT_EQ(folder.entryList({QStringLiteral("Update *.PDU")}, QDir::Files).size(), 1);
    EXPECT_FALSE(QDir(folder.filePath(QStringLiteral("Extracted Photos/Students")))
                     .entryList({QStringLiteral("*.jpg")}, QDir::Files)
                     .isEmpty());
}

TEST_F(DebianPackage, HoldsTheProgramItsDocumentationAndItsUnitsOnly)
{
    const QString units = QStringLiteral("./usr/lib/systemd/system/ardentis-extractor-");
    const QMap<QString, QString> expected{
        {QStringLiteral("./usr/bin/ardentis-extractor"), QStringLiteral("-rwxr-xr-x")},
        {QStringLiteral("./usr/share/doc/ardentis-extractor/README.md"), QStringLiteral("-rw-r--r--")},
        {QStringLiteral("./usr/share/doc/ardentis-extractor/copyright"), QStringLiteral("-rw-r--r--")},
        {QStringLiteral("./usr/share/doc/ardentis-extractor/examples/school.conf"), QStringLiteral("-rw-r--r--")},
        {units + QStringLiteral("full@.service"), QStringLiteral("-rw-r--r--")},
        {units + QStringLiteral("full@.timer"), QStringLiteral("-rw-r--r--")},
        {units + QStringLiteral("att@.service"), QStringLiteral("-rw-r--r--")},
        {units + QStringLiteral("att@.timer"), QStringLiteral("-rw-r--r--")},
    };
    // dpkg-deb -c lists entries in tar's long format: mode, owner/group, size, date, time, then
    // the path.
    const Finished listing = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), deb_});
    ASSERT_EQ(listing.exitCode, 0) << listing.describe().toStdString();

    QMap<QString, QString> files;
    for (const QString& line : lines(listing.out)) {
        const QStringList fields = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        // Fewer than six fields means the listing format differs from the one the indexes below
        // rely on.
        ASSERT_GE(fields.size(), 6) << line.toStdString();
        EXPECT_EQ(fields[1], QStringLiteral("root/root")) << line.toStdString();
        // Directories are left out, so comparing with expected catches any extra file, any missing
        // file and any file with a different mode.
        if (!fields[0].startsWith(QLatin1Char('d')))
            files.insert(fields[5], fields[0]);
    }
    EXPECT_EQ(files, expected) << QString::fromUtf8(listing.out).toStdString();
}

// The packaged units as systemd reads them, in a scratch root that holds the package and this machine's
// own units (the targets they name); then each service's command line, as systemd would start it for
// school "12" with the packaged example settings (pointed at the sample school and scratch folders) and
// the password as a credential, exports the school.
TEST_F(DebianPackage, SystemdUnitsVerifyAndRunTheSchoolsExports)
{
    if (!haveTool(QStringLiteral("systemd-analyze")))
        GTEST_SKIP() << "needs systemd-analyze";
    QTemporaryDir root;
    ASSERT_NO_FATAL_FAILURE(unpack(root.path()));
    const QString unitFolder = root.filePath(QStringLiteral("usr/lib/systemd/system"));
    // Copies this machine's units into the scratch root so the targets and units the packaged ones
    // name resolve under --root.
    QDirIterator systemUnits(QStringLiteral("/usr/lib/systemd/system"), QDir::Files);
    while (systemUnits.hasNext()) {
        const QString unit = systemUnits.next();
        QFile::copy(unit, QDir(unitFolder).filePath(QFileInfo(unit).fileName())); // never over the package's
    }
    const QStringList instances{QStringLiteral("ardentis-extractor-full@12.timer"),
                                QStringLiteral("ardentis-extractor-full@12.service"),
                                QStringLiteral("ardentis-extractor-att@12.timer"),
                                QStringLiteral("ardentis-extractor-att@12.service")};
    // --root makes systemd-analyze read units from the scratch root, and --man=no skips checking
    // the man pages units refer to. The instance names fill %i with 12 the way a school's
    // enablement would.
    const Finished verified =
        run(QStringLiteral("systemd-analyze"),
            QStringList{QStringLiteral("verify"), QStringLiteral("--man=no"), QStringLiteral("--root=") + root.path()} +
                instances);
    ASSERT_TRUE(verified.ran) << verified.describe().toStdString();
    EXPECT_EQ(verified.exitCode, 0) << verified.describe().toStdString();
    // Any warning counts, not only a nonzero exit.
    EXPECT_TRUE(verified.out.isEmpty() && verified.err.isEmpty()) << verified.describe().toStdString();

    if (qEnvironmentVariableIsEmpty("ODBCINI"))
        GTEST_SKIP() << "needs the sample database (ODBCINI) to run the services' command lines";
    QTemporaryDir scratch;
    const QString etc = scratch.filePath(QStringLiteral("etc"));
    const QString exportFolder = scratch.filePath(QStringLiteral("export 12"));
    ASSERT_TRUE(QDir().mkpath(etc));
    QFile example(root.filePath(QStringLiteral("usr/share/doc/ardentis-extractor/examples/school.conf")));
    ASSERT_TRUE(example.open(QIODevice::ReadOnly));
    QString settings = QString::fromUtf8(example.readAll());
    // Each key must have a "key = ..." line in the example. MultilineOption lets ^ and $ match at
    // each line, and replace rewrites every such line with the scratch value.
    for (const auto& [key, value] : {std::pair{"dsn", QStringLiteral("ArdentisSample")}, std::pair{"user", QStringLiteral("reader")},
                                     std::pair{"school", QStringLiteral("12")}, std::pair{"path", exportFolder},
                                     std::pair{"logpath", scratch.filePath(QStringLiteral("logs"))}}) {
        const QRegularExpression line(QStringLiteral("^%1 = .*$").arg(QLatin1String(key)), QRegularExpression::MultilineOption);
        ASSERT_TRUE(line.match(settings).hasMatch()) << "the example sets no " << key;
        settings.replace(line, QLatin1String(key) + QStringLiteral(" = ") + value);
    }
    QFile settingsFile(QDir(etc).filePath(QStringLiteral("12.conf")));
    ASSERT_TRUE(settingsFile.open(QIODevice::WriteOnly) && settingsFile.write(settings.toUtf8()) > 0);
    settingsFile.close();

    for (const QString& kind : {QStringLiteral("full"), QStringLiteral("att")}) {
        SCOPED_TRACE(kind.toStdString());
        QFile unit(QDir(unitFolder).filePath(QStringLiteral("ardentis-extractor-%1@.service").arg(kind)));
        ASSERT_TRUE(unit.open(QIODevice::ReadOnly));
        QString execStart;
        QString umask;
        // Starts from this process's environment so ODBCINI reaches the program; the unit's
        // Environment= lines are added on top.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString credentials = scratch.filePath(QStringLiteral("credentials-") + kind);
        for (QString line : QString::fromUtf8(unit.readAll()).split(QLatin1Char('\n'))) {
            // %i is replaced before each prefix check, as systemd expands the instance name for
            // school 12.
            line.replace(QStringLiteral("%i"), QStringLiteral("12"));
            if (line.startsWith(QLatin1String("ExecStart=")))
                execStart = line.mid(10);
            else if (line.startsWith(QLatin1String("UMask=")))
                umask = line.mid(6);
            else if (line.startsWith(QLatin1String("Environment=")))
                environment.insert(line.mid(12).section(QLatin1Char('='), 0, 0), line.mid(12).section(QLatin1Char('='), 1));
            else if (line.startsWith(QLatin1String("LoadCredential="))) {
                // systemd copies the file into the service's credentials folder under the given name.
                const QString name = line.mid(15).section(QLatin1Char(':'), 0, 0);
                // LoadCredential= is "name:source"; the source must be the school's password file
                // under /etc/ardentis-extractor.
                EXPECT_EQ(line.mid(15).section(QLatin1Char(':'), 1), QStringLiteral("/etc/ardentis-extractor/12.password"));
                ASSERT_TRUE(QDir().mkpath(credentials));
                QFile credential(QDir(credentials).filePath(name));
                // Puts a password under the credential name in a scratch credentials folder;
                // CREDENTIALS_DIRECTORY below points the program at it, as systemd does.
                ASSERT_TRUE(credential.open(QIODevice::WriteOnly) && credential.write("secret\n") > 0);
            }
        }
        environment.insert(QStringLiteral("CREDENTIALS_DIRECTORY"), credentials);
        // The command line is split on spaces only, so its arguments must not need quoting.
        QStringList arguments = execStart.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        ASSERT_FALSE(arguments.isEmpty()) << "no ExecStart";
        const QString program = arguments.takeFirst();
        EXPECT_EQ(program, QStringLiteral("/usr/bin/ardentis-extractor"));
        // Arguments naming /etc/ardentis-extractor are pointed at the scratch etc folder, where
        // the 12.conf written above lives.
        for (QString& argument : arguments)
            argument.replace(QStringLiteral("/etc/ardentis-extractor"), etc);
        ASSERT_FALSE(umask.isEmpty()) << "no UMask=";
        // The umask systemd sets, then the program in its place.
        const Finished ran = run(QStringLiteral("/bin/sh"),
                                 QStringList{QStringLiteral("-c"), QStringLiteral("umask ") + umask + QStringLiteral("; exec \"$0\" \"$@\""),
                                             root.filePath(program.mid(1))} +
                                     arguments,
                                 environment);
        ASSERT_EQ(ran.exitCode, 0) << ran.describe().toStdString();
        // Both kinds write to the same folder, so the summary is checked after each run, before
        // the next one replaces it.
        QFile summary(QDir(exportFolder).filePath(QStringLiteral("Ardentis.summary.json")));
        ASSERT_TRUE(summary.open(QIODevice::ReadOnly));
        const QByteArray text = summary.readAll();
        EXPECT_TRUE(text.contains(kind == QLatin1String("full") ? "\"mode\": \"all\"" : "\"mode\": \"attendance\""));
        EXPECT_TRUE(text.contains("\"outcome\": \"succeeded\""));
    }
    // The services leave the export without access for other accounts.
    EXPECT_FALSE(QFileInfo(QDir(exportFolder).filePath(QStringLiteral("Students.pef"))).permissions() &
                 QFileDevice::ReadOther);
}

TEST_F(DebianPackage, DependsNamesThePackageOfEveryLinkedLibrary)
{
    const QString depends = controlField(QStringLiteral("Depends"));
    const QSet<QString> names = dependencyNames(depends);
    for (const QString& package : RuntimePackages)
        EXPECT_TRUE(names.contains(package)) << package.toStdString() << " missing from: " << depends.toStdString();
    // A misspelt name would make the package uninstallable; every name must be a package on this system.
    for (const QString& package : names) {
        // dpkg-query -W exits nonzero for a name dpkg does not know.
        const Finished known = run(QStringLiteral("dpkg-query"), {QStringLiteral("-W"), package});
        EXPECT_EQ(known.exitCode, 0) << "no such package: " << package.toStdString();
    }

    QTemporaryDir root;
    ASSERT_NO_FATAL_FAILURE(unpack(root.path()));
    const QString program = root.filePath(QStringLiteral("usr/bin/ardentis-extractor"));
    // readelf lists the binary's own NEEDED libraries, and ldd gives where the loader finds each
    // one. Only direct dependencies are checked against Depends.
    const Finished dynamic = run(QStringLiteral("readelf"), {QStringLiteral("-d"), program});
    const Finished loaded = run(QStringLiteral("ldd"), {program});
    ASSERT_EQ(dynamic.exitCode, 0) << dynamic.describe().toStdString();
    ASSERT_EQ(loaded.exitCode, 0) << loaded.describe().toStdString();

    QMap<QString, QString> resolved;  // soname -> path the loader picks
    // Matches "libodbc.so.2 => /usr/lib/.../libodbc.so.2 (0x...)". Lines without "=> /", such as
    // the vDSO, the loader itself or "not found", are skipped.
    const QRegularExpression lddLine(QStringLiteral("^\\s*(\\S+) => (/\\S+)"));
    for (const QString& line : lines(loaded.out)) {
        const auto match = lddLine.match(line);
        if (match.hasMatch())
            resolved.insert(match.captured(1), match.captured(2));
    }
    // Matches readelf lines like "0x...01 (NEEDED) Shared library: [libodbc.so.2]" and captures
    // the soname.
    const QRegularExpression neededLine(QStringLiteral("\\(NEEDED\\).*\\[(.+)\\]"));
    int needed = 0;
    for (const QString& line : lines(dynamic.out)) {
        const auto match = neededLine.match(line);
        if (!match.hasMatch())
            continue;
        ++needed;
        const QString soname = match.captured(1);
        ASSERT_TRUE(resolved.contains(soname)) << "the loader does not find " << soname.toStdString();
        const QString package = owningPackage(resolved.value(soname));
        ASSERT_FALSE(package.isEmpty()) << "no package owns " << resolved.value(soname).toStdString();
        EXPECT_TRUE(names.contains(package))
            << soname.toStdString() << " comes from " << package.toStdString() << ", not in: " << depends.toStdString();
    }
    // Ensures the NEEDED parse found something, so the loop above did not pass with nothing to
    // check.
    EXPECT_GT(needed, 0) << dynamic.describe().toStdString();
}

// `cmake --install` without a component installs what the package holds; the sample database's
// extension comes only with its own component, and loads into SQLite from where it lands.
TEST(Install, SampleExtensionOnlyWithItsComponent)
{
    QTemporaryDir workspace;
    // Patterns of the installed files, in sorted order; the library folder follows the platform's.
    struct Case {
        QStringList arguments;
        QStringList files;
    };
    const QList<Case> cases{
        {{},
         {QStringLiteral("bin/ardentis-extractor"), QStringLiteral("lib/systemd/system/ardentis-extractor-att@\\.service"),
          QStringLiteral("lib/systemd/system/ardentis-extractor-att@\\.timer"),
          QStringLiteral("lib/systemd/system/ardentis-extractor-full@\\.service"),
          QStringLiteral("lib/systemd/system/ardentis-extractor-full@\\.timer"),
          QStringLiteral("share/doc/ardentis-extractor/README\\.md"), QStringLiteral("share/doc/ardentis-extractor/copyright"),
          QStringLiteral("share/doc/ardentis-extractor/examples/school\\.conf")}},
        {{QStringLiteral("--component"), QStringLiteral("sampledb")},
         {QStringLiteral("lib[^/]*(/[^/]+)?/ardentis-extractor/determinecycleday\\.so"),
          QStringLiteral("share/doc/ardentis-extractor-sampledb/copyright")}},
    };
    QString extension;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        // Each case installs into its own prefix ("default" or "sampledb") so the file lists do
        // not mix.
        const QString prefix = workspace.filePath(c.arguments.isEmpty() ? QStringLiteral("default") : c.arguments.last());
        const Finished installed = run(QStringLiteral(ARDENTIS_CMAKE),
                                       QStringList{QStringLiteral("--install"), BuildDir, QStringLiteral("--prefix"),
                                                   prefix} + c.arguments);
        ASSERT_EQ(installed.exitCode, 0) << installed.describe().toStdString();

        QStringList files;
        // Every installed file, hidden ones included, as paths relative to the prefix and sorted,
        // so the i-th file pairs with the i-th sorted pattern.
        QDirIterator walk(prefix, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (walk.hasNext())
            files << QDir(prefix).relativeFilePath(walk.next());
        files.sort();
        // The counts must match before the pairwise loop; a different count would pair files with
        // the wrong patterns.
        ASSERT_EQ(files.size(), c.files.size()) << files.join(QLatin1Char(' ')).toStdString();
        for (qsizetype i = 0; i < files.size(); ++i) {
            // anchoredPattern makes each pattern match the whole path. "lib[^/]*(/[^/]+)?" accepts
            // "lib", "lib64" or a multiarch subfolder such as "lib/x86_64-linux-gnu".
            const QRegularExpression pattern(QRegularExpression::anchoredPattern(c.files[i]));
            EXPECT_TRUE(pattern.match(files[i]).hasMatch()) << files[i].toStdString();
            if (files[i].endsWith(QLatin1String("determinecycleday.so")))
                extension = QDir(prefix).filePath(files[i]);
            // The units start the program of this installation.
            if (files[i].endsWith(QLatin1String(".service"))) {
                QFile unit(QDir(prefix).filePath(files[i]));
                ASSERT_TRUE(unit.open(QIODevice::ReadOnly));
                // The unit's ExecStart must name this prefix's binary followed by " run ", so the
                // prefix must be filled in at install time.
                EXPECT_TRUE(unit.readAll().contains(("\nExecStart=" + prefix + "/bin/ardentis-extractor run ").toUtf8()))
                    << files[i].toStdString();
            }
        }
    }

    // The load check runs only when the sampledb case installed the extension and sqlite3 is
    // present.
    if (extension.isEmpty() || !haveTool(QStringLiteral("sqlite3")))
        return;
    // SQLite finds the entry point from the file name, so the installed name must stay loadable.
    extension.chop(3);
    // Uses an in-memory database; the query prints a row only if loading registered a module named
    // DetermineCycleDay.
    const Finished loaded = run(QStringLiteral("sqlite3"),
                                {QStringLiteral(":memory:"), QStringLiteral(".load ") + extension,
                                 QStringLiteral("SELECT name FROM pragma_module_list WHERE name = 'DetermineCycleDay';")});
    EXPECT_EQ(loaded.exitCode, 0) << loaded.describe().toStdString();
    EXPECT_TRUE(QString::fromUtf8(loaded.out).contains(QStringLiteral("DetermineCycleDay"), Qt::CaseInsensitive))
        << loaded.describe().toStdString();
}

} // namespace
