#pragma once

#include "io/file_mapping.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace pelarion {

// A whole-file sample buffer: the sample bytes of the last whole-file scan of one width, as stored in the
// file, held either in memory of its own or as a read-only mapping of the file. Memory of its own is kept
// for the next scan and re-sized only when that needs more (dropping the old contents, never copying
// them); a mapping is released by the next scan that uses the buffer, or by clear().
template <typename T> class SampleBuffer {
public:
    // Whole samples held.
    std::size_t size() const { return bytes_ / sizeof(T); }
    // Samples the buffer holds without a new allocation.
    std::size_t capacity() const { return mapping_.Size() != 0 ? size() : capacity_; }
    bool empty() const { return bytes_ == 0; }
    // Forgets the samples: a mapping goes, memory of its own stays.
    void clear() {
        mapping_.Release();
        bytes_ = 0;
        data_ = nullptr;
    }
    // Forgets the samples and releases all memory, before a new file's samples come in: a run over many
    // files then never holds two files' samples at once.
    void Drop() {
        clear();
        own_.reset();
        capacity_ = 0;
    }
    T operator[](std::size_t index) const {
        T value;
        std::memcpy(&value, data_ + index * sizeof(T), sizeof(T));
        return value;
    }
    const std::uint8_t* Bytes() const { return data_; }
    bool IsMapped() const { return mapping_.Size() != 0; }

    // Memory of its own for bytes bytes, which the caller fills; a mapping is released first. Throws
    // std::bad_alloc when the memory cannot be had.
    std::uint8_t* Allocate(std::size_t bytes) {
        clear();
        const std::size_t elements = (bytes + sizeof(T) - 1) / sizeof(T);
        if (elements > capacity_) {
            own_.reset();
            capacity_ = 0;
            own_.reset(new T[elements]); // left uninitialised: the read fills it
            capacity_ = elements;
        }
        auto* data = reinterpret_cast<std::uint8_t*>(own_.get());
        data_ = data;
        bytes_ = bytes;
        return data;
    }
    // Keeps only the first bytes (a read that came up short).
    void Shrink(std::size_t bytes) { bytes_ = bytes < bytes_ ? bytes : bytes_; }
    // Holds the mapping; memory of its own is released, so that only one copy of the samples is held.
    void Adopt(FileMapping mapping) {
        own_.reset();
        capacity_ = 0;
        mapping_ = std::move(mapping);
        data_ = mapping_.Data();
        bytes_ = mapping_.Size();
    }

    friend bool operator==(const SampleBuffer& buffer, const std::vector<T>& values) {
        return buffer.size() == values.size() &&
               (values.empty() || std::memcmp(buffer.data_, values.data(), values.size() * sizeof(T)) == 0);
    }

private:
    std::unique_ptr<T[]> own_;
    std::size_t capacity_ = 0;
    FileMapping mapping_;
    const std::uint8_t* data_ = nullptr;
    std::size_t bytes_ = 0;
};

} // namespace pelarion
