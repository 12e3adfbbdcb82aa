#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace pelarion {

// The threads a run may keep busy at once (-j N hands out N places). A worker holds a place while it
// analyses or draws a file; a helper for a large file runs only where a place is free, that is where a
// worker is idle, so a run never keeps more than N threads busy.
class ThreadBudget {
public:
    explicit ThreadBudget(unsigned places) : free_(places > 0 ? places : 1) {}

    // Waits for a place.
    void Acquire() {
        std::unique_lock lock(mutex_);
        freed_.wait(lock, [&] { return free_ > 0; });
        --free_;
    }
    // A place, if one is free now.
    bool TryAcquire() {
        const std::lock_guard lock(mutex_);
        if (free_ == 0) {
            return false;
        }
        --free_;
        return true;
    }
    void Release() {
        {
            const std::lock_guard lock(mutex_);
            ++free_;
        }
        freed_.notify_one();
    }

private:
    std::mutex mutex_;
    std::condition_variable freed_;
    unsigned free_;
};

// A place of a budget, held for as long as the object lives; none held without a budget.
class BudgetPlace {
public:
    enum class Wait { Yes, No };

    BudgetPlace(ThreadBudget* budget, Wait wait) : budget_(budget) {
        if (budget_ == nullptr) {
            return;
        }
        if (wait == Wait::Yes) {
            budget_->Acquire();
            held_ = true;
        } else {
            held_ = budget_->TryAcquire();
        }
    }
    ~BudgetPlace() {
        if (held_) {
            budget_->Release();
        }
    }
    BudgetPlace(const BudgetPlace&) = delete;
    BudgetPlace& operator=(const BudgetPlace&) = delete;

    bool Held() const { return held_; }

private:
    ThreadBudget* budget_;
    bool held_ = false;
};

// Whether a helper thread may start now: a free place of the budget, held in place for as long as the
// helper runs; without a budget, where the machine has a second core.
inline bool HelperAllowed(ThreadBudget* budget, std::optional<BudgetPlace>& place) {
    if (budget == nullptr) {
        return std::thread::hardware_concurrency() > 1;
    }
    place.emplace(budget, BudgetPlace::Wait::No);
    return place->Held();
}

} // namespace pelarion
