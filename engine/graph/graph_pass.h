#pragma once

#include "graph_data.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pelarion {

// How a caller follows and stops a graph pass, which may run on a thread of its own.
struct GraphProgress {
    // Called on the pass's thread after the first block of samples and then after every 16 MiB or so,
    // with the data so far: envelope columns not reached are empty, spectrum rows from SlicesDone on are not
    // computed yet. The data change as soon as it returns; copy what is needed.
    std::function<void(const GraphData&)> Update;
    // Set from any thread to stop the pass at its next block; it then returns with GraphStatus::Cancelled.
    const std::atomic<bool>* Cancel = nullptr;
};

// The graph data of the WAV file at path, from one streaming pass over its samples (read block by block,
// or decoded block by block for coded files): the header is read as for the report, and the report's
// extremes come from the same counter the report uses. Memory stays within kGraphMemoryLimit whatever the
// file's size. Safe to run on several threads at once (each with its own file).
GraphData ComputeGraphData(const std::string& path, const GraphOptions& options = {},
                           const GraphProgress& progress = {});

// The same for file bytes in memory (tests, fuzzing).
GraphData ComputeGraphData(std::vector<std::uint8_t> bytes, const GraphOptions& options = {},
                           const GraphProgress& progress = {});

} // namespace pelarion
