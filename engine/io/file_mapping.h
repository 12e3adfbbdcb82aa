#pragma once

#include <cstddef>
#include <cstdint>

namespace pelarion {

// A read-only view of part of an open file, mapped into memory; unmapped when the object goes. The view
// stays valid after the file is closed.
class FileMapping {
public:
    FileMapping() = default;
    ~FileMapping();
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;
    FileMapping(FileMapping&& other) noexcept;
    FileMapping& operator=(FileMapping&& other) noexcept;

    // Maps length bytes of the file descriptor fd from offset. Returns false, with nothing mapped, when
    // the system refuses (a file system that cannot map, no address space left) or length is 0.
    bool Map(int fd, std::uint64_t offset, std::size_t length);
    void Release();

    const std::uint8_t* Data() const { return data_; }
    std::size_t Size() const { return size_; }

private:
    void* base_ = nullptr;
    std::size_t baseLength_ = 0;
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

// Runs work(context). Reading a mapped page beyond the end of a file that shrank after it was mapped (another
// program truncated it), or one the disk cannot deliver, raises a bus error, which would end the program;
// while work runs, such an error in [begin, begin + length) instead cuts work short, and RunGuarded returns
// false. Returns true when work ran to its end. work must hold no resources that need releasing (it is left
// by a jump). Several threads may run guarded work at once, each over its own range.
bool RunGuarded(const void* begin, std::size_t length, void (*work)(void*), void* context);

} // namespace pelarion
