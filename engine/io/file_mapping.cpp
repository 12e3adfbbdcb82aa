#include "io/file_mapping.h"

#include <atomic>
#include <csetjmp>
#include <csignal>
#include <mutex>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

namespace pelarion {

FileMapping::~FileMapping() {
    Release();
}

FileMapping::FileMapping(FileMapping&& other) noexcept {
    *this = std::move(other);
}

FileMapping& FileMapping::operator=(FileMapping&& other) noexcept {
    if (this != &other) {
        Release();
        base_ = std::exchange(other.base_, nullptr);
        baseLength_ = std::exchange(other.baseLength_, 0);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

bool FileMapping::Map(int fd, std::uint64_t offset, std::size_t length) {
    Release();
    const long page = ::sysconf(_SC_PAGESIZE);
    if (length == 0 || page <= 0) {
        return false;
    }
    // A mapping starts on a page boundary: map from the page that holds offset.
    const std::uint64_t lead = offset % static_cast<std::uint64_t>(page);
    const std::size_t mapLength = length + static_cast<std::size_t>(lead);
    if (mapLength < length) {
        return false;
    }
    void* base = ::mmap(nullptr, mapLength, PROT_READ, MAP_PRIVATE, fd, static_cast<off_t>(offset - lead));
    if (base == MAP_FAILED) {
        return false;
    }
    // Read once from start to end: the kernel reads ahead further for a file not yet in memory.
    ::madvise(base, mapLength, MADV_SEQUENTIAL);
    base_ = base;
    baseLength_ = mapLength;
    data_ = static_cast<const std::uint8_t*>(base) + lead;
    size_ = length;
    return true;
}

void FileMapping::Release() {
    if (base_ != nullptr) {
        ::munmap(base_, baseLength_);
    }
    base_ = nullptr;
    baseLength_ = 0;
    data_ = nullptr;
    size_ = 0;
}

namespace {

struct Guard {
    const char* Begin;
    const char* End;
    sigjmp_buf Jump;
};

// A bus error is delivered to the thread that caused it: each thread has its own guard. The handler is
// installed while any thread runs guarded work, and the earlier handling comes back when the last ends.
thread_local std::atomic<Guard*> activeGuard{nullptr};
std::mutex installMutex;
int guardedThreads = 0;
struct sigaction previousAction {};

void OnBusError(int signal, siginfo_t* info, void*) {
    Guard* guard = activeGuard.load();
    const auto* address = static_cast<const char*>(info->si_addr);
    if (guard != nullptr && info->si_code > 0 && address >= guard->Begin && address < guard->End) {
        siglongjmp(guard->Jump, 1);
    }
    // Not a fault of the guarded range: put the earlier handling back and let it take this error; a fault
    // repeats when the instruction is retried, a sent signal is sent again.
    ::sigaction(SIGBUS, &previousAction, nullptr);
    if (info->si_code <= 0) {
        ::raise(signal);
    }
}

bool InstallHandler() {
    const std::lock_guard lock(installMutex);
    if (guardedThreads == 0) {
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        if (::sigaction(SIGBUS, &action, &previousAction) != 0) {
            return false;
        }
    }
    ++guardedThreads;
    return true;
}

void RemoveHandler() {
    const std::lock_guard lock(installMutex);
    if (--guardedThreads == 0) {
        ::sigaction(SIGBUS, &previousAction, nullptr);
    }
}

} // namespace

bool RunGuarded(const void* begin, std::size_t length, void (*work)(void*), void* context) {
    Guard guard{static_cast<const char*>(begin), static_cast<const char*>(begin) + length, {}};
    // Touched before the handler can need it: the first use of a thread's variable may allocate.
    activeGuard.store(nullptr);
    if (!InstallHandler()) {
        work(context); // unguarded, as without a mapping
        return true;
    }
    volatile bool completed = false; // volatile: read after a jump back to sigsetjmp
    if (sigsetjmp(guard.Jump, 1) == 0) {
        activeGuard.store(&guard);
        work(context);
        completed = true;
    }
    activeGuard.store(nullptr);
    RemoveHandler();
    return completed;
}

} // namespace pelarion
