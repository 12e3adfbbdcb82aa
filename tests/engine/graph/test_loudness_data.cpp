// The loudness data of a file for the loudness picture: why there are none, and a pass stopped on request.
#include "coded_wav.h"
#include "loudness_data.h"
#include "wav_builder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace pelarion {
namespace {

std::vector<std::uint8_t> Tone() {
    test::WavBuilder b;
    b.Samples16(test::Sine(8000, 8000, 440.0, {0.5}));
    return b.Bytes();
}

TEST(LoudnessData, SayWhyAFileHasNone) {
    const test::TempDir folder;
    test::WavBuilder noData;
    noData.HasDataChunk = false;
    struct Row {
        const char* name;
        std::string path;
        GraphStatus status;
        std::string reasonStart;
    } rows[] = {
        {"missing", (folder.Path() / "gone.wav").string(), GraphStatus::ReadFailed, "Cannot open the file: "},
        {"empty", folder.Write("empty.wav", {}), GraphStatus::NoSamples, "No samples"},
        {"no_data_chunk", folder.Write("nodata.wav", noData.Bytes()), GraphStatus::NoSamples, "No samples"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const LoudnessData data = ComputeLoudness(row.path);
        EXPECT_EQ(data.Status, row.status);
        EXPECT_EQ(data.Reason.substr(0, row.reasonStart.size()), row.reasonStart);
        EXPECT_EQ(data.Steps(), 0U);
        EXPECT_EQ(data.IntegratedLufs, kNoLevel);
    }
}

TEST(LoudnessData, StopsWhenCancelled) {
    const test::TempDir folder;
    const std::atomic<bool> cancel{true};
    const LoudnessData data = ComputeLoudness(folder.Write("tone.wav", Tone()), &cancel);
    EXPECT_EQ(data.Status, GraphStatus::Cancelled);
    EXPECT_EQ(data.Steps(), 0U);
}

} // namespace
} // namespace pelarion
