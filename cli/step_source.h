#pragma once

#include "run/folder_walk.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pelarion::cli {

// The files of a run, one at a time, in the order of the command line: a path as given, or, with -r, a
// folder's WAV files as FolderWalk finds them.
class StepSource {
public:
    StepSource(std::vector<std::string> paths, bool recursive);

    // The next file, or a folder that could not be read; false at the end.
    bool Next(WalkStep& step);

private:
    std::vector<std::string> paths_;
    bool recursive_;
    std::size_t next_ = 0;
    std::optional<FolderWalk> walk_;
    // The current folder, once asked for (empty when it could not be found).
    std::optional<std::filesystem::path> cwd_;

    std::string Absolute(const std::string& path);
};

// The path as the report names it: absolute and without "." or ".." steps; as given when that fails.
std::string AbsolutePath(const std::string& path);

} // namespace pelarion::cli
