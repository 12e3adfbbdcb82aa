#include "io/data_file.h"

#include "io/file_mapping.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelarion {

DataFile::~DataFile() {
    Close();
}

DataFile::DataFile(DataFile&& other) noexcept {
    *this = std::move(other);
}

DataFile& DataFile::operator=(DataFile&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        open_ = std::exchange(other.open_, false);
        eof_ = std::exchange(other.eof_, false);
        error_ = std::move(other.error_);
        length_ = std::exchange(other.length_, 0);
        consumed_ = std::exchange(other.consumed_, 0);
        dataEnd_ = std::exchange(other.dataEnd_, 0);
        own_ = std::move(other.own_);
        memory_ = std::move(other.memory_);
        buffer_ = std::exchange(other.buffer_, nullptr);
        capacity_ = std::exchange(other.capacity_, 0);
        pos_ = std::exchange(other.pos_, 0);
        end_ = std::exchange(other.end_, 0);
    }
    return *this;
}

namespace {

// The offset of the first of the four bytes tag in bytes[0, count), or count when there is none. Sixteen
// places are tested at once for the tag's first and last byte, which rules out nearly all; the rare
// candidate is compared whole. Over 1 GiB of random bytes in the page cache this costs 0.04 s beside the
// 0.15 s of the reads, where a memchr for the last byte took 0.10 s and memmem 0.28 s.
std::size_t FindTag(const std::uint8_t* bytes, std::size_t count, const std::uint8_t (&tag)[4]) {
    using Lanes = std::uint8_t __attribute__((vector_size(16)));
    Lanes first{};
    Lanes last{};
    for (int i = 0; i < 16; ++i) {
        first[i] = tag[0];
        last[i] = tag[3];
    }
    std::size_t at = 0;
    for (; at + 16 + 3 <= count; at += 16) {
        Lanes heads;
        Lanes tails;
        std::memcpy(&heads, bytes + at, 16);
        std::memcpy(&tails, bytes + at + 3, 16);
        const auto candidates = (heads == first) & (tails == last);
        std::uint64_t halves[2];
        std::memcpy(halves, &candidates, 16);
        if ((halves[0] | halves[1]) != 0) {
            for (std::size_t i = at; i < at + 16; ++i) {
                if (std::memcmp(bytes + i, tag, 4) == 0) {
                    return i;
                }
            }
        }
    }
    for (; at + 4 <= count; ++at) {
        if (std::memcmp(bytes + at, tag, 4) == 0) {
            return at;
        }
    }
    return count;
}
} // namespace

bool DataFile::Open(const std::string& path, std::error_code& error) {
    Close();
    // Non-blocking open so that a FIFO or a device named *.wav cannot hang the program; only regular
    // files are read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        error = {errno, std::generic_category()};
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = {errno, std::generic_category()};
        ::close(fd);
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        error = FileErrc::IsAFolder;
        ::close(fd);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = FileErrc::NotARegularFile;
        ::close(fd);
        return false;
    }
    // The descriptor keeps O_NONBLOCK: on a regular file it changes no read, and clearing it would cost two
    // system calls per file, as much as a small file's whole read.
#ifdef POSIX_FADV_SEQUENTIAL
    // Read-ahead matters only to a file that one read does not take whole.
    if (static_cast<std::uint64_t>(info.st_size) > kBufferSize) {
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
#endif
    fd_ = fd;
    open_ = true;
    length_ = static_cast<std::uint64_t>(info.st_size);
    Reserve(length_ <= kSmallFileBytes ? std::max(kBufferSize, static_cast<std::size_t>(length_))
                                       : kBufferSize);
    return true;
}

void DataFile::OpenMemory(std::vector<std::uint8_t> bytes) {
    Close();
    open_ = true;
    length_ = bytes.size();
    consumed_ = bytes.size();
    end_ = bytes.size();
    memory_ = std::move(bytes);
    buffer_ = memory_.data();
    capacity_ = memory_.size();
}

void DataFile::Reserve(std::size_t capacity) {
    own_ = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
    capacity_ = capacity;
    buffer_ = own_.get();
}

