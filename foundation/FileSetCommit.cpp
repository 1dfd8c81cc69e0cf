/*
 * Puts a set of export files into their folder so that a crash leaves either the whole old set or
 * the whole new one. Each file is first written under the staging folder (StagedPath, then Add).
 * Commit syncs the staged files, then writes a record of the entries and renames it into place;
 * that rename is the commit point. After it, Commit renames each staged file into the export
 * folder and deletes the record. SetAside can first move existing files into a history folder
 * under the staging folder. Recover, run at the next start, finishes a set that has a record, puts
 * history back when there is none, and deletes what is left.
 */
#include "foundation/FileSetCommit.h"

#include "foundation/AtomicFile.h"
#include "foundation/Termination.h"
#include "foundation/XException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ReadRecord refuses any record whose first line is not exactly this heading.
const QByteArray RecordHeading = "ardentis commit 1";
const QByteArray ReplaceWord = "replace";
const QByteArray NewWord = "new";

QByteArray Encoded(const QString& path)
{
    return QFile::encodeName(path);
}

[[noreturn]] void RaiseFor(int error, const char* what, const QString& path)
{
    XException::Raise(error, "%s %s (%s)", what, Encoded(path).constData(), std::strerror(error));
}

// A plain file name in the folder: the record is read back from disk, and a name in it must never
// reach outside.
bool IsPlainName(const QString& name)
{
    // The record and the names list hold one name per line, so a name holding a newline would come
    // back as two names.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(u'\0')) && !name.contains(QLatin1Char('\n')) &&
           !name.contains(QLatin1Char('\r'));
}

// A path inside the folder, for the entries a run sets aside ("Attendance/Attendance.db").
bool IsRelativeName(const QString& name)
{
    // Each part between slashes must itself be a plain name, so "a//b" (empty part) and "a/../b"
    // are refused.
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')))
        return false;
    for (const QString& part : name.split(QLatin1Char('/')))
        if (!IsPlainName(part))
            return false;
    return true;
}

// While files are being moved aside the history is "history.partial". It becomes "history" once
// every move is done, and "history.dropped" just before it is deleted.
constexpr const char* HistoryPartial = "history.partial";
constexpr const char* HistoryComplete = "history";
constexpr const char* HistoryDropped = "history.dropped";
constexpr const char* HistoryNamesFile = ".names";

// lstat does not follow links, so a symbolic link counts as present even when its target is gone.
bool Exists(const QString& path)
{
    struct stat info;
    return ::lstat(Encoded(path).constData(), &info) == 0;
}

// An open folder, for syncing its entries without needing a new descriptor later.
class FolderHandle
{
public:
    explicit FolderHandle(const QString& folder) : folder_(folder)
    {
        fd_ = ::open(Encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0)
            RaiseFor(errno, "Could not open folder", folder);
    }
    // The constructor raises when open fails, so fd_ is always a valid descriptor here.
    ~FolderHandle() { ::close(fd_); }
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    void Sync() const
    {
        // TrySync leaves fsync's errno in place, and RaiseFor reports that errno.
        if (!TrySync())
            RaiseFor(errno, "Could not write to disk:", folder_);
    }
    // Some file systems cannot sync a folder at all; they keep renames in order anyway.
    bool TrySync() const { return ::fsync(fd_) == 0 || errno == EINVAL || errno == EROFS; }

private:
    QString folder_;
    int fd_ = -1;
};

