#include "cli_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <optional>
#include <string_view>
#include <thread>
#include <tuple>
#include <utility>

#include <sched.h>

namespace pelarion::cli {

namespace {

// Beyond this many threads nothing gets faster, and a typing error ("-j 40000") would only cost memory.
constexpr unsigned kMostJobs = 256;

std::optional<unsigned> ParseJobs(std::string_view text) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < 1 || value > kMostJobs) {
        return std::nullopt;
    }
    return value;
}

std::optional<OutputFormat> ParseFormat(std::string_view text) {
    if (text == "report") {
        return OutputFormat::Report;
    }
    if (text == "tsv") {
        return OutputFormat::Tsv;
    }
    if (text == "jsonl") {
        return OutputFormat::Jsonl;
    }
    if (text == "qc") {
        return OutputFormat::Qc;
    }
    return std::nullopt;
}

std::optional<std::size_t> ParseFftSize(std::string_view text) {
    std::size_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() ||
        std::find(graph::kOfferedFftSizes.begin(), graph::kOfferedFftSizes.end(), value) ==
            graph::kOfferedFftSizes.end()) {
        return std::nullopt;
    }
    return value;
}

// "WIDTHxHEIGHT", each from 64 to 16384 pixels: a picture needs room for its axes, and a longer side would
// only cost memory (the area is capped by kMostPicturePixels).
std::optional<std::pair<int, int>> ParseSize(std::string_view text) {
    const std::size_t x = text.find('x');
    if (x == std::string_view::npos) {
        return std::nullopt;
    }
    int width = 0;
    int height = 0;
    const auto readInt = [](std::string_view part, int& value) {
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        return error == std::errc{} && end == part.data() + part.size() && value >= 64 && value <= 16384;
    };
    if (!readInt(text.substr(0, x), width) || !readInt(text.substr(x + 1), height)) {
        return std::nullopt;
    }
    return std::pair{width, height};
}

// A number in decimal ('.' whatever the locale) within [low, high].
std::optional<double> ParseNumber(std::optional<std::string_view> text, double low, double high) {
    double value = 0.0;
    if (!text || text->empty()) {
        return std::nullopt;
    }
    const char* first = text->data() + (text->front() == '+' ? 1 : 0);
    if (first != text->data() && first < text->data() + text->size() && *first == '-') {
        return std::nullopt; // "+-5" is no number
    }
    const auto [end, error] = std::from_chars(first, text->data() + text->size(), value);
    if (error != std::errc{} || end != text->data() + text->size() || !(value >= low && value <= high)) {
        return std::nullopt;
    }
    return value;
}

} // namespace

