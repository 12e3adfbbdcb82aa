// Runs the built pelarion-cli as a user would and checks its output and exit status.
#include "coded_wav.h"
#include "wav_builder.h"

#include <sndfile.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

// prefix: a command that runs the tool (setpriv ...), or nothing.
Result RunCli(const std::string& args, const pelarion::test::TempDir& dir, const std::string& prefix = "") {
    const std::string errPath = (dir.Path() / "stderr.txt").string();
    const std::string command = "LC_ALL=C " + prefix + PELARION_CLI + " " + args + " 2>" + errPath;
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
    b.Samples[1] = 0x40; // 0x4000 in channel 1, frame 1: 2.0 in half precision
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
                  "1\t0.00%\t0.000\t200.00%\t0.000\t0.00%\t0.30%\r\n"
                  "2\t0.00%\t0.000\t0.00%\t0.000\t0.00%\t0.00%\r\n"
                  "Calculation time = T sec.\r\n\r\n");
    // Each notice names its file: a run over many files of one kind gives many of them.
    EXPECT_EQ(r.err, path + ": WAV-file has no PCM format ( 3  instead of 1)\n");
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

// The same float file named count times: every file gives a notice on standard error, so the notices
// show how far a run went.
std::string FloatFiles(const pelarion::test::TempDir& dir, int count) {
    pelarion::test::WavBuilder floats;
    floats.FormatTag = 3;
    floats.BitsPerSample = 32;
    floats.Samples = {0, 0, 0x80, 0x3F, 0, 0, 0, 0xBF};
    const std::string path = dir.Write("float.wav", floats.Bytes());
    std::string files;
    for (int i = 0; i < count; ++i) {
        files += " '" + path + "'";
    }
    return files;
}