// Makes a staged file's content durable. The files of a set are synced together here rather than one
// by one as each is closed: the first sync writes the data of all of them in one journal commit, and
// the others then find little left to do.
void SyncStaged(const QString& path)
{
    const int fd = ::open(Encoded(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        RaiseFor(errno, "Could not open", path);
    // errno is captured before close, which could overwrite it.
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    if (error != 0)
        RaiseFor(error, "Could not write to disk:", path);
}

} // namespace

QString FileSetCommit::StagingFolderOf(const QString& folder)
{
    return QDir(folder).filePath(QString::fromLatin1(StagingFolderName));
}

QString FileSetCommit::HistoryFolderOf(const QString& folder, const char* state)
{
    return QDir(StagingFolderOf(folder)).filePath(QString::fromLatin1(state));
}

bool FileSetCommit::NameTaken(const QString& name) const
{
    // A name that was set aside still counts as taken, because its file waits under the history
    // until Commit drops it or Recover puts it back.
    return QFileInfo::exists(QDir(folder_).filePath(name)) ||
           (setAside_ && QFileInfo::exists(QDir(HistoryFolderOf(folder_, HistoryComplete)).filePath(name)));
}

QString FileSetCommit::StagingFolder() const
{
    return StagingFolderOf(folder_);
}

QString FileSetCommit::StagedPath(const QString& name) const
{
    // The name goes into the record, and ReadRecord checks it with the same rule.
    if (!IsPlainName(name))
        XException::Raise(0, "Not a file name of the export folder: %s", Encoded(name).constData());
    const QString staging = StagingFolder();
    // The staging folder is created on first use; mkpath also succeeds when the folder exists.
    if (!QDir().mkpath(staging))
        XException::Raise(0, "Could not create the folder %s", Encoded(staging).constData());
    return QDir(staging).filePath(name);
}

void FileSetCommit::Add(const QString& name, Placement placement)
{
    // A repeated name is ignored and keeps its first placement: Add("a", Replace) followed by
    // Add("a", New) leaves one Replace entry.
    const auto same = [&name](const Entry& entry) { return entry.name == name; };
    if (std::none_of(entries_.begin(), entries_.end(), same))
        entries_.push_back(Entry{name, placement});
}

QStringList FileSetCommit::Names() const
{
    QStringList names;
    for (const Entry& entry : entries_)
        names.append(entry.name);
    return names;
}

QByteArray FileSetCommit::RecordText() const
{
    // A set with one replaced file and one new file gives three lines: the heading, "replace
    // A.txt" and "new B.txt".
    QByteArray text = RecordHeading + '\n';
    for (const Entry& entry : entries_)
        text += (entry.placement == Placement::New ? NewWord : ReplaceWord) + ' ' + Encoded(entry.name) + '\n';
    return text;
}

void FileSetCommit::Place(const QString& staged, const QString& target, Placement placement)
{
    const QByteArray from = Encoded(staged);
    const QByteArray to = Encoded(target);
    // A plain rename overwrites the target in one step, so readers see either the old file or the
    // new one.
    if (placement == Placement::Replace) {
        if (::rename(from.constData(), to.constData()) != 0)
            RaiseFor(errno, "Could not put in place:", target);
        return;
    }
    // With RENAME_NOREPLACE the rename fails with EEXIST when the target exists, instead of
    // overwriting it.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return;
    // EINVAL or ENOSYS means the kernel or the file system lacks the flag, and only then is link
    // tried. Any other error, EEXIST included, raises.
    if (errno != EINVAL && errno != ENOSYS)
        RaiseFor(errno, "Could not put in place:", target);
    // A file system without the no-replace rename: a new link fails just the same when the name is taken.
    if (::link(from.constData(), to.constData()) != 0)
        RaiseFor(errno, "Could not put in place:", target);
    ::unlink(from.constData());
}

// The caller's beforeRenames runs after the record is durable and before the first file is placed.
QStringList FileSetCommit::Commit(const std::function<void()>& beforeRenames)
{
    QStringList warnings;
    // With nothing staged and nothing set aside, no folder is touched, but the callback still
    // runs.
    if (entries_.empty() && !setAside_) {
        if (beforeRenames)
            beforeRenames();
        return warnings;
    }
    const QString staging = StagingFolder();
    // These checks come before anything is synced: a New target that already exists, or a staged
    // file that is missing, stops the commit while it can still be dropped.
    for (const Entry& entry : entries_) {
        const QString target = QDir(folder_).filePath(entry.name);
        if (entry.placement == Placement::New && Exists(target))
            XException::Raise(EEXIST, "The file %s already exists; it is not replaced.", Encoded(target).constData());
        if (!Exists(QDir(staging).filePath(entry.name)))
            XException::Raise(ENOENT, "The new file %s is missing.", Encoded(QDir(staging).filePath(entry.name)).constData());
    }
    // Everything that can fail for want of a resource is done before the record exists: once it is
    // on disk the set is committed, and only a failing rename can stop the sequence.
    for (const Entry& entry : entries_)
        SyncStaged(QDir(staging).filePath(entry.name));
    // Both folders are opened before the record exists, so syncing them after the commit point
    // cannot fail for want of a descriptor.
    const FolderHandle stagingFolder(staging);
    const FolderHandle targetFolder(folder_);
    stagingFolder.Sync();
    const QString record = QDir(staging).filePath(QString::fromLatin1(RecordName));
    // WriteBeside leaves a synced temporary file; the rename below gives it the record's name.
    const QString written = AtomicFile::WriteBeside(record, RecordText());

    const Termination::Deferral held;
    // From this rename on, Recover completes the set instead of restoring the old one.
    if (::rename(Encoded(written).constData(), Encoded(record).constData()) != 0) {
        const int error = errno;
        ::unlink(Encoded(written).constData());
        RaiseFor(error, "Could not write", record);
    }
    // The record is already in place, so a failed folder sync is only reported as a warning.
    if (!stagingFolder.TrySync())
        warnings.append(QStringLiteral("The commit record could not be synced to disk: ") + record);
    // When the callback throws, the record is deleted before any rename, so the next Recover
    // treats the run as never committed and restores the history.
    if (beforeRenames) {
        try {
            beforeRenames();
        } catch (...) {
            ::unlink(Encoded(record).constData()); // nothing was renamed: the old set stays
            throw;
        }
    }
    // When a Place raises, the record stays on disk; Recover then places the staged files that
    // remain and skips those already moved.
    for (const Entry& entry : entries_)
        Place(QDir(staging).filePath(entry.name), QDir(folder_).filePath(entry.name), entry.placement);
    // Clearing the entries means that calling Commit again on the same object places nothing
    // twice.
    entries_.clear();
    if (!targetFolder.TrySync())
        warnings.append(QStringLiteral("The renames could not be synced to disk in ") + folder_);
    // The record goes only once the set-aside history is gone: without it, Recover would put the
    // history back beside the new set.
    bool historyDropped = true;
    // When dropping the history fails, the record is kept, so the next Recover finds it and drops
    // the history again instead of putting it back.
    if (setAside_) {
        try {
            DropHistory(folder_);
        } catch (const XException& error) {
            historyDropped = false;
            warnings.append(QString::fromLocal8Bit(error.what()) +
                            QStringLiteral("; the next run removes it."));
        }
        setAside_ = false;
    }
    // rmdir succeeds only on an empty folder; a staging folder with anything left in it stays.
    if (historyDropped && ::unlink(Encoded(record).constData()) != 0)
        warnings.append(QStringLiteral("The commit record could not be removed: ") + record);
    ::rmdir(Encoded(staging).constData());
    return warnings;
}

void FileSetCommit::Discard() noexcept
{
    // With the entries cleared, Recover finds no record from this run, so it puts back the history
    // and deletes the staged files.
    entries_.clear();
    setAside_ = false;
    try {
        if (!folder_.isEmpty())
            Recover(folder_);
    } catch (...) {
        // What cannot be removed now is removed by the next run's recovery.
    }
}

std::vector<FileSetCommit::Entry> FileSetCommit::ReadRecord(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        XException::Raise(0, "Could not read the commit record %s (%s)", Encoded(path).constData(),
                          file.errorString().toLocal8Bit().constData());
    // A record ends in a newline, so split gives a last empty line, which the loop skips.
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (file.error() != QFileDevice::NoError || lines.value(0) != RecordHeading)
        XException::Raise(0, "The commit record %s is damaged; remove the folder %s after checking the export.",
                          Encoded(path).constData(), Encoded(QFileInfo(path).absolutePath()).constData());
    std::vector<Entry> entries;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        if (line.isEmpty())
            continue;
        // Without a space, blank is -1: word and name are then taken from the whole line, and the
        // check below refuses the line.
        const qsizetype blank = line.indexOf(' ');
        const QByteArray word = line.left(blank);
        const QString name = QFile::decodeName(line.mid(blank + 1));
        if (blank < 0 || (word != ReplaceWord && word != NewWord) || !IsPlainName(name))
            XException::Raise(0, "The commit record %s is damaged; remove the folder %s after checking the export.",
                              Encoded(path).constData(), Encoded(QFileInfo(path).absolutePath()).constData());
        entries.push_back(Entry{name, word == NewWord ? Placement::New : Placement::Replace});
    }
    return entries;
}

