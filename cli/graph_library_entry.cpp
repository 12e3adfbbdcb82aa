// The entries of pelarion-cli-graphs.so, the only symbols the library exports (graph_library.h).
#include "graph_library.h"

#include <string>
#include <type_traits>
#include <utility>

namespace {

class Drawing final : public pelarion::cli::GraphDrawing {
public:
    explicit Drawing(pelarion::cli::GraphFiles::Settings settings) : files_(std::move(settings)) {}
    bool Ready(std::string& why) const override { return files_.Ready(why); }
    void Add(const std::string& path) override { files_.Add(path); }
    bool Finish() override { return files_.Finish(); }

private:
    pelarion::cli::GraphFiles files_;
};

} // namespace

extern "C" __attribute__((visibility("default"))) const char* pelarion_graph_library_build() {
    static const std::string build = pelarion::cli::GraphLibraryBuild();
    return build.c_str();
}

extern "C" __attribute__((visibility("default"))) pelarion::cli::GraphDrawing*
pelarion_open_graph_files(pelarion::cli::GraphFiles::Settings* settings) {
    return new Drawing(std::move(*settings));
}

static_assert(std::is_same_v<decltype(&pelarion_graph_library_build), pelarion::cli::GraphLibraryBuildEntry>);
static_assert(std::is_same_v<decltype(&pelarion_open_graph_files), pelarion::cli::OpenGraphFilesEntry>);