std::size_t CountOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// The quality figures through the tool: the rows' new columns, --format qc, and a run whose file fails its
// profile (digital silence: its loudness cannot be measured) ends with 4, unless a file is missing (1).
TEST(Cli, QualityRowsLinesAndTheProfilesExitStatus) {
    pelarion::test::TempDir dir;
    pelarion::test::WavBuilder silence;
    silence.Samples16(std::vector<std::int16_t>(4800, 0));
    const std::string quiet = dir.Write("quiet.wav", silence.Bytes());
    const std::string missing = (dir.Path() / "missing.wav").string();

    const Result tsv = RunCli("--format tsv --qc " + quiet, dir);
    EXPECT_EQ(tsv.status, 0);
    const std::string header = tsv.out.substr(0, tsv.out.find('\n'));
    EXPECT_NE(header.find("\trms\tlufs\tlra\t"), std::string::npos) << header;
    EXPECT_NE(header.find("\ttrailing_silence_seconds\tstatus"), std::string::npos) << header;
    EXPECT_EQ(CountOf(tsv.out, "\n"), 3U); // the header and two channels

    const Result jsonl = RunCli("--format jsonl --profile ebu-r128 " + quiet, dir);
    EXPECT_EQ(jsonl.status, 4);
    EXPECT_NE(jsonl.out.find("\"verdict\":\"fail\",\"reasons\":[\"loudness cannot be measured"),
              std::string::npos)
        << jsonl.out;
    EXPECT_NE(jsonl.out.find("\"peak_dbfs\":null"), std::string::npos) << jsonl.out;

    const Result lines = RunCli("--format qc --profile podcast " + quiet, dir);
    EXPECT_EQ(lines.status, 4);
    EXPECT_EQ(lines.out.substr(0, lines.out.find('\n')),
              "   LUFS    LRA  TRUE PEAK   RUNS    BITS  SILENCE IN/OUT  VERDICT  FILE");
    EXPECT_NE(lines.out.find("  fail     " + quiet + "  (loudness cannot be measured"), std::string::npos)
        << lines.out;

    // Without a profile nothing is judged; a missing file says 1 whatever the verdicts.
    EXPECT_EQ(RunCli("--format qc " + quiet, dir).status, 0);
    EXPECT_EQ(RunCli("--format qc --profile podcast " + quiet + " " + missing, dir).status, 1);
    // The help names the new options.
    const Result help = RunCli("--help", dir);
    for (const char* option :
         {"--qc", "--format qc", "--profile NAME", "--max-clipped-runs", "--silence DBFS", "4 when"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
}

// Output that cannot be written stops the run at once with the system's reason and a status of its own.
TEST(Cli, AFailedWriteStopsTheRunWithItsReason) {
    pelarion::test::TempDir dir;
    const std::string files = FloatFiles(dir, 2000);
    const std::string message = "pelarion-cli: cannot write the output: No space left on device\n";
    for (const char* args : {"--help", "--version", "-j 2", "-j 1 --format tsv", "--format jsonl"}) {
        SCOPED_TRACE(args);
        // --help and --version answer at once, whatever follows.
        const Result r = RunCli(std::string(args) + files + " >/dev/full", dir);
        EXPECT_EQ(r.status, 3);
        ASSERT_GE(r.err.size(), message.size());
        EXPECT_EQ(r.err.substr(r.err.size() - message.size()), message);
        // At most the files of one output buffer and those under way were taken before the write failed.
        EXPECT_LT(CountOf(r.err, "no PCM format"), 1000u);
    }
}

// A reader that closes the pipe early (| head) ends the tool at once and quietly, as it ends cat: by
// SIGPIPE, with nothing on standard error beyond the notices of the files taken until then.
TEST(Cli, AClosedPipeEndsTheRunQuietly) {
    pelarion::test::TempDir dir;
    const std::string files = FloatFiles(dir, 2000);
    const std::string err = (dir.Path() / "stderr.txt").string();
    const std::string status = (dir.Path() / "status.txt").string();
    // The tool inherits the disposition; a test runner that ignores SIGPIPE would turn it into EPIPE.
    const auto previous = std::signal(SIGPIPE, SIG_DFL);
    const int shell = std::system(("(" + std::string(PELARION_CLI) + files + " 2>'" + err + "'; echo $? >'" +
                                   status + "') | head -c 100 >/dev/null")
                                      .c_str());
    std::signal(SIGPIPE, previous);
    ASSERT_EQ(shell, 0);
    std::ifstream statusFile(status);
    int code = -1;
    statusFile >> code;
    EXPECT_EQ(code, 128 + SIGPIPE);
    std::ifstream errFile(err);
    std::stringstream text;
    text << errFile.rdbuf();
    EXPECT_EQ(text.str().find("pelarion-cli:"), std::string::npos) << text.str();
    EXPECT_LT(CountOf(text.str(), "no PCM format"), 1000u);
}

TEST(Cli, RelativePathsAreReportedInFull) {
    pelarion::test::TempDir dir;
    dir.Write("rel.wav", pelarion::test::WavBuilder{}.Bytes());
    const Result r = RunCli("-- rel.wav", dir); // run from the test's folder: not found there
    const std::string cwd = std::filesystem::current_path().string();
    EXPECT_EQ(r.out.rfind("Filename:\t" + cwd + "/rel.wav\r\n", 0), 0u);
    EXPECT_EQ(r.status, 1);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The first column of TSV rows after the header, each path once, relative to root.
std::vector<std::string> TsvPaths(const std::string& tsv, const std::string& root) {
    std::vector<std::string> paths;
    const std::vector<std::string> lines = Lines(tsv);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string path = lines[i].substr(0, lines[i].find('\t'));
        path = path.rfind(root, 0) == 0 ? path.substr(root.size()) : path;
        if (paths.empty() || paths.back() != path) {
            paths.push_back(path);
        }
    }
    return paths;
}

std::string WithoutTimes(const std::string& report) {
    return std::regex_replace(report, std::regex("time = [0-9]+\\.[0-9]{2} sec"), "time = T sec");
}

// A tree of WAV files and others, with names whose natural order differs from the plain one.
struct Archive {
    Archive() {
        namespace fs = std::filesystem;
        root = (dir.Path() / "archive").string();
        pelarion::test::WavBuilder stereo;
        stereo.Samples16({1000, -2000, 3000, -4000});
        pelarion::test::WavBuilder mono;
        mono.Channels = 1;
        mono.SampleRate = 8000;
        mono.Samples16({-32768, 32767, 5});
        for (const char* folder : {"Session 10", "session 9/takes", ".trash"}) {
            fs::create_directories(fs::path(root) / folder);
        }
        for (const char* name : {"take10.wav", "Take9.WAV", "session 9/takes/b.wav", "session 9/A.wav",
                                 "Session 10/x.Wav", ".trash/old.wav"}) {
            dir.Write("archive/" + std::string(name),
                      std::string(name).find('9') != std::string::npos ? mono.Bytes() : stereo.Bytes());
        }
        dir.Write("archive/readme.txt", {'h', 'i'});
        dir.Write("archive/empty.wav", {});
        dir.Write("archive/session 9/cover.jpg", {0xFF, 0xD8});
    }
    pelarion::test::TempDir dir;
    std::string root;
};

TEST(Cli, RecursiveRunListsWavFilesInTheDialogsOrderFilesBeforeFolders) {
    const Archive archive;
    const Result r = RunCli("-r --format tsv '" + archive.root + "'", archive.dir);
    EXPECT_EQ(r.status, 1) << r.err; // the empty file is damaged
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(TsvPaths(r.out, archive.root),
              (std::vector<std::string>{"/empty.wav", "/Take9.WAV", "/take10.wav", "/session 9/A.wav",
                                        "/session 9/takes/b.wav", "/Session 10/x.Wav"}));
    // Without -r a folder is a file that cannot be opened.
    const Result flat = RunCli("'" + archive.root + "'", archive.dir);
    EXPECT_EQ(flat.status, 1);
    EXPECT_EQ(flat.out,
              "Filename:\t" + archive.root + "\r\nCannot open the file: is a folder, not a file\r\n\r\n");
}

// Whatever the number of threads, every format gives the same output, file order and notices included;
// only the calculation times of the report differ.
TEST(Cli, OutputIsTheSameForEveryJobCount) {
    const Archive archive;
    pelarion::test::WavBuilder floats;
    floats.FormatTag = 3;
    floats.BitsPerSample = 32;
    floats.Samples = {0, 0, 0x80, 0x3F, 0, 0, 0, 0xBF}; // 1.0, -0.5
    const std::string notice = archive.dir.Write("archive/float.wav", floats.Bytes());
    const std::string files =
        "-r '" + archive.root + "' '" + (archive.dir.Path() / "gone.wav").string() + "' '" + notice + "'";
    for (const char* format : {"report", "tsv", "jsonl"}) {
        SCOPED_TRACE(format);
        const Result one = RunCli("-j 1 --format " + std::string(format) + " " + files, archive.dir);
        EXPECT_EQ(one.status, 1); // gone.wav
        EXPECT_EQ(one.err, archive.root + "/float.wav: WAV-file has no PCM format ( 3  instead of 1)\n" +
                               notice + ": WAV-file has no PCM format ( 3  instead of 1)\n");
        for (const char* jobs : {"2", "3", "16"}) {
            SCOPED_TRACE(jobs);
            const Result many =
                RunCli("--jobs " + std::string(jobs) + " --format " + format + " " + files, archive.dir);
            EXPECT_EQ(WithoutTimes(many.out), WithoutTimes(one.out));
            EXPECT_EQ(many.err, one.err);
            EXPECT_EQ(many.status, one.status);
        }
    }
}

// The report of a run over files and folders is the text of the same files named one by one (today's
// text), and the row formats name the same files in the same order, one JSON object per file.
TEST(Cli, FormatsAgreeOnTheFilesAndTheirOrder) {
    const Archive archive;
    const Result tsv = RunCli("-r --format tsv '" + archive.root + "'", archive.dir);
    const std::vector<std::string> paths = TsvPaths(tsv.out, "");
    std::string named;
    for (const std::string& path : paths) {
        named += " '" + path + "'";
    }
    EXPECT_EQ(WithoutTimes(RunCli("-r '" + archive.root + "'", archive.dir).out),
              WithoutTimes(RunCli(named, archive.dir).out));
    const std::vector<std::string> objects =
        Lines(RunCli("-r --format jsonl '" + archive.root + "'", archive.dir).out);
    ASSERT_EQ(objects.size(), paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        EXPECT_EQ(objects[i].rfind("{\"path\":\"" + paths[i] + "\",", 0), 0u) << objects[i];
    }
    EXPECT_EQ(Lines(tsv.out).at(0),
              "path\tchannel\tchannel_count\tsample_rate\tbits\tframes\tmin\tmin_seconds\tmax\t"
              "max_seconds\taverage\trms\tstatus");
}

// A folder that cannot be read gives a line on standard error in its place; the run goes on. Root reads
// every folder, so the tool then runs as nobody.
TEST(Cli, UnreadableFolderIsReportedAndTheRunGoesOn) {
    const Archive archive;
    namespace fs = std::filesystem;
    const std::string locked = archive.root + "/session 9";
    std::string prefix;
    if (::geteuid() == 0) {
        prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
        fs::permissions(archive.dir.Path(), fs::perms::owner_all | fs::perms::group_read |
                                                fs::perms::group_exec | fs::perms::others_read |
                                                fs::perms::others_exec);
        if (RunCli("--version", archive.dir, prefix).status != 0) {
            GTEST_SKIP() << "the tool cannot be run as nobody here";
        }
    }
    fs::permissions(locked, fs::perms::none);
    const Result r = RunCli("-r --format tsv '" + archive.root + "'", archive.dir, prefix);
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "pelarion-cli: cannot read folder " + locked + ": Permission denied\n");
    EXPECT_EQ(TsvPaths(r.out, archive.root),
              (std::vector<std::string>{"/empty.wav", "/Take9.WAV", "/take10.wav", "/Session 10/x.Wav"}));
}

// Width and height of a PNG file, from its header chunk; 0 x 0 when it is not one.
std::pair<std::uint32_t, std::uint32_t> PngSize(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char head[24] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    if (!in || std::string(reinterpret_cast<char*>(head) + 1, 3) != "PNG") {
        return {0, 0};
    }
    const auto big = [&](int at) {
        return std::uint32_t{head[at]} << 24 | std::uint32_t{head[at + 1]} << 16 |
               std::uint32_t{head[at + 2]} << 8 | std::uint32_t{head[at + 3]};
    };
    return {big(16), big(20)};
}

// --graphs draws the three pictures of every file that could be read, under its own name (a name met twice
// gets a number), and leaves the report and the messages as they are without it.
TEST(Cli, GraphsBesideAnUnchangedReport) {
    pelarion::test::TempDir dir;
    pelarion::test::WavBuilder tone;
    std::vector<std::int16_t> samples;
    for (int i = 0; i < 8000; ++i) {
        samples.push_back(static_cast<std::int16_t>(i % 40 < 20 ? 12000 : -12000));
    }
    tone.Samples16(samples);
    std::filesystem::create_directories(dir.Path() / "a");
    std::filesystem::create_directories(dir.Path() / "b");
    const std::string first = dir.Write("a/take.wav", tone.Bytes());
    const std::string second = dir.Write("b/take.wav", tone.Bytes());
    const std::string files = "'" + first + "' '" + (dir.Path() / "gone.wav").string() + "' '" + second + "'";
    const std::filesystem::path out = dir.Path() / "pictures" / "new";

    const Result plain = RunCli(files, dir);
    const Result drawn = RunCli("-j 2 --graph-size 320x200 --graphs '" + out.string() + "' " + files, dir);
    if (drawn.status == 2 && drawn.err.find("this build draws no graphs") != std::string::npos) {
        GTEST_SKIP() << "the report tool was built without the windows";
    }
    EXPECT_EQ(drawn.status, 1); // gone.wav
    EXPECT_EQ(WithoutTimes(drawn.out), WithoutTimes(plain.out));
    // The file the report could not open gets a line of its own in the form of every file without graphs.
    EXPECT_EQ(drawn.err, plain.err + "pelarion-cli: no graphs for " + (dir.Path() / "gone.wav").string() +
                             ": Cannot open the file: No such file or directory\n");
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(out)) {
        written.push_back(entry.path().filename().string());
        EXPECT_EQ(PngSize(entry.path()), (std::pair<std::uint32_t, std::uint32_t>{320, 200}))
            << written.back();
    }
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"take (2)-levels.png", "take (2)-loudness.png",
                                                 "take (2)-spectrogram.png", "take-levels.png",
                                                 "take-loudness.png", "take-spectrogram.png"}));

    // A file without samples has nothing to draw: a line says so, and the run has not failed.
    pelarion::test::WavBuilder empty;
    empty.Samples.clear();
    const std::string none = dir.Write("none.wav", empty.Bytes());
    const Result nothing = RunCli("--graphs '" + out.string() + "' '" + none + "'", dir);
    EXPECT_EQ(nothing.status, 0);
    EXPECT_EQ(nothing.err, "pelarion-cli: no graphs for " + none + ": No samples\n");

    // Nor do samples that nothing decodes: the line gives the report's reason.
    pelarion::test::WavBuilder coded;
    coded.FormatTag = 0x0161;
    coded.Samples.assign(400, 0);
    const std::string undecodable = dir.Write("coded.wav", coded.Bytes());
    const Result notDecoded = RunCli("--graphs '" + out.string() + "' '" + undecodable + "'", dir);
    EXPECT_EQ(notDecoded.status, 1);
    ASSERT_EQ(Lines(notDecoded.err).size(), 2u) << notDecoded.err; // the format notice, then the line
    EXPECT_EQ(Lines(notDecoded.err)[1].rfind(
                  "pelarion-cli: no graphs for " + undecodable + ": The samples cannot be decoded: ", 0),
              0u)
        << notDecoded.err;

    // A folder that cannot be made stops the run before any file.
    const std::string blocker = dir.Write("blocker", {1});
    const Result blocked = RunCli("--graphs '" + blocker + "/sub' '" + first + "'", dir);
    EXPECT_EQ(blocked.status, 1);
    EXPECT_EQ(blocked.out, "");
    EXPECT_EQ(blocked.err.rfind("pelarion-cli: cannot make folder " + blocker + "/sub: ", 0), 0u)
        << blocked.err;
}

