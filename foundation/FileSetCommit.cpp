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
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(u'\0')) && !name.contains(QLatin1Char('\n')) &&
           !name.contains(QLatin1Char('\r'));
}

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
    ~FolderHandle() { ::close(fd_); }
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    void Sync() const
    {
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

QString FileSetCommit::StagingFolder() const
{
    return StagingFolderOf(folder_);
}

QString FileSetCommit::StagedPath(const QString& name) const
{
    if (!IsPlainName(name))
        XException::Raise(0, "Not a file name of the export folder: %s", Encoded(name).constData());
    const QString staging = StagingFolder();
    if (!QDir().mkpath(staging))
        XException::Raise(0, "Could not create the folder %s", Encoded(staging).constData());
    return QDir(staging).filePath(name);
}

void FileSetCommit::Add(const QString& name, Placement placement)
{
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

QString FileSetCommit::WriteRecordBeside(const QString& record) const
{
    QByteArray temporary = Encoded(record + QStringLiteral(".XXXXXX"));
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        RaiseFor(errno, "Could not create a file beside", record);
    const QByteArray text = RecordText();
    const char* data = text.constData();
    qsizetype left = text.size();
    int error = 0;
    while (left > 0 && error == 0) {
        const ssize_t written = ::write(fd, data, std::size_t(left));
        if (written < 0 && errno != EINTR)
            error = errno;
        else if (written > 0) {
            data += written;
            left -= written;
        }
    }
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.constData());
        RaiseFor(error, "Could not write", record);
    }
    return QFile::decodeName(temporary);
}

QByteArray FileSetCommit::RecordText() const
{
    QByteArray text = RecordHeading + '\n';
    for (const Entry& entry : entries_)
        text += (entry.placement == Placement::New ? NewWord : ReplaceWord) + ' ' + Encoded(entry.name) + '\n';
    return text;
}

void FileSetCommit::Place(const QString& staged, const QString& target, Placement placement)
{
    const QByteArray from = Encoded(staged);
    const QByteArray to = Encoded(target);
    if (placement == Placement::Replace) {
        if (::rename(from.constData(), to.constData()) != 0)
            RaiseFor(errno, "Could not put in place:", target);
        return;
    }
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return;
    if (errno != EINVAL && errno != ENOSYS)
        RaiseFor(errno, "Could not put in place:", target);
    // A file system without the no-replace rename: a new link fails just the same when the name is taken.
    if (::link(from.constData(), to.constData()) != 0)
        RaiseFor(errno, "Could not put in place:", target);
    ::unlink(from.constData());
}

QStringList FileSetCommit::Commit(const std::function<void()>& beforeRenames)
{
    QStringList warnings;
    if (entries_.empty()) {
        if (beforeRenames)
            beforeRenames();
        return warnings;
    }
    const QString staging = StagingFolder();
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
    const FolderHandle stagingFolder(staging);
    const FolderHandle targetFolder(folder_);
    stagingFolder.Sync();
    const QString record = QDir(staging).filePath(QString::fromLatin1(RecordName));
    const QString written = WriteRecordBeside(record);

    const Termination::Deferral held;
    if (::rename(Encoded(written).constData(), Encoded(record).constData()) != 0) {
        const int error = errno;
        ::unlink(Encoded(written).constData());
        RaiseFor(error, "Could not write", record);
    }
    if (!stagingFolder.TrySync())
        warnings.append(QStringLiteral("The commit record could not be synced to disk: ") + record);
    if (beforeRenames) {
        try {
            beforeRenames();
        } catch (...) {
            ::unlink(Encoded(record).constData()); // nothing was renamed: the old set stays
            throw;
        }
    }
    for (const Entry& entry : entries_)
        Place(QDir(staging).filePath(entry.name), QDir(folder_).filePath(entry.name), entry.placement);
    entries_.clear();
    if (!targetFolder.TrySync())
        warnings.append(QStringLiteral("The renames could not be synced to disk in ") + folder_);
    if (::unlink(Encoded(record).constData()) != 0)
        warnings.append(QStringLiteral("The commit record could not be removed: ") + record);
    ::rmdir(Encoded(staging).constData());
    return warnings;
}

void FileSetCommit::Discard() noexcept
{
    entries_.clear();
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
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (file.error() != QFileDevice::NoError || lines.value(0) != RecordHeading)
        XException::Raise(0, "The commit record %s is damaged; remove the folder %s after checking the export.",
                          Encoded(path).constData(), Encoded(QFileInfo(path).absolutePath()).constData());
    std::vector<Entry> entries;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        if (line.isEmpty())
            continue;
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

FileSetCommit::Recovery FileSetCommit::Recover(const QString& folder)
{
    Recovery recovery;
    const QString staging = StagingFolderOf(folder);
    if (!QFileInfo(staging).isDir())
        return recovery;
    const QString record = QDir(staging).filePath(QString::fromLatin1(RecordName));
    if (Exists(record)) {
        const Termination::Deferral held;
        for (const Entry& entry : ReadRecord(record)) {
            const QString staged = QDir(staging).filePath(entry.name);
            if (!Exists(staged))
                continue; // put in place before the interruption
            Place(staged, QDir(folder).filePath(entry.name), entry.placement);
            ++recovery.placed;
        }
        AtomicFile::SyncFolder(folder);
        if (::unlink(Encoded(record).constData()) != 0)
            RaiseFor(errno, "Could not remove", record);
    }
    const QDir dir(staging);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (::unlink(Encoded(dir.filePath(name)).constData()) != 0)
            RaiseFor(errno, "Could not remove", dir.filePath(name));
        ++recovery.discarded;
    }
    ::rmdir(Encoded(staging).constData());
    return recovery;
}
