/*
 * Tests FolderWalk, which gives one WalkStep at a time through Next: the path of a file found, or
 * the path of a folder that could not be listed, with its FolderError text and FolderCode. The
 * tests drain a walk with WalkAll and compare the paths relative to the root, with " !" and the
 * error added to the failed ones. They also check the helpers IsWavName and JoinPath. One test
 * gives the walk a lister function that returns a folder's FolderEntries (subfolders, then files)
 * in place of the file system, so that an unreadable folder can be simulated.
 */
#include "run/folder_walk.h"
#include "wav_builder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace pelarion {
namespace {

namespace fs = std::filesystem;

// The step is reused for every call and copied into the list each time Next returns true.
std::vector<WalkStep> WalkAll(FolderWalk walk) {
    std::vector<WalkStep> steps;
    WalkStep step;
    while (walk.Next(step)) {
        steps.push_back(step);
    }
    return steps;
}

// Cuts the root prefix off each path and adds " !" followed by the error for a folder that failed.
std::vector<std::string> Paths(const std::vector<WalkStep>& steps, const std::string& root) {
    std::vector<std::string> paths;
    for (const WalkStep& step : steps) {
        paths.push_back(step.Path.substr(root.size()) +
                        (step.FolderError.empty() ? "" : " !" + step.FolderError));
    }
    return paths;
}

// Only an ending of ".wav" in any letter case counts, a bare ".wav" included; a non-ASCII letter
// in the ending does not match.
TEST(FolderWalk, IsWavNameTable) {
    const struct {
        const char* name;
        bool wav;
    } rows[] = {{"a.wav", true}, {"A.WAV", true},        {"b.Wav", true},      {".wav", true},
                {"wav", false},  {"a.wave", false},      {"a.wav.txt", false}, {"a_wav", false},
                {"a.wa", false}, {"a.w\xC3\xA4v", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(IsWavName(row.name), row.wav);
    }
}

TEST(FolderWalk, JoinPathNeverDoublesTheSeparator) {
    EXPECT_EQ(JoinPath("/", "a.wav"), "/a.wav");
    EXPECT_EQ(JoinPath("/x/", "a.wav"), "/x/a.wav");
    EXPECT_EQ(JoinPath("/x", "a.wav"), "/x/a.wav");
}

// A folder's own files in natural order, then each subfolder with everything below it; what the dialog
// would not list (other names, hidden entries, special files, broken links) is passed over, and a link to
// a folder is not followed.
TEST(FolderWalk, FilesThenFoldersDepthFirstInNaturalOrder) {
    test::TempDir dir;
    const fs::path root = dir.Path() / "root";
    // "folder.wav" is a folder: it is walked into and not listed as a file.
    for (const char* folder : {"sub10", "sub9/deep", ".hidden", "folder.wav", "Empty"}) {
        fs::create_directories(root / folder);
    }
    const std::vector<std::uint8_t> wav = test::WavBuilder{}.Bytes();
    for (const char* file :
         {"b.wav", "A.WAV", "take10.wav", "take9.Wav", "notes.txt", ".hidden.wav", "sub10/z.wav",
          "sub9/y.wav", "sub9/deep/x.wav", ".hidden/h.wav", "folder.wav/w.wav"}) {
        dir.Write("root/" + std::string(file), wav);
    }
    // The link to a file is listed under its own name, the link to a folder is not walked, the
    // broken link is passed over, and so is the named pipe.
    fs::create_symlink(root / "sub9/y.wav", root / "link.wav");
    fs::create_directory_symlink(root / "sub9", root / "linkdir");
    fs::create_symlink(root / "missing.wav", root / "broken.wav");
    ASSERT_EQ(::mkfifo((root / "pipe.wav").c_str(), 0600), 0);

    const std::string prefix = root.string();
    // The expected order is case-insensitive and numeric: A.WAV before b.wav, take9 before take10
    // and sub9 before sub10, with the root's files before any subfolder.
    EXPECT_EQ(
        Paths(WalkAll(FolderWalk(prefix)), prefix),
        (std::vector<std::string>{"/A.WAV", "/b.wav", "/link.wav", "/take9.Wav", "/take10.wav",
                                  "/folder.wav/w.wav", "/sub9/y.wav", "/sub9/deep/x.wav", "/sub10/z.wav"}));
}

TEST(FolderWalk, RootThatCannotBeListedIsOneStepWithTheReason) {
    test::TempDir dir;
    const std::string file = dir.Write("plain.wav", test::WavBuilder{}.Bytes());
    const struct {
        const char* name;
        std::string root;
        std::string reason;
        std::errc code;
    } rows[] = {
        {"missing", (dir.Path() / "none").string(), "No such file or directory",
         std::errc::no_such_file_or_directory},
        {"a_file", file, "Not a directory", std::errc::not_a_directory},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A root that fails is given back as a single step that carries the root path, its error
        // text and its error code.
        const std::vector<WalkStep> steps = WalkAll(FolderWalk(row.root));
        ASSERT_EQ(steps.size(), 1u);
        EXPECT_EQ(steps[0].Path, row.root);
        EXPECT_EQ(steps[0].FolderError, row.reason);
        EXPECT_EQ(steps[0].FolderCode, row.code);
    }
}

// A folder that cannot be read gives a step with its reason where its files would have come; the walk goes
// on with the next folder. (The lister stands in for the file system: as root, every folder is readable.)
TEST(FolderWalk, UnreadableFolderIsReportedInPlaceAndTheWalkGoesOn) {
    // Each entry lists a folder's subfolders, then its files; "/r/bad" is missing from the map, so
    // the lister fails for it.
    const std::map<std::string, FolderEntries> tree = {
        {"/r", {{"bad", "good"}, {"a.wav"}}},
        {"/r/good", {{"inner"}, {"c.wav"}}},
        {"/r/good/inner", {{}, {"d.wav"}}},
    };
    const auto lister = [&](const std::string& folder, FolderEntries& entries, std::error_code& why) {
        const auto it = tree.find(folder);
        if (it == tree.end()) {
            why = std::make_error_code(std::errc::permission_denied);
            return false;
        }
        entries = it->second;
        return true;
    };
    // a.wav comes first as the root's file, then bad takes the place its files would have had, and
    // then good and its inner folder.
    EXPECT_EQ(
        Paths(WalkAll(FolderWalk("/r", lister)), "/r"),
        (std::vector<std::string>{"/a.wav", "/bad !Permission denied", "/good/c.wav", "/good/inner/d.wav"}));
}

} // namespace
} // namespace pelarion
