/*
 * Holds an absolute path as text and does the file system work for it with POSIX calls. Set,
 * Append and MakeFolder change the text, then NoteName records where the file name starts, which
 * Name and FolderPart read. Create climbs Parent recursively to make missing folders. Delete walks
 * a folder depth first with lstat, so links are removed and never followed, and counts each
 * removed file for an optional progress receiver.
 */
#include "foundation/XPathSpec.h"

#include "foundation/XException.h"

#include <chrono>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// lstat on a folder path must not carry the final separator, or a symbolic link to a folder would be
// followed.
std::string WithoutFinalSeparator(const std::string& path)
{
    // A path of just the root keeps its separator.
    if (path.size() > 1 && path.back() == XPathSpec::Separator)
        return path.substr(0, path.size() - 1);
    return path;
}

// Counts deleted files and reports the count to the receiver at most every 125 milliseconds.
class DeleteCounter
{
public:
    // The first report can come only 125 ms after construction, so a short deletion reports
    // nothing, and the final count is passed on only if a report happens to fall on it.
    explicit DeleteCounter(XDeleteProgress* receiver) : receiver_(receiver), last_(Clock::now()) {}

    void FileDeleted()
    {
        ++count_;
        if (!receiver_)
            return;
        const auto now = Clock::now();
        if (now - last_ >= std::chrono::milliseconds(125)) {
            last_ = now;
            receiver_->FilesDeleted(count_);
        }
    }

private:
    using Clock = std::chrono::steady_clock;
    XDeleteProgress* receiver_;
    Clock::time_point last_;
    std::uint32_t count_ = 0;
};

void MakeWritable(const std::string& path, const struct stat& info, mode_t needed)
{
    // Adds the missing bits to the permission bits already set; a failing chmod is ignored and
    // shows only in the later removal.
    if ((info.st_mode & needed) != needed)
        chmod(path.c_str(), (info.st_mode & 07777) | needed);
}

void DeleteFile(const std::string& path, const struct stat& info, DeleteCounter& counter)
{
    if (S_ISREG(info.st_mode))
        MakeWritable(path, info, S_IWUSR);
    if (unlink(path.c_str()) != 0)
        XException::Raise(errno, "Could not delete spec: %s", path.c_str());
    counter.FileDeleted();
}

void DeleteFolder(const std::string& path, const struct stat& info, DeleteCounter& counter)
{
    // Without write and search permission on the folder its entries cannot be removed.
    MakeWritable(path, info, S_IRWXU);
    // When the folder cannot be opened its entries stay, and the rmdir below fails without a
    // raise.
    if (DIR* folder = opendir(path.c_str())) {
        while (const dirent* entry = readdir(folder)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            const std::string child = path + XPathSpec::Separator + name;
            struct stat childInfo;
            if (lstat(child.c_str(), &childInfo) != 0)
                continue; // gone meanwhile
            try {
                if (S_ISDIR(childInfo.st_mode))
                    DeleteFolder(child, childInfo, counter);
                else
                    DeleteFile(child, childInfo, counter);
            } catch (...) {
                // The stream is closed before the error passes on, at every level of the
                // recursion.
                closedir(folder);
                throw;
            }
        }
        closedir(folder);
    }
    rmdir(path.c_str());
}

} // namespace

XPathSpec::XPathSpec(std::string_view path)
{
    Set(path);
}

void XPathSpec::Set(std::string_view path)
{
    std::string copy(path);
    for (char& c : copy)
        if (c == '\\')
            c = Separator;
    // Only the first character is checked.
    if (!copy.empty() && copy.front() == '.')
        XException::Raise(0, "No support for relative paths: %s", copy.c_str());
    if (copy.size() > MaxLength)
        XException::Raise(0, "Path length (%u) exceeds maximum %u: %s", unsigned(copy.size()), unsigned(MaxLength),
                          copy.c_str());
    path_ = std::move(copy);
    NoteName();
}

void XPathSpec::NoteName()
{
    const std::size_t last = path_.rfind(Separator);
    nameAt_ = last == std::string::npos ? 0 : last + 1;
}

void XPathSpec::Append(std::string_view name)
{
    const std::size_t last = path_.rfind(Separator);
    // For "/a/b.txt" the kept base "/a/" is 3 characters, which leaves room for a 256-character
    // name; a path without a separator counts the one that will be added.
    const std::size_t baseLength = last == std::string::npos ? path_.size() + 1 : last + 1;
    const std::size_t room = baseLength > MaxLength ? 0 : MaxLength - baseLength;
    if (name.size() > room)
        XException::Raise(0, "Appended length (%u) would make path length exceed maximum %u.", unsigned(name.size()),
                          unsigned(room));
    if (last == std::string::npos)
        path_ += Separator;
    else
        path_.resize(last + 1);
    path_ += name;
    NoteName();
}

void XPathSpec::MakeFolder()
{
    if (IsFolder())
        return;
    if (path_.size() + 1 > MaxLength)
        XException::Raise(0, "Appended length (%u) would make path length exceed maximum %u.", 1u,
                          unsigned(MaxLength - path_.size()));
    path_ += Separator;
    NoteName();
}

bool XPathSpec::Parent(XPathSpec& parent) const
{
    const std::string trimmed = WithoutFinalSeparator(path_);
    const std::size_t last = trimmed.rfind(Separator);
    // "/a/b/" gives "/a/" and "/a" gives "/", while "/" and a path without a separator have no
    // parent.
    if (trimmed == "/" || last == std::string::npos)
        return false;
    parent.path_ = trimmed.substr(0, last + 1);
    parent.NoteName();
    return true;
}

bool XPathSpec::Exists() const
{
    if (path_.empty())
        return false;
    struct stat info;
    return lstat(WithoutFinalSeparator(path_).c_str(), &info) == 0;
}

void XPathSpec::Create() const
{
    if (IsFolder()) {
        XPathSpec parent;
        const bool hasParent = Parent(parent);
        // A missing parent that has no parent of its own cannot be made, so it is raised as a
        // missing volume; otherwise the parent chain is created first, from the top down.
        if (hasParent && !parent.Exists()) {
            XPathSpec grandparent;
            if (!parent.Parent(grandparent))
                XException::Raise(0, "Error creating folder, volume does not exist: %s", parent.c_str());
            parent.Create();
        }
        // EEXIST is accepted so that a folder made meanwhile is not an error.
        if (mkdir(path_.c_str(), 0777) != 0 && errno != EEXIST)
            XException::Raise(errno, "Error creating spec: %s", path_.c_str());
        return;
    }
    if (Exists())
        return;
    // O_EXCL makes the call fail rather than open a file that appeared after the Exists check.
    const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        XException::Raise(errno, "Error creating spec: %s", path_.c_str());
    close(fd);
}

void XPathSpec::Delete(XDeleteProgress* progress) const
{
    if (path_.empty())
        return;
    // The trimmed path makes lstat see a link given as a folder specification as the link itself,
    // which is then unlinked.
    const std::string path = WithoutFinalSeparator(path_);
    struct stat info;
    if (lstat(path.c_str(), &info) != 0)
        return;
    DeleteCounter counter(progress);
    if (S_ISDIR(info.st_mode))
        DeleteFolder(path, info, counter);
    else
        DeleteFile(path, info, counter);
}
