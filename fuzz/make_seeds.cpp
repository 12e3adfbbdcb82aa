// Writes a seed corpus of small WAV files into the folder given as the only argument.
#include "wav_builder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using pelarion::test::Chunk;
using pelarion::test::WavBuilder;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    std::vector<std::pair<std::string, WavBuilder>> seeds;

    WavBuilder stereo16;
    stereo16.Samples16({0, 1, -1, 32767, -32768, 100, 200, -300});
    seeds.emplace_back("stereo16", stereo16);

    WavBuilder mono8;
    mono8.Channels = 1;
    mono8.BitsPerSample = 8;
    mono8.SampleRate = 8000;
    mono8.Samples8({128, 255, 0, 255, 127, 129});
    seeds.emplace_back("mono8", mono8);

    WavBuilder wide = mono8;
    wide.BitsPerSample = 24;
    wide.Samples = {0, 0, 0x80, 0xFF, 0xFF, 0x7F, 1, 2, 3};
    seeds.emplace_back("mono24", wide);

    WavBuilder list = stereo16;
    list.FmtChunkLen = 18;
    list.FmtExtra = {0, 0};
    list.BeforeData = Chunk("LIST", {'I', 'N', 'F', 'O', 'd', 'a', 't', 'a'});
    list.After = Chunk("id3 ", {1, 2, 3});
    seeds.emplace_back("list", list);

    WavBuilder noData = stereo16;
    noData.HasDataChunk = false;
    seeds.emplace_back("nodata", noData);

    WavBuilder streamed = stereo16;
    streamed.DataLen = 0xFFFFFFFF;
    streamed.RiffLen = 0xFFFFFFFF;
    seeds.emplace_back("streamed", streamed);

    WavBuilder extensible = stereo16;
    extensible.FormatTag = -2;
    extensible.FmtChunkLen = 40;
    extensible.FmtExtra.assign(24, 0);
    extensible.Channels = 3;
    seeds.emplace_back("extensible", extensible);

    WavBuilder floats = mono8;
    floats.FormatTag = 3;
    floats.BitsPerSample = 32;
    floats.Samples = {0, 0, 0x80, 0x3F, 0, 0, 0x80, 0xBF, 0, 0, 0xC0, 0x7F}; // 1.0, -1.0, NaN
    seeds.emplace_back("float32", floats);

    for (const auto& [name, builder] : seeds) {
        auto bytes = builder.Bytes();
        if (name == "list") { // also a chunk between "WAVE" and "fmt ", as broadcast recorders write
            const auto junk = Chunk("JUNK", std::vector<std::uint8_t>(28, 0));
            bytes.insert(bytes.begin() + 12, junk.begin(), junk.end());
        }
        std::ofstream(folder / (name + ".wav"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    return 0;
}