// Moves the named files from the export folder into history.partial, and renames that folder to
// history once every move is done.
void FileSetCommit::SetAside(const QStringList& names)
{
    for (const QString& name : names)
        if (!IsRelativeName(name))
            XException::Raise(0, "Not a path inside the export folder: %s", Encoded(name).constData());
    const QString partial = HistoryFolderOf(folder_, HistoryPartial);
    // Only one history can exist per folder, whether from this object or from an earlier run that
    // was not recovered.
    if (setAside_ || Exists(partial) || Exists(HistoryFolderOf(folder_, HistoryComplete)))
        XException::Raise(0, "Files of %s are already set aside.", Encoded(folder_).constData());
    if (!QDir().mkpath(partial))
        XException::Raise(0, "Could not create the folder %s", Encoded(partial).constData());
    setAside_ = true;
    // The list is on disk before the first move, so that whatever is moved can be found again.
    QByteArray list;
    for (const QString& name : names)
        list += Encoded(name) + '\n';
    // The list is written atomically, so recovery either finds the whole list or no list, and in
    // the second case nothing was moved.
    AtomicFile::Write(QDir(partial).filePath(QString::fromLatin1(HistoryNamesFile)), list);
    for (const QString& name : names) {
        const QString source = QDir(folder_).filePath(name);
        // A name with no file stays in the list. After the history is complete, recovery removes
        // any file the run later made under that name.
        if (!Exists(source))
            continue;
        const QString target = QDir(partial).filePath(name);
        if (!QDir().mkpath(QFileInfo(target).path()))
            XException::Raise(0, "Could not create the folder %s", Encoded(QFileInfo(target).path()).constData());
        if (::rename(Encoded(source).constData(), Encoded(target).constData()) != 0)
            RaiseFor(errno, "Could not move aside", source);
    }
    // The moves are made durable before the rename below marks the history complete.
    AtomicFile::SyncFolder(folder_);
    const QString complete = HistoryFolderOf(folder_, HistoryComplete);
    if (::rename(Encoded(partial).constData(), Encoded(complete).constData()) != 0)
        RaiseFor(errno, "Could not rename", partial);
    AtomicFile::SyncFolder(StagingFolder());
}

