#include "run/folder_walk.h"

#include "run/natural_order.h"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace pelarion {

namespace {

// Sorts names in the natural order; each name is converted to UTF-16 and folded once, not at every
// comparison.
void SortNaturally(std::vector<std::string>& names) {
    struct Keyed {
        std::u16string Folded;
        std::u16string Units;
        std::string Name;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(names.size());
    for (std::string& name : names) {
        std::u16string units = Utf16Name(name);
        std::u16string folded = FoldedName(units);
        keyed.push_back({std::move(folded), std::move(units), std::move(name)});
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        int order = NaturalCompareFolded(a.Folded, b.Folded);
        if (order == 0) {
            order = a.Units.compare(b.Units);
        }
        return order != 0 ? order < 0 : a.Name < b.Name;
    });
    for (std::size_t i = 0; i < names.size(); ++i) {
        names[i] = std::move(keyed[i].Name);
    }
}

} // namespace

bool IsWavName(std::string_view name) {
    if (name.size() < 4) {
        return false;
    }
    const std::string_view tail = name.substr(name.size() - 4);
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return tail[0] == '.' && lower(tail[1]) == 'w' && lower(tail[2]) == 'a' && lower(tail[3]) == 'v';
}

std::string JoinPath(const std::string& folder, std::string_view name) {
    std::string path = folder;
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    path += name;
    return path;
}

namespace {

bool ListEntries(const std::string& folder, bool folderLinks, FolderEntries& entries, std::error_code& why) {
    entries = {};
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        why = {errno, std::generic_category()};
        return false;
    }
    const int fd = ::dirfd(dir);
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            break;
        }
        const std::string_view name = entry->d_name;
        if (name.empty() || name.front() == '.') {
            continue; // hidden, and "." and ".."
        }
        unsigned char type = entry->d_type;
        struct stat info {};
        if (type == DT_UNKNOWN) { // file systems that do not say: ask
            type = ::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ? DT_UNKNOWN
                   : S_ISLNK(info.st_mode)                                       ? DT_LNK
                   : S_ISDIR(info.st_mode)                                       ? DT_DIR
                   : S_ISREG(info.st_mode)                                       ? DT_REG
                                                                                 : DT_UNKNOWN;
        }
        if (type == DT_LNK && (folderLinks || IsWavName(name))) {
            // A link to a file counts as the file; a link to a folder only where asked for; a broken one
            // never.
            const bool found = ::fstatat(fd, entry->d_name, &info, 0) == 0;
            type = found && S_ISREG(info.st_mode)                  ? DT_REG
                   : found && folderLinks && S_ISDIR(info.st_mode) ? DT_DIR
                                                                   : DT_UNKNOWN;
        }
        if (type == DT_DIR) {
            entries.Folders.emplace_back(name);
        } else if (type == DT_REG && IsWavName(name)) {
            entries.WavFiles.emplace_back(name);
        }
    }
    const int readError = errno;
    ::closedir(dir);
    if (readError != 0) {
        why = {readError, std::generic_category()};
        return false;
    }
    SortNaturally(entries.Folders);
    SortNaturally(entries.WavFiles);
    return true;
}

} // namespace

bool ListFolder(const std::string& folder, FolderEntries& entries, std::error_code& why) {
    return ListEntries(folder, false, entries, why);
}

bool ListFolderToBrowse(const std::string& folder, FolderEntries& entries, std::error_code& why) {
    return ListEntries(folder, true, entries, why);
}

FolderWalk::FolderWalk(std::string root, Lister lister)
    : lister_(std::move(lister)), root_(std::move(root)) {}

bool FolderWalk::Enter(std::string folder, WalkStep& step) {
    Level level;
    std::error_code why;
    if (!lister_(folder, level.Entries, why)) {
        step = {std::move(folder), why ? why.message() : "cannot be read", why};
        return false;
    }
    level.Folder = std::move(folder);
    levels_.push_back(std::move(level));
    return true;
}

bool FolderWalk::Next(WalkStep& step) {
    if (!started_) {
        started_ = true;
        if (!Enter(root_, step)) {
            return true;
        }
    }
    while (!levels_.empty()) {
        Level& level = levels_.back();
        if (level.NextFile < level.Entries.WavFiles.size()) {
            step = {JoinPath(level.Folder, level.Entries.WavFiles[level.NextFile++]), {}, {}};
            return true;
        }
        if (level.NextFolder < level.Entries.Folders.size()) {
            std::string folder = JoinPath(level.Folder, level.Entries.Folders[level.NextFolder++]);
            if (!Enter(std::move(folder), step)) {
                return true;
            }
            continue;
        }
        levels_.pop_back();
    }
    return false;
}

} // namespace pelarion