bool DataFile::OpenTwin(DataFile& twin) const {
    twin.Close();
    if (!open_) {
        return false;
    }
    if (fd_ < 0) {
        twin.OpenMemory(std::vector<std::uint8_t>(buffer_, buffer_ + end_));
        return true;
    }
    // A new open file description (Linux): a duplicate of the descriptor would share its position.
    const int fd = ::open(("/proc/self/fd/" + std::to_string(fd_)).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return false;
    }
    twin.fd_ = fd;
    twin.open_ = true;
    twin.length_ = length_;
    twin.Reserve(kBufferSize);
    return true;
}

void DataFile::Close() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = -1;
    open_ = false;
    eof_ = false;
    error_.clear();
    length_ = 0;
    consumed_ = 0;
    dataEnd_ = 0;
    pos_ = 0;
    end_ = 0;
    own_.reset();
    memory_ = {};
    buffer_ = nullptr;
    capacity_ = 0;
}

std::size_t DataFile::ReadDirect(std::uint8_t* dst, std::size_t count) {
    std::size_t done = 0;
    while (fd_ >= 0 && done < count && !error_) {
        // Large reads are split so that a single call never asks for more than the kernel hands out.
        const std::size_t ask = std::min<std::size_t>(count - done, std::size_t{1} << 30);
        const ssize_t got = ::read(fd_, dst + done, ask);
        if (got > 0) {
            done += static_cast<std::size_t>(got);
            // A regular file's read comes up short only at its end: once the length it had when opened is
            // reached, no further read (which would return 0) is needed to know it.
            if (static_cast<std::size_t>(got) < ask && consumed_ + done >= length_) {
                break;
            }
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            error_ = {errno, std::generic_category()};
        }
    }
    // The end of the file before the length it had when opened: another program cut it. Asked only of a
    // short read, which is rare.
    if (done < count && !error_ && fd_ >= 0 && consumed_ + done < length_ && CurrentLength() < length_) {
        error_ = FileErrc::FileShrankWhileRead;
    }
    consumed_ += done;
    return done;
}

bool DataFile::Refill(std::uint64_t limit) {
    if (fd_ < 0) {
        return false; // memory: the buffer holds everything, and must stay for a Seek back
    }
    pos_ = 0;
    end_ = 0;
    // A read of the buffer size at most, even where a small file's buffer has room for more: Peek reads
    // the rest only where it is wanted.
    end_ = ReadDirect(buffer_, static_cast<std::size_t>(std::min<std::uint64_t>(kBufferSize, limit)));
    return end_ > 0;
}

const std::uint8_t* DataFile::Peek(std::size_t count) {
    if (end_ - pos_ < count && fd_ >= 0 && count <= capacity_ - pos_) {
        end_ += ReadDirect(buffer_ + end_, pos_ + count - end_);
    }
    return end_ - pos_ >= count ? buffer_ + pos_ : nullptr;
}

std::size_t DataFile::Read(void* dst, std::size_t count) {
    auto* out = static_cast<std::uint8_t*>(dst);
    std::size_t done = std::min(count, end_ - pos_);
    if (done > 0) { // an empty destination may be a null pointer
        std::memcpy(out, buffer_ + pos_, done);
        pos_ += done;
    }
    if (done < count && fd_ >= 0) {
        if (count - done >= kBufferSize) {
            // The buffer no longer holds the bytes before the read position: a Seek back must not find
            // them there.
            pos_ = 0;
            end_ = 0;
            done += ReadDirect(out + done, count - done);
        } else {
            while (done < count && Refill()) {
                const std::size_t take = std::min(count - done, end_);
                std::memcpy(out + done, buffer_, take);
                pos_ = take;
                done += take;
            }
        }
    }
    if (done < count) {
        eof_ = true;
    }
    return done;
}

bool DataFile::ReadByteSlow(std::uint8_t& byte) {
    if (Refill()) {
        byte = buffer_[pos_++];
        return true;
    }
    eof_ = true;
    return false;
}