QStringList FileSetCommit::ReadHistoryNames(const QString& history)
{
    const QString path = QDir(history).filePath(QString::fromLatin1(HistoryNamesFile));
    QFile file(path);
    // The list is written before the first move, so a history folder without it holds nothing to
    // put back.
    if (!file.exists())
        return {}; // nothing was moved before the list was written
    if (!file.open(QIODevice::ReadOnly))
        XException::Raise(0, "Could not read %s (%s)", Encoded(path).constData(),
                          file.errorString().toLocal8Bit().constData());
    QStringList names;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QString name = QFile::decodeName(line);
        if (line.isEmpty())
            continue;
        if (!IsRelativeName(name))
            XException::Raise(0, "The list %s is damaged; put the files under %s back by hand.", Encoded(path).constData(),
                              Encoded(history).constData());
        names.append(name);
    }
    return names;
}

void FileSetCommit::RestoreHistory(const QString& folder)
{
    // Partial is handled before complete; SetAside never lets both exist at once.
    for (const char* state : {HistoryPartial, HistoryComplete}) {
        const QString history = HistoryFolderOf(folder, state);
        if (!QFileInfo(history).isDir())
            continue;
        // Once every entry was set aside, the run went on and may have made files of those names.
        const bool runWentOn = state == HistoryComplete;
        const Termination::Deferral held;
        for (const QString& name : ReadHistoryNames(history)) {
            const QString setAside = QDir(history).filePath(name);
            const QString target = QDir(folder).filePath(name);
            // A file found in the history is moved back. When the history is complete and no file
            // was set aside under a name, nothing stood there before the run, so a file the run
            // made there is removed.
            if (Exists(setAside)) {
                if (!QDir().mkpath(QFileInfo(target).path()))
                    XException::Raise(0, "Could not create the folder %s", Encoded(QFileInfo(target).path()).constData());
                if (::rename(Encoded(setAside).constData(), Encoded(target).constData()) != 0)
                    RaiseFor(errno, "Could not put back", target);
            } else if (runWentOn && Exists(target) && !QFileInfo(target).isDir()) {
                if (::unlink(Encoded(target).constData()) != 0)
                    RaiseFor(errno, "Could not remove", target);
            }
        }
        AtomicFile::SyncFolder(folder);
        // removeRecursively also deletes the names list, so a second pass finds no history.
        if (!QDir(history).removeRecursively())
            XException::Raise(0, "Could not remove the folder %s", Encoded(history).constData());
    }
}

