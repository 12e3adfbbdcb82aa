#pragma once

#include <string>
#include <system_error>
#include <type_traits>

namespace pelarion {

// The errors that are Pelarion's own, in a category whose words are chosen here. Each is equivalent to the
// errno condition nearest to it, so that a caller tells them apart by their code, never by their words.
enum class FileErrc {
    IsAFolder = 1,       // "is a folder, not a file" (EISDIR)
    NotARegularFile,     // "not a regular file": a FIFO, device or socket (EINVAL, as copy_file_range says)
    FileShrankWhileRead, // "file shrank while read": another program cut the file during the count (EIO)
};

const std::error_category& FileErrorCategory();
std::error_code make_error_code(FileErrc code);

// The words of an error: the system's for errno values, Pelarion's own for its category.
std::string ErrorText(const std::error_code& code);
// The errno an error stands for, or 0 where none does.
int ErrnoOf(const std::error_code& code);

} // namespace pelarion

template <> struct std::is_error_code_enum<pelarion::FileErrc> : std::true_type {};
