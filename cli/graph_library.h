#pragma once

#include "graph_files.h"
#include "pelarion_version.h"

#include <memory>
#include <string>

namespace pelarion::cli {

// The drawing of --graphs as the report tool sees it: GraphFiles behind virtual functions, so that it can
// live in a library of its own (pelarion-cli-graphs.so) that is loaded only when --graphs is given. A run
// without --graphs then loads neither Qt nor the libraries Qt needs, which is most of the tool's start-up.
// Of default visibility, so that the library (built with hidden symbols) and the tool share its type
// information: type checks (UBSan's, dynamic_cast) see one type on both sides.
class __attribute__((visibility("default"))) GraphDrawing {
public:
    virtual ~GraphDrawing() = default;
    // As GraphFiles's functions of the same names.
    virtual bool Ready(std::string& why) const = 0;
    virtual void Add(const std::string& path) = 0;
    virtual bool Finish() = 0;
};

// The library's file name and its two exported functions: the build it is of (the version and the size
// of Settings, which cross the boundary as they are, so both sides must come from the same build), and
// the function that starts the drawing.
inline constexpr char kGraphLibraryName[] = "pelarion-cli-graphs.so";
inline constexpr char kGraphLibraryBuildEntry[] = "pelarion_graph_library_build";
inline constexpr char kGraphLibraryOpenEntry[] = "pelarion_open_graph_files";
using GraphLibraryBuildEntry = const char* (*)();
using OpenGraphFilesEntry = GraphDrawing* (*)(GraphFiles::Settings* settings);

// "VERSION/SIZE-OF-SETTINGS" of the build compiling this.
inline std::string GraphLibraryBuild() {
    return PELARION_VERSION "/" + std::to_string(sizeof(GraphFiles::Settings));
}

// The library, loaded.
class GraphLibrary {
public:
    // Loads the library from beside the executable (the build tree), else from the install tree's private
    // library folder; an empty object, with the reason, when it is missing, cannot be loaded or is of
    // another build. Never unloaded: Qt keeps threads and handlers of its own until the process ends.
    static GraphLibrary Load(std::string& why);

    explicit operator bool() const { return open_ != nullptr; }
    // Starts the drawing (a GraphFiles) with these settings.
    std::unique_ptr<GraphDrawing> Open(GraphFiles::Settings settings) const;

private:
    OpenGraphFilesEntry open_ = nullptr;
};

} // namespace pelarion::cli
