#pragma once

#include "foundation/XDeleteProgress.h"

#include <cstdint>
#include <string>
#include <string_view>

// An absolute path of at most 259 characters and where its file name begins. A folder specification
// ends with the separator and has no file name. The separator is "/" here; a "\" given in a path is
// turned into "/", so paths written for the other platform's form still work.
//
// Exists/Create/Delete act on the file system; every failure is raised as an XException that names
// the path.
class XPathSpec
{
public:
    static constexpr std::size_t MaxLength = 259;
    static constexpr char Separator = '/';

    XPathSpec() = default;
    // Set(path).
    explicit XPathSpec(std::string_view path);

    // Copies the path and notes where its file name begins. Raises "No support for relative paths: %s"
    // for a path beginning with "." and "Path length (%u) exceeds maximum %u: %s" for a longer path.
    void Set(std::string_view path);

    // The name replaces everything after the last separator (a folder specification gets it after its
    // final one); a path without a separator gets one and the name. Raises "Appended length (%u) would
    // make path length exceed maximum %u." with the name's length and the room left.
    void Append(std::string_view name);

    // Turns this path into a folder specification by ending it with the separator.
    void MakeFolder();

    // The folder that holds this file or folder; false when there is none (the root).
    bool Parent(XPathSpec& parent) const;

    const std::string& Path() const { return path_; }
    const char* c_str() const { return path_.c_str(); }
    bool IsEmpty() const { return path_.empty(); }
    bool IsFolder() const { return !path_.empty() && path_.back() == Separator; }
    // The file name; empty for a folder specification.
    std::string_view Name() const { return std::string_view(path_).substr(nameAt_); }
    // The folder part, up to and including the last separator.
    std::string_view FolderPart() const { return std::string_view(path_).substr(0, nameAt_); }

    // True when the path names anything (a dangling symbolic link counts); an empty path does not exist.
    bool Exists() const;

    // A folder specification: creates missing parents first, then the folder; an existing one is
    // left alone. A file specification: creates an empty file in its (existing) folder unless it
    // exists. Raises "Error creating folder, volume does not exist: %s" or "Error creating spec: %s".
    void Create() const;

    // Deletes the file, or the folder with everything in it (files and subfolders, recursively;
    // symbolic links are removed, never followed). Read-only entries are made writable first.
    // Raises "Could not delete spec: %s" when a file cannot be deleted; a folder that cannot be removed
    // at the end is left without error. Does nothing when the path does not exist.
    void Delete(XDeleteProgress* progress = nullptr) const;

private:
    void NoteName();

    std::string path_;
    std::size_t nameAt_ = 0;
};