// The pictures' options change the picture they are about and leave the others as they are.
TEST(Cli, GraphOptionsChangeTheirPictureOnly) {
    pelarion::test::TempDir dir;
    pelarion::test::WavBuilder tone;
    std::vector<std::int16_t> samples;
    for (int i = 0; i < 16000; ++i) {
        samples.push_back(static_cast<std::int16_t>(i % 40 < 20 ? 12000 : -12000));
    }
    tone.Samples16(samples);
    const std::string file = dir.Write("take.wav", tone.Bytes());
    const auto draw = [&](const std::string& name, const std::string& options) {
        const std::filesystem::path out = dir.Path() / name;
        const Result r = RunCli(
            "--graph-size 320x200 " + options + " --graphs '" + out.string() + "' '" + file + "'", dir);
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<std::string> pictures;
        for (const char* kind : {"levels", "spectrogram", "loudness"}) {
            std::ifstream in(out / (std::string("take-") + kind + ".png"), std::ios::binary);
            pictures.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return pictures;
    };
    const std::vector<std::string> plain = draw("plain", "");
    if (plain[0].empty()) {
        GTEST_SKIP() << "the report tool was built without the windows";
    }
    for (const std::string& picture : plain) {
        EXPECT_FALSE(picture.empty());
    }
    const struct {
        const char* name;
        const char* options;
        bool levels;
        bool spectrogram;
    } rows[] = {
        {"dbfs", "--dbfs", true, false},
        {"log_frequency", "--log-frequency", false, true},
        {"fft_size", "--fft-size 512", false, true},
        {"default_fft_size_named", "--fft-size=2048", false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<std::string> drawn = draw(row.name, row.options);
        EXPECT_EQ(drawn[0] != plain[0], row.levels);
        EXPECT_EQ(drawn[1] != plain[1], row.spectrogram);
        EXPECT_EQ(drawn[2], plain[2]);
    }
}

// The libraries a run loads, as the dynamic loader lists them (LD_DEBUG=files): Qt only for --graphs,
// libsndfile only for a file it decodes, so that a plain run starts about as fast as a C program.
TEST(Cli, LoadsQtAndTheDecoderOnlyWhenARunNeedsThem) {
    pelarion::test::TempDir dir;
    pelarion::test::WavBuilder tone;
    tone.Samples16(std::vector<std::int16_t>(800, 1000));
    const std::string plain = "'" + dir.Write("plain.wav", tone.Bytes()) + "'";
    const std::string coded =
        "'" +
        dir.Write("coded.wav", pelarion::test::CodedWav(SF_FORMAT_WAV | SF_FORMAT_ULAW, 1, 8000,
                                                        std::vector<std::int16_t>(800, 1000))) +
        "'";
    const std::string graphs = "--graph-size 64x64 --graphs '" + (dir.Path() / "pictures").string() + "' ";
    const struct Row {
        const char* name;
        std::string args;
        bool qt;
        bool sndfile;
    } rows[] = {
        {"plain PCM", plain, false, false},
        {"a coded file", coded, false, true},
        {"graphs of plain PCM", graphs + plain, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Result r = RunCli(row.args, dir, "LD_DEBUG=files ");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err.find("libQt6Gui") != std::string::npos, row.qt);
        EXPECT_EQ(r.err.find("libsndfile") != std::string::npos, row.sndfile);
    }
}

// A copy of the tool away from its drawing library still reports; --graphs says what is missing.
TEST(Cli, GraphsWithoutTheDrawingLibraryFailWithItsName) {
    pelarion::test::TempDir dir;
    const std::filesystem::path copy = dir.Path() / "pelarion-cli";
    std::filesystem::copy_file(PELARION_CLI, copy);
    pelarion::test::WavBuilder tone;
    tone.Samples16(std::vector<std::int16_t>(800, 1000));
    const std::string file = "'" + dir.Write("take.wav", tone.Bytes()) + "'";
    const std::string run = "LC_ALL=C '" + copy.string() + "' ";
    const std::string errPath = (dir.Path() / "err.txt").string();

    EXPECT_EQ(std::system((run + file + " >/dev/null 2>" + errPath).c_str()), 0);
    const int status = std::system(
        (run + "--graphs '" + (dir.Path() / "out").string() + "' " + file + " >/dev/null 2>" + errPath)
            .c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::ifstream err(errPath);
    std::stringstream text;
    text << err.rdbuf();
    EXPECT_EQ(text.str(),
              "pelarion-cli: cannot load the drawing of --graphs: pelarion-cli-graphs.so not found\n");
}

} // namespace
