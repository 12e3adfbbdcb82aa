#include "progress_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace pelarion::cli {

namespace {

constexpr double kFirstDraw = 1.0;
constexpr double kRedraw = 0.2;
// Carriage return, the text, then erase to the end of the line (ECMA-48 "EL").
constexpr std::string_view kEraseLine = "\r\x1b[K";

std::string Duration(double seconds) {
    const auto whole = static_cast<long long>(std::llround(std::max(0.0, seconds)));
    char text[32];
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    }
    return text;
}

} // namespace

ProgressLine::ProgressLine(std::function<void(std::string_view)> write, double start)
    : write_(std::move(write)), start_(start) {}

void ProgressLine::FileDone(std::uint64_t bytes) {
    ++done_;
    bytes_ += bytes;
}

void ProgressLine::SetTotal(std::uint64_t files, bool complete) {
    total_ = files;
    complete_ = complete;
}

void ProgressLine::Tick(double now) {
    const double elapsed = now - start_;
    if (elapsed < kFirstDraw || (drawnAt_ >= 0.0 && now - drawnAt_ < kRedraw)) {
        return;
    }
    drawnAt_ = now;
    shown_ = true;
    write_(std::string(kEraseLine) + Text(done_, std::max(total_, done_), complete_, bytes_, elapsed));
}

void ProgressLine::Clear() {
    if (shown_) {
        write_(kEraseLine);
        shown_ = false;
        drawnAt_ = -1.0;
    }
}

std::string ProgressLine::Text(std::uint64_t done, std::uint64_t total, bool complete, std::uint64_t bytes,
                               double seconds) {
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.1f", seconds > 0 ? static_cast<double>(bytes) / 1e6 / seconds : 0.0);
    std::string text = std::to_string(done) + " of " + std::to_string(total) + (complete ? "" : "+") +
                       " files, " + rate + " MB/s";
    if (complete && done > 0) {
        const double left = seconds / static_cast<double>(done) * static_cast<double>(total - done);
        text += ", " + Duration(left) + " left";
    }
    return text;
}

} // namespace pelarion::cli
