#include "step_source.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace pelarion::cli {

std::string AbsolutePath(const std::string& path) {
    std::error_code error;
    const auto absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

std::string StepSource::Absolute(const std::string& path) {
    // The current folder is asked for once per run rather than once per file (a system call each).
    if (path.empty() || path.front() == '/') {
        return AbsolutePath(path);
    }
    if (!cwd_) {
        std::error_code error;
        cwd_ = std::filesystem::current_path(error);
        if (error) {
            cwd_->clear();
        }
    }
    return cwd_->empty() ? AbsolutePath(path) : (*cwd_ / path).lexically_normal().string();
}

StepSource::StepSource(std::vector<std::string> paths, bool recursive)
    : paths_(std::move(paths)), recursive_(recursive) {}

bool StepSource::Next(WalkStep& step) {
    for (;;) {
        if (walk_) {
            if (walk_->Next(step)) {
                return true;
            }
            walk_.reset();
        }
        if (next_ == paths_.size()) {
            return false;
        }
        std::string path = Absolute(paths_[next_++]);
        std::error_code error;
        if (recursive_ && std::filesystem::is_directory(path, error)) {
            walk_.emplace(std::move(path));
            continue;
        }
        // Named on the command line: analysed whatever its name, and a folder without -r says why not.
        step = {std::move(path), {}, {}};
        return true;
    }
}

} // namespace pelarion::cli