CliOptions ParseOptions(const std::vector<std::string>& args) {
    CliOptions options;
    const auto fail = [&](std::string why) {
        options.What = CliOptions::Action::UsageError;
        options.Error = std::move(why);
        return options;
    };
    const auto setJobs = [&](std::optional<std::string_view> text) {
        const auto jobs = text ? ParseJobs(*text) : std::nullopt;
        if (jobs) {
            options.Jobs = *jobs;
        }
        return jobs.has_value();
    };
    const std::string jobsNeeded = "-j needs a number of files from 1 to " + std::to_string(kMostJobs);
    // The limits given on their own, laid over the profile's once every option is read.
    std::string profileName;
    std::optional<double> target, tolerance, ceiling, allowedRuns;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg.front() != '-') {
            options.Paths.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // The next argument, as the value of the option before it.
        const auto nextArg = [&]() -> std::optional<std::string_view> {
            if (i + 1 < args.size()) {
                return std::string_view(args[++i]);
            }
            return std::nullopt;
        };
        if (!arg.starts_with("--")) {
            // Short options, bundled: letters that take no value, and at most one that takes the rest of
            // the argument ("-rj2") or, when nothing is left, the next argument ("-rj 2") as its value.
            for (std::size_t k = 1; k < arg.size(); ++k) {
                if (arg[k] == 'r') {
                    options.Recursive = true;
                } else if (arg[k] == 'j') {
                    if (!setJobs(k + 1 < arg.size() ? std::optional(arg.substr(k + 1)) : nextArg())) {
                        return fail(jobsNeeded);
                    }
                    break;
                } else {
                    return fail("unknown option -" + std::string(1, arg[k]));
                }
            }
            continue;
        }
        // A long option's value: after '=', or the next argument.
        std::optional<std::string_view> value;
        std::string_view name = arg;
        if (const std::size_t eq = arg.find('='); eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        }
        const auto takeValue = [&]() { return value ? value : nextArg(); };
        if (name == "--help" || name == "--version") {
            // Answered at once, whatever follows.
            options.What = name == "--help" ? CliOptions::Action::Help : CliOptions::Action::Version;
            return options;
        } else if (name == "--recursive") {
            options.Recursive = true;
        } else if (name == "--no-progress") {
            options.Progress = false;
        } else if (name == "--jobs") {
            if (!setJobs(takeValue())) {
                return fail(jobsNeeded);
            }
        } else if (name == "--format") {
            const auto text = takeValue();
            const auto format = text ? ParseFormat(*text) : std::nullopt;
            if (!format) {
                return fail("--format needs report, tsv, jsonl or qc");
            }
            options.Format = *format;
            options.Quality = options.Quality || *format == OutputFormat::Qc;
        } else if (name == "--qc") {
            options.Quality = true;
        } else if (name == "--profile") {
            const auto text = takeValue();
            if (!text || !ProfileNamed(*text)) {
                return fail("--profile needs ebu-r128, atsc-a85, streaming or podcast");
            }
            profileName = *text;
        } else if (name == "--target" || name == "--tolerance" || name == "--max-true-peak" ||
                   name == "--max-clipped-runs" || name == "--silence") {
            // Each with its range and its words; the runs a whole number.
            struct Limit {
                std::string_view Name;
                std::optional<double>* Value;
                double Low;
                double High;
                const char* Needs;
            };
            std::optional<double> silence;
            const Limit limits[] = {
                {"--target", &target, -70.0, 0.0, "--target needs a loudness in LUFS from -70 to 0"},
                {"--tolerance", &tolerance, 0.0, 70.0, "--tolerance needs LU from 0 to 70"},
                {"--max-true-peak", &ceiling, -70.0, 20.0, "--max-true-peak needs dBTP from -70 to 20"},
                {"--max-clipped-runs", &allowedRuns, 0.0, 1e15,
                 "--max-clipped-runs needs a whole number from 0"},
                {"--silence", &silence, -200.0, 0.0, "--silence needs a level in dBFS from -200 to 0"},
            };
            const Limit& limit = *std::find_if(std::begin(limits), std::end(limits),
                                               [&](const Limit& l) { return l.Name == name; });
            *limit.Value = ParseNumber(takeValue(), limit.Low, limit.High);
            if (!*limit.Value ||
                (limit.Value == &allowedRuns && std::floor(**limit.Value) != **limit.Value)) {
                return fail(limit.Needs);
            }
            if (silence) {
                options.SilenceDbfs = *silence;
            }
            options.Quality = true;
        } else if (name == "--graphs") {
            const auto text = takeValue();
            if (!text || text->empty()) {
                return fail("--graphs needs a folder");
            }
            options.GraphFolder = *text;
        } else if (name == "--graph-size") {
            const auto text = takeValue();
            const auto size = text ? ParseSize(*text) : std::nullopt;
            if (!size) {
                return fail("--graph-size needs WIDTHxHEIGHT, each from 64 to 16384 pixels");
            }
            if (static_cast<long long>(size->first) * size->second > kMostPicturePixels) {
                return fail("--graph-size " + std::string(*text) + " is too large: at most " +
                            std::to_string(kMostPicturePixels) + " pixels a picture (8192x4096, say)");
            }
            std::tie(options.GraphWidth, options.GraphHeight) = *size;
        } else if (name == "--fft-size") {
            const auto text = takeValue();
            const auto size = text ? ParseFftSize(*text) : std::nullopt;
            if (!size) {
                return fail("--fft-size needs 256, 512, 1024, 2048, 4096, 8192, 16384 or 32768");
            }
            options.FftSize = *size;
        } else if (name == "--log-frequency") {
            options.LogFrequency = true;
        } else if (name == "--dbfs") {
            options.Dbfs = true;
        } else {
            return fail("unknown option " + std::string(arg));
        }
        const bool takesValue = name == "--jobs" || name == "--format" || name == "--graphs" ||
                                name == "--graph-size" || name == "--fft-size" || name == "--profile" ||
                                name == "--target" || name == "--tolerance" || name == "--max-true-peak" ||
                                name == "--max-clipped-runs" || name == "--silence";
        if (value && !takesValue) {
            return fail("option " + std::string(name) + " takes no value");
        }
    }
    if (options.Paths.empty()) {
        return fail("no file given");
    }
    if (!profileName.empty() || target || tolerance || ceiling || allowedRuns) {
        QualityProfile profile = *ProfileNamed(profileName.empty() ? "ebu-r128" : profileName);
        profile.TargetLufs = target.value_or(profile.TargetLufs);
        profile.ToleranceLu = tolerance.value_or(profile.ToleranceLu);
        profile.MaxTruePeakDbtp = ceiling.value_or(profile.MaxTruePeakDbtp);
        if (allowedRuns) {
            profile.NoClippedRuns = true;
            profile.AllowedClippedRuns = static_cast<std::int64_t>(*allowedRuns);
        }
        options.Profile = std::move(profile);
        options.Quality = true;
    }
    return options;
}

unsigned DrawingThreads(unsigned jobs, int width, int height) {
    const long long pixels = std::max(1LL, static_cast<long long>(width) * height);
    return static_cast<unsigned>(
        std::clamp(kMostPixelsDrawnAtOnce / pixels, 1LL, std::max(1LL, static_cast<long long>(jobs))));
}

unsigned CoreCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
        return static_cast<unsigned>(CPU_COUNT(&set));
    }
    return std::max(1U, std::thread::hardware_concurrency());
}

} // namespace pelarion::cli
