#pragma once

#include "io/file_error.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace pelarion {

class FileMapping;

// The byte source of one analysis: a file opened read-only, or bytes in memory (tests, fuzzing).
// Both forms share one end-of-file rule: Eof() turns true only when a read comes up short; a read
// that takes exactly the last byte leaves it false. Reading past the end is no error.
// Reads go through an internal buffer, so the byte-wise tag search costs no system call per byte.
class DataFile {
public:
    DataFile() = default;
    ~DataFile();
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;
    DataFile(DataFile&& other) noexcept;
    DataFile& operator=(DataFile&& other) noexcept;

    // Opens a regular file for reading, shared with other programs. On failure returns false and puts
    // the reason into error (an errno, or FileErrc::IsAFolder or NotARegularFile). Never blocks
    // on a FIFO or device.
    bool Open(const std::string& path, std::error_code& error);
    // Serves the given bytes as if they were a file.
    void OpenMemory(std::vector<std::uint8_t> bytes);
    // Opens twin on the same bytes with a read position and buffer of its own, for a second reader on
    // another thread; false when the system refuses.
    bool OpenTwin(DataFile& twin) const;
    void Close();
    bool IsOpen() const { return open_; }

    // Length in bytes when opened.
    std::uint64_t Length() const { return length_; }
    // Length in bytes now: another program may have changed the file since it was opened.
    std::uint64_t CurrentLength() const;
    // Bytes consumed so far.
    std::uint64_t Position() const { return consumed_ - (end_ - pos_); }

    // Reads up to count bytes into dst and returns how many came; a short read sets Eof().
    std::size_t Read(void* dst, std::size_t count);
    // Reads one byte; false (and Eof()) when there is none.
    bool ReadByte(std::uint8_t& byte) {
        if (pos_ < end_) {
            byte = buffer_[pos_++];
            return true;
        }
        return ReadByteSlow(byte);
    }
    // Reads on, byte by byte in effect, until the last four bytes read (window, oldest byte in the high
    // bits) equal tag, or the data ends (Eof() set). Returns whether the tag was found; the position is
    // then right after it, else at the end. Byte by byte in effect only: the buffer is searched as a whole,
    // and the holes of a sparse file, which read as zeros and so cannot hold a tag without a zero byte, are
    // passed over unread; a file of any size without the tag is done in seconds.
    bool SearchTag(std::uint32_t& window, std::uint32_t tag);
    // Bytes already in the read buffer, which a Read of that many takes without a system call.
    std::size_t Buffered() const { return end_ - pos_; }
    // The next count bytes in the read buffer, read into it after the bytes it holds where they are not
    // there yet, without consuming them (Skip does); valid until the next read, skip or seek. nullptr where
    // the buffer has no room for them (it has for the whole of a file of up to kSmallFileBytes) or the
    // data ends first.
    const std::uint8_t* Peek(std::size_t count);
    // Maps count bytes of a file into memory, skip bytes after the read position, without consuming them;
    // false for the memory form or when the system refuses. Reading a mapped page that the file no longer
    // holds (it shrank) or that the disk cannot deliver raises a bus error: read the mapping under
    // RunGuarded.
    bool MapAhead(std::size_t count, FileMapping& mapping, std::uint64_t skip = 0) const;
    // Moves the read position to offset from the start (clearing Eof()); false when the system refuses.
    bool Seek(std::uint64_t offset);
    // Reads and discards count bytes; a short skip sets Eof().
    std::uint64_t Skip(std::uint64_t count);

    bool Eof() const { return eof_; }
    // Set when the operating system reported a read error, or the file ended before its length when
    // opened (FileErrc::FileShrankWhileRead: another program cut it while it was read; a file that was
    // short from the start reads to its end without it); the read then came up short, and later reads
    // find nothing. Error() gives its words, empty when there is none.
    const std::error_code& ErrorCode() const { return error_; }
    std::string Error() const { return ErrorText(error_); }

private:
    bool ReadByteSlow(std::uint8_t& byte);
    // Refills the buffer from the file with up to limit bytes; returns false at the end of the data or on an
    // error.
    bool Refill(std::uint64_t limit = UINT64_MAX);
    // Refill for the tag search: a hole of a sparse file at the read position is passed over first, its
    // zeros shifted into window as if read.
    bool RefillPastHoles(std::uint32_t& window);
    // Reads straight from the file, bypassing the buffer.
    std::size_t ReadDirect(std::uint8_t* dst, std::size_t count);

public:
    static constexpr std::size_t kBufferSize = 1 << 16;
    // The read buffer of a file of up to this many bytes has room for all of it, so that a scan can count
    // its samples where they lie instead of copying them.
    static constexpr std::size_t kSmallFileBytes = 1 << 20;

private:
    // Gives the read buffer room for capacity bytes, left uninitialised: reads fill it, and zeroing it for
    // every file costs as much as counting a small one.
    void Reserve(std::size_t capacity);

    int fd_ = -1;
    bool open_ = false;
    bool eof_ = false;
    std::error_code error_;
    std::uint64_t length_ = 0;
    // Bytes taken from the source into the buffer or straight into callers' memory.
    std::uint64_t consumed_ = 0;
    // Where the stretch of data (not a hole) that holds the read position ends, as last asked of the
    // system; 0: unknown.
    std::uint64_t dataEnd_ = 0;
    // The read buffer: own_ for a file, memory_ for the memory form.
    std::unique_ptr<std::uint8_t[]> own_;
    std::vector<std::uint8_t> memory_;
    std::uint8_t* buffer_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
};

} // namespace pelarion
