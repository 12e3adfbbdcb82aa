#include "io/file_error.h"

#include <cerrno>

namespace pelarion {

namespace {

class FileErrorCategoryImpl final : public std::error_category {
public:
    const char* name() const noexcept override { return "pelarion"; }

    std::string message(int code) const override {
        switch (static_cast<FileErrc>(code)) {
        case FileErrc::IsAFolder:
            return "is a folder, not a file";
        case FileErrc::NotARegularFile:
            return "not a regular file";
        case FileErrc::FileShrankWhileRead:
            return "file shrank while read";
        }
        return "unknown error";
    }

    std::error_condition default_error_condition(int code) const noexcept override {
        switch (static_cast<FileErrc>(code)) {
        case FileErrc::IsAFolder:
            return std::errc::is_a_directory;
        case FileErrc::NotARegularFile:
            return std::errc::invalid_argument;
        case FileErrc::FileShrankWhileRead:
            return std::errc::io_error;
        }
        return {code, *this};
    }
};

} // namespace

const std::error_category& FileErrorCategory() {
    static const FileErrorCategoryImpl category;
    return category;
}

std::error_code make_error_code(FileErrc code) {
    return {static_cast<int>(code), FileErrorCategory()};
}

std::string ErrorText(const std::error_code& code) {
    // The generic category's words are strerror's, the system category's the same on Linux.
    return code ? code.message() : std::string();
}

int ErrnoOf(const std::error_code& code) {
    if (!code) {
        return 0;
    }
    const std::error_condition condition = code.default_error_condition();
    return condition.category() == std::generic_category() ? condition.value() : 0;
}

} // namespace pelarion
