#pragma once

#include <string>
#include <vector>

namespace pelarion::cli {

enum class OutputFormat { Report, Tsv, Jsonl };

// What the command line asks for.
struct CliOptions {
    enum class Action { Run, Help, Version, UsageError };
    Action What = Action::Run;
    // Why the command line is wrong, for UsageError.
    std::string Error;
    bool Recursive = false;
    // Files analysed at once; 0: as many as the machine has cores.
    unsigned Jobs = 0;
    OutputFormat Format = OutputFormat::Report;
    bool Progress = true;
    // --graphs: the folder for each file's pictures (none when empty), and their size in pixels.
    std::string GraphFolder;
    int GraphWidth = 1600;
    int GraphHeight = 800;
    std::vector<std::string> Paths;
};

// Reads the arguments after the program's name. Options may come anywhere before "--"; "-j 4", "-j4",
// "--jobs 4" and "--jobs=4" are one; so are "--format tsv" and "--format=tsv".
CliOptions ParseOptions(const std::vector<std::string>& args);

// The cores this process may run on (at least 1).
unsigned CoreCount();

} // namespace pelarion::cli