bool DataFile::RefillPastHoles(std::uint32_t& window) {
    if (fd_ >= 0 && consumed_ >= dataEnd_ &&
        consumed_ <= static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
        const auto at = static_cast<off_t>(consumed_);
        off_t data = ::lseek(fd_, at, SEEK_DATA);
        if (data < 0 && errno == ENXIO) {
            data = ::lseek(fd_, 0, SEEK_END); // a hole up to the end, or the end itself
        }
        const off_t hole = data >= at ? ::lseek(fd_, data, SEEK_HOLE) : -1;
        if (data >= at && ::lseek(fd_, data, SEEK_SET) == data) {
            // No hole after the data (a file system that cannot tell them apart): data up to the end.
            dataEnd_ =
                hole > data ? static_cast<std::uint64_t>(hole) : std::numeric_limits<std::uint64_t>::max();
            const std::uint64_t skipped = static_cast<std::uint64_t>(data - at);
            for (std::uint64_t i = 0; i < std::min<std::uint64_t>(skipped, 4); ++i) {
                window <<= 8;
            }
            consumed_ = static_cast<std::uint64_t>(data);
        } else {
            // Holes cannot be told (or the file shrank below the position): read on from where it was.
            dataEnd_ = std::numeric_limits<std::uint64_t>::max();
            ::lseek(fd_, at, SEEK_SET);
        }
    }
    // Up to the next hole, which is passed over rather than read.
    return Refill(dataEnd_ > consumed_ ? dataEnd_ - consumed_ : std::numeric_limits<std::uint64_t>::max());
}

bool DataFile::SearchTag(std::uint32_t& window, std::uint32_t tag) {
    if (window == tag) {
        return true;
    }
    const std::uint8_t pattern[4] = {static_cast<std::uint8_t>(tag >> 24),
                                     static_cast<std::uint8_t>(tag >> 16),
                                     static_cast<std::uint8_t>(tag >> 8), static_cast<std::uint8_t>(tag)};
    for (;;) {
        if (pos_ == end_ && !RefillPastHoles(window)) {
            eof_ = true;
            return false;
        }
        const std::uint8_t* start = buffer_ + pos_;
        const std::size_t count = end_ - pos_;
        // A tag begun before these bytes ends in their first three.
        for (std::size_t i = 0; i < std::min<std::size_t>(count, 3); ++i) {
            window = window << 8 | start[i];
            if (window == tag) {
                pos_ += i + 1;
                return true;
            }
        }
        const std::size_t at = FindTag(start, count, pattern);
        const bool hit = at < count;
        const std::size_t taken = hit ? at + 4 : count;
        if (taken >= 4) { // else the loop above took them all
            const std::uint8_t* last = start + taken - 4;
            window = std::uint32_t{last[0]} << 24 | std::uint32_t{last[1]} << 16 |
                     std::uint32_t{last[2]} << 8 | last[3];
        }
        pos_ += taken;
        if (hit) {
            return true;
        }
    }
}

std::uint64_t DataFile::CurrentLength() const {
    struct stat info {};
    if (fd_ >= 0 && ::fstat(fd_, &info) == 0) {
        return static_cast<std::uint64_t>(info.st_size);
    }
    return length_;
}

bool DataFile::MapAhead(std::size_t count, FileMapping& mapping, std::uint64_t skip) const {
    return fd_ >= 0 && mapping.Map(fd_, Position() + skip, count);
}

bool DataFile::Seek(std::uint64_t offset) {
    if (!open_) {
        return false;
    }
    eof_ = false;
    if (fd_ < 0) { // memory: the buffer holds everything; beyond its end, reads find nothing
        pos_ = static_cast<std::size_t>(std::min<std::uint64_t>(offset, end_));
        return true;
    }
    // Within the bytes already buffered (the chunk walk goes back and forth in the head of a file): no
    // system call, and the buffer stays.
    const std::uint64_t bufferStart = consumed_ - end_;
    if (offset >= bufferStart && offset < consumed_) {
        pos_ = static_cast<std::size_t>(offset - bufferStart);
        return true;
    }
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) ||
        ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
        return false;
    }
    pos_ = 0;
    end_ = 0;
    consumed_ = offset;
    dataEnd_ = 0;
    return true;
}

std::uint64_t DataFile::Skip(std::uint64_t count) {
    std::uint64_t done = std::min<std::uint64_t>(count, end_ - pos_);
    pos_ += static_cast<std::size_t>(done);
    while (done < count && Refill()) {
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(count - done, end_));
        pos_ = take;
        done += take;
    }
    if (done < count) {
        eof_ = true;
    }
    return done;
}

} // namespace pelarion
