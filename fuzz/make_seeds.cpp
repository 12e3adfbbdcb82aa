// Writes a seed corpus of small WAV files into the folder given as the only argument.
#include "coded_wav.h"
#include "wav_builder.h"

#include <sndfile.h>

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

    // RF64: the real data length in a ds64 chunk ahead of the format, a chunk after the samples.
    WavBuilder rf64 = stereo16;
    rf64.RiffTag = "RF64";
    rf64.RiffLen = 0xFFFFFFFF;
    rf64.DataLen = 0xFFFFFFFF;
    rf64.After = Chunk("LIST", {'I', 'N', 'F', 'O'});
    seeds.emplace_back("rf64", rf64);

    // RIFX: every number big-endian, plain and extensible (sub-format code big-endian too).
    WavBuilder rifx = stereo16;
    rifx.RiffTag = "RIFX";
    rifx.BigEndian = true;
    rifx.Samples16({0, 1, -1, 32767, -32768, 100, 200, -300});
    seeds.emplace_back("rifx16", rifx);
    WavBuilder rifx24 = rifx;
    rifx24.BitsPerSample = 24;
    rifx24.FormatTag = -2;
    rifx24.FmtChunkLen = 40;
    rifx24.FmtExtra = {0, 22, 0, 24, 0, 0, 0, 3, 0, 1};
    rifx24.FmtExtra.resize(24, 0);
    rifx24.Samples = {0x80, 0, 0, 0x7F, 0xFF, 0xFF, 1, 2, 3, 4, 5, 6};
    seeds.emplace_back("rifx24_extensible", rifx24);

    WavBuilder half = mono8;
    half.FormatTag = 3;
    half.BitsPerSample = 16;
    half.Samples = {0, 0x3C, 0, 0xC0, 1, 0, 0, 0x7C, 0, 0x7E}; // 1, -2, 2^-24, infinity, NaN
    seeds.emplace_back("float16", half);

    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
    for (const auto& [name, builder] : seeds) {
        auto bytes = builder.Bytes();
        if (name == "list") { // also a chunk between "WAVE" and "fmt ", as broadcast recorders write
            const auto junk = Chunk("JUNK", std::vector<std::uint8_t>(28, 0));
            bytes.insert(bytes.begin() + 12, junk.begin(), junk.end());
        }
        if (name == "rf64") {
            std::vector<std::uint8_t> ds64(28, 0);
            ds64[8] = static_cast<std::uint8_t>(builder.Samples.size());
            const auto chunk = Chunk("ds64", ds64);
            bytes.insert(bytes.begin() + 12, chunk.begin(), chunk.end()); // "WAVE", "ds64", then "fmt "
        }
        files.emplace_back(name, bytes);
    }
    // Coded formats, written by libsndfile: short, so that the fuzzer mutates their headers and blocks.
    const auto sine = pelarion::test::Sine(8000, 600, 440.0, {0.5, 0.25});
    files.emplace_back("mulaw", pelarion::test::CodedWav(SF_FORMAT_WAV | SF_FORMAT_ULAW, 2, 8000, sine));
    files.emplace_back("ima_adpcm",
                       pelarion::test::CodedWav(SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 2, 8000, sine));
    // Mono IMA ADPCM has a right "fact" chunk (stereo, above, one of half the frames).
    files.emplace_back("ima_adpcm_mono",
                       pelarion::test::CodedWav(SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 1, 8000,
                                                pelarion::test::Sine(8000, 600, 440.0, {0.5})));
    files.emplace_back("rifx_mulaw", pelarion::test::CodedWav(SF_FORMAT_WAV | SF_FORMAT_ULAW | SF_ENDIAN_BIG,
                                                              2, 8000, sine));
    files.emplace_back("ms_adpcm",
                       pelarion::test::CodedWav(SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, 2, 8000, sine));

    for (const auto& [name, bytes] : files) {
        std::ofstream(folder / (name + ".wav"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    return 0;
}
