#pragma once

#include "io/platform.h"
#include "report/result_view.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pelarion::test {

// A ResultView that shows nothing and prints nothing.
class SilentView final : public ResultView {
public:
    void ShowResult() override {}
    void Refresh() override {}
    void PrintDiagnostic(std::string_view) override {}
    void SetBusy(bool) override {}
};

// Free memory as chosen, which picks the scan (kFreeMemoryCap: whole file, 0: block-wise), and a clock
// that starts at 1000 s and advances by Step at each reading (0: it stands still). RealClock reads the
// machine's clock instead, for tools whose report should show the real calculation time. Resident says
// whether a mapping's pages are in the page cache (which picks one or two threads for a large mapping);
// Measured asks the machine instead.
class FixedPlatform final : public Platform {
public:
    explicit FixedPlatform(std::int64_t free = kFreeMemoryCap, double step = 0.0) : Free(free), Step(step) {}

    std::int64_t FreePhysicalMemory() const override { return Free; }
    double ClockSeconds() const override { return RealClock ? Platform::ClockSeconds() : now_ += Step; }
    bool PagesResident(const void* begin, std::size_t length) const override {
        return Measured ? Platform::PagesResident(begin, length) : Resident;
    }

    std::int64_t Free;
    double Step;
    bool RealClock = false;
    bool Resident = true;
    bool Measured = false;

private:
    mutable double now_ = 1000.0;
};

} // namespace pelarion::test