void FileSetCommit::DropHistory(const QString& folder)
{
    const QString history = HistoryFolderOf(folder, HistoryComplete);
    const QString dropped = HistoryFolderOf(folder, HistoryDropped);
    // The rename makes the history disappear in one step; a recursive removal cut short would
    // leave part of a history that Recover would then put back.
    if (Exists(history) && ::rename(Encoded(history).constData(), Encoded(dropped).constData()) != 0)
        RaiseFor(errno, "Could not remove", history);
    // A folder that cannot be removed whole now is removed by the next recovery.
    QDir(dropped).removeRecursively();
}

FileSetCommit::Recovery FileSetCommit::Recover(const QString& folder)
{
    Recovery recovery;
    const QString staging = StagingFolderOf(folder);
    if (!QFileInfo(staging).isDir())
        return recovery;
    // A history dropped by an earlier run, but not fully removed, is deleted first.
    QDir(HistoryFolderOf(folder, HistoryDropped)).removeRecursively();
    const QString record = QDir(staging).filePath(QString::fromLatin1(RecordName));
    // A record means the set was committed, so recovery completes it instead of rolling it back.
    if (Exists(record)) {
        const Termination::Deferral held;
        for (const Entry& entry : ReadRecord(record)) {
            const QString staged = QDir(staging).filePath(entry.name);
            // A staged file that is gone was already renamed into place.
            if (!Exists(staged))
                continue; // put in place before the interruption
            Place(staged, QDir(folder).filePath(entry.name), entry.placement);
            ++recovery.placed;
        }
        AtomicFile::SyncFolder(folder);
        // The history is dropped before the record is removed, in the same order as in Commit.
        DropHistory(folder);
        if (::unlink(Encoded(record).constData()) != 0)
            RaiseFor(errno, "Could not remove", record);
    }
    // Without a record the run that set the history aside never committed.
    RestoreHistory(folder);
    const QDir dir(staging);
    // Left here are staged files that were never placed and temporary files such as the record's.
    // QDir::Hidden includes names starting with a dot, and QDir::Files leaves out the history
    // folders.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (::unlink(Encoded(dir.filePath(name)).constData()) != 0)
            RaiseFor(errno, "Could not remove", dir.filePath(name));
        ++recovery.discarded;
    }
    ::rmdir(Encoded(staging).constData());
    return recovery;
}
