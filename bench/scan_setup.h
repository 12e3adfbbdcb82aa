#pragma once

#include "platform.h"
#include "result_view.h"

#include <cstdint>
#include <string_view>

// What the benchmarks run the analysis with: a view that shows nothing, and a free-memory answer that
// picks the scan.
class QuietView final : public pelarion::ResultView {
public:
    void ShowResult() override {}
    void Refresh() override {}
    void PrintDiagnostic(std::string_view) override {}
    void SetBusy(bool) override {}
};

// All the memory there is (whole-file scan), or none (block-wise scan).
class ChosenMemory final : public pelarion::Platform {
public:
    explicit ChosenMemory(bool whole) : whole_(whole) {}
    std::int64_t FreePhysicalMemory() const override { return whole_ ? pelarion::kFreeMemoryCap : 0; }

private:
    bool whole_;
};
