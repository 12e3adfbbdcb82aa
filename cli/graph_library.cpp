#include "graph_library.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include <dlfcn.h>

namespace pelarion::cli {

namespace {

// The folders the library is looked for in, in this order: the executable's own (the build tree), the
// private library folder of the install tree the executable is in (bin/../lib/<multiarch>/pelarion), and
// that of the prefix it was built for.
std::vector<std::filesystem::path> LibraryFolders() {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return {PELARION_GRAPH_LIBRARY_DIR};
    }
    const std::filesystem::path folder = executable.parent_path();
    return {folder, folder.parent_path() / PELARION_GRAPH_LIBRARY_SUBDIR, PELARION_GRAPH_LIBRARY_DIR};
}

} // namespace

GraphLibrary GraphLibrary::Load(std::string& why) {
    why = std::string(kGraphLibraryName) + " not found";
    for (const std::filesystem::path& folder : LibraryFolders()) {
        const std::filesystem::path path = folder / kGraphLibraryName;
        std::error_code error;
        if (!std::filesystem::exists(path, error)) {
            continue;
        }
        void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            const char* reason = ::dlerror();
            why = reason != nullptr ? reason : path.string();
            return {};
        }
        const auto build =
            reinterpret_cast<GraphLibraryBuildEntry>(::dlsym(library, kGraphLibraryBuildEntry));
        const auto open = reinterpret_cast<OpenGraphFilesEntry>(::dlsym(library, kGraphLibraryOpenEntry));
        if (build == nullptr || open == nullptr || build() != GraphLibraryBuild()) {
            why = path.string() + " is not of this build (" + GraphLibraryBuild() + ")";
            return {};
        }
        GraphLibrary loaded;
        loaded.open_ = open;
        why.clear();
        return loaded;
    }
    return {};
}

std::unique_ptr<GraphDrawing> GraphLibrary::Open(GraphFiles::Settings settings) const {
    return std::unique_ptr<GraphDrawing>(open_(&settings));
}

} // namespace pelarion::cli
