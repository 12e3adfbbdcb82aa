#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace pelarion {

// Whether a name is a WAV file's by its extension: ".wav" in any letter case.
bool IsWavName(std::string_view name);

// What the walk takes from one folder: its subfolders and its WAV files, by name. Hidden entries (a name
// starting with '.') are left out, as the file dialog leaves them out; so are special files (pipes,
// devices, sockets, broken links) and links to folders, which could lead round in a circle.
struct FolderEntries {
    std::vector<std::string> Folders;
    std::vector<std::string> WavFiles;
};

// Lists a folder from the file system; false, with the system's error in why, when it cannot be read.
bool ListFolder(const std::string& folder, FolderEntries& entries, std::error_code& why);

// The same for a person browsing (the file dialog): links to folders are listed among the folders, since
// one goes into them one at a time and never round in a circle unawares.
bool ListFolderToBrowse(const std::string& folder, FolderEntries& entries, std::error_code& why);

// One step of a walk: a WAV file's path, or a folder that could not be read and why.
struct WalkStep {
    std::string Path;
    // Empty for a file; the reason for a folder that could not be read, in words and as its code.
    std::string FolderError;
    std::error_code FolderCode;
};

// Every WAV file below a folder, one at a time: a folder's own files first, then each subfolder in turn
// with all that lies below it (depth first), both in the file dialog's natural order. Only the listings
// of the folders on the way down to the current one are held, however many files the tree has.
class FolderWalk {
public:
    using Lister = std::function<bool(const std::string&, FolderEntries&, std::error_code&)>;

    explicit FolderWalk(std::string root, Lister lister = ListFolder);

    // The next file, or a folder that cannot be read (the walk then goes on past it); false at the end.
    bool Next(WalkStep& step);

private:
    struct Level {
        std::string Folder;
        FolderEntries Entries;
        std::size_t NextFile = 0;
        std::size_t NextFolder = 0;
    };

    // Lists folder and puts it on top; false (and the reason in step) when it cannot be read.
    bool Enter(std::string folder, WalkStep& step);

    Lister lister_;
    std::vector<Level> levels_;
    std::string root_;
    bool started_ = false;
};

// The path of an entry of a folder: one '/' between them, never two ("/" and "a.wav" give "/a.wav").
std::string JoinPath(const std::string& folder, std::string_view name);

} // namespace pelarion
