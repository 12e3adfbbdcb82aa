// Runs the built pelarion-cli as a user would and checks its output and exit status.
#include "wav_builder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

Result RunCli(const std::string& args, const pelarion::test::TempDir& dir) {
    const std::string errPath = (dir.Path() / "stderr.txt").string();
    const std::string command = std::string("LC_ALL=C ") + PELARION_CLI + " " + args + " 2>" + errPath;
    Result r;
    FILE* pipe = ::popen(command.c_str(), "r");
    char buf[4096];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) {
        r.out.append(buf, n);
    }
    const int raw = ::pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream err(errPath);
    std::stringstream text;
    text << err.rdbuf();
    r.err = text.str();
    return r;
}

TEST(Cli, TenSecondStereoFileGivesHeaderAndTable) {
    pelarion::test::TempDir dir;
    pelarion::test::WavBuilder b;
    b.Samples.assign(1764000, 0);
    b.Samples[1] = 0x40; // 16384 in channel 1, frame 1
    b.FormatTag = 3;
    const std::string path = dir.Write("ten.wav", b.Bytes());
    const Result r = RunCli("'" + path + "'", dir);
    EXPECT_EQ(r.status, 0);
    // The calculation time is whatever the machine took.
    const std::string out =
        std::regex_replace(r.out, std::regex("time = [0-9]+\\.[0-9]{2} sec"), "time = T sec");
    EXPECT_EQ(out,
              "Filename:\t" + path +
                  "\r\nFilelength:\t1.682 MB\r\nNr of channels:\t2 (Stereo)\r\nSample frequ.:\t44100 Hz\r\n"
                  "Resolution:\t16 bit\r\nLength of file:\t00:10 (Min:Sec)\r\n"
                  "Channel\tMin\t@ sec.\tMax\t@ sec.\tAvg\tRms\r\n"
                  "1\t0.00%\t0.000\t50.00%\t0.000\t0.00%\t0.08%\r\n"
                  "2\t0.00%\t0.000\t0.00%\t0.000\t0.00%\t0.00%\r\n"
                  "Calculation time = T sec.\r\n\r\n");
    EXPECT_EQ(r.err, "WAV-file has no PCM format ( 3  instead of 1)\n");
}

TEST(Cli, ExitStatusAndUsage) {
    pelarion::test::TempDir dir;
    const std::string good = dir.Write("good.wav", pelarion::test::WavBuilder{}.Bytes());
    struct Row {
        std::string args;
        int status;
        std::string outStart;
    } rows[] = {
        {"", 2, ""},
        {"--bogus " + good, 2, ""},
        {"--help", 0, "Usage: pelarion-cli"},
        {"--version", 0, "pelarion-cli 0.90"},
        {good + " " + (dir.Path() / "missing.wav").string(), 1, "Filename:\t" + good},
        {"-- " + good, 0, "Filename:\t" + good},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args);
        const Result r = RunCli(row.args, dir);
        EXPECT_EQ(r.status, row.status);
        EXPECT_EQ(r.out.substr(0, row.outStart.size()), row.outStart);
        if (row.status == 2) {
            EXPECT_NE(r.err.find("Usage:"), std::string::npos);
        }
    }
}

TEST(Cli, RelativePathsAreReportedInFull) {
    pelarion::test::TempDir dir;
    dir.Write("rel.wav", pelarion::test::WavBuilder{}.Bytes());
    const Result r = RunCli("-- rel.wav", dir); // run from the test's folder: not found there
    const std::string cwd = std::filesystem::current_path().string();
    EXPECT_EQ(r.out.rfind("Filename:\t" + cwd + "/rel.wav\r\n", 0), 0u);
    EXPECT_EQ(r.status, 1);
}

} // namespace
