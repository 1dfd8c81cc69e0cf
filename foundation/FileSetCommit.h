#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// A set of new files that take the place of their namesakes in one folder together: a run's table
// files, main file, update file and state. Each new file is written whole and closed under its own
// name in the staging folder (folder/.pending) while the old files stay in place. Commit syncs them
// all to disk, then writes the commit record (.pending/COMMIT, the list of names) to disk and renames every
// file into the folder in one short sequence, with the termination signals held off; the record is
// removed last. A process that dies before the record is on disk leaves the old set whole; one that
// dies after it leaves a record that Recover, at the start of the next run, uses to put the rest
// of the set in place. Staged files that no record names belong to a run that did not finish and
// are removed.
//
// A run may also take files out of the folder for good (the update history that a changed
// configuration drops). SetAside moves them into the staging folder (.pending/history) when the run
// begins; Commit deletes them once the new set is in place, and a run that does not commit gets them
// back: Discard, or Recover at the start of the next run when no record is found.
//
// Files are named, not unnamed temporary files: a record can only name files that outlive the
// process. The folder must be locked (FolderLock) by the run that stages, commits or recovers.
class FileSetCommit
{
public:
    enum class Placement {
        Replace, // takes the place of a file of that name, if any
        New,     // must not replace anything: an update file the destination may not have read yet
    };

    static constexpr const char* StagingFolderName = ".pending";
    static constexpr const char* RecordName = "COMMIT";

    void SetFolder(const QString& folder) { folder_ = folder; }
    QString StagingFolder() const;

    // Where the new version of name is written; creates the staging folder when missing (raises
    // when it cannot).
    QString StagedPath(const QString& name) const;
    // The staged file of name is complete: it goes in place at Commit, in the order of the calls.
    // A name added again keeps its first place.
    void Add(const QString& name, Placement placement = Placement::Replace);
    bool IsEmpty() const noexcept { return entries_.empty(); }
    QStringList Names() const;

    // Puts every added file in place. beforeRenames runs once the record is on disk and before the
    // first rename (the attendance cache marks its rows exported there); when it raises, the record
    // is removed and nothing changes. Raises XException when a new file's name is taken or a step
    // before the record fails (nothing in the folder changed then), and when a rename fails (the
    // next Recover finishes the sequence). Returns what could not be made sure of once the files
    // were in place (a folder that could not be synced), for the log.
    QStringList Commit(const std::function<void()>& beforeRenames = {});
    // Whether name stands in the folder, or among the entries this run set aside: a new file must
    // not take the name of one the destination may already have read.
    bool NameTaken(const QString& name) const;
    // Removes the staged files of a run that fails and puts back what it set aside; never raises.
    void Discard() noexcept;

    // Moves the entries of the folder named by names (paths relative to it, files or folders; names
    // that do not exist are skipped) out of the folder, to be deleted by Commit and put back when the
    // run does not commit. A name given that did not exist belongs, after the move, to the run: a file
    // the run creates under it is removed when the set-aside entries are put back (a new attendance
    // cache and its journal). Raises XException when an entry cannot be moved; what was moved before
    // goes back with Discard or Recover. Once per run.
    void SetAside(const QStringList& names);

    struct Recovery
    {
        int placed = 0;    // files a committed run had not yet put in place
        int discarded = 0; // staged files of a run that did not commit
    };
    // Finishes an interrupted commit in folder, then removes whatever else is staged. Raises
    // XException when the record cannot be read or names a new file whose name is taken.
    static Recovery Recover(const QString& folder);

private:
    struct Entry
    {
        QString name;
        Placement placement;
    };

    static QString StagingFolderOf(const QString& folder);
    // The set-aside entries: partly moved (a run that stopped while setting aside), complete, or
    // being deleted after a commit.
    static QString HistoryFolderOf(const QString& folder, const char* state);
    static QStringList ReadHistoryNames(const QString& history);
    // Puts the set-aside entries back; once every entry was set aside, a file the run made under a
    // name that had none is removed.
    static void RestoreHistory(const QString& folder);
    // Deletes the set-aside entries of a committed run.
    static void DropHistory(const QString& folder);
    static void Place(const QString& staged, const QString& target, Placement placement);
    static std::vector<Entry> ReadRecord(const QString& path);
    QByteArray RecordText() const;

    QString folder_;
    std::vector<Entry> entries_;
    bool setAside_ = false;
};
