#include "report/figure_rows.h"

#include "report/report_format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

namespace pelarion {

namespace {

std::string ScientificDigits(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    return std::string(buffer, result.ptr);
}

// The length of the valid UTF-8 sequence at text[i], or 0.
std::size_t Utf8SequenceLength(const std::string& text, std::size_t i);

// A byte that is not part of valid UTF-8, as \udcXX (as Python's "surrogateescape" decodes it).
void AppendByteEscape(std::string& out, unsigned char c) {
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\udc%02x", c);
    out += escape;
}

std::string TsvField(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            if (const std::size_t length = Utf8SequenceLength(text, i); length > 0) {
                out.append(text, i, length);
                i += length - 1;
            } else {
                AppendByteEscape(out, byte);
            }
            continue;
        }
        switch (c) {
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The length of the valid UTF-8 sequence at text[i], or 0.
std::size_t Utf8SequenceLength(const std::string& text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    if (lead >= 0xC2 && lead < 0xE0) {
        length = 2;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        length = 3;
    } else if (lead >= 0xF0 && lead < 0xF5) {
        length = 4;
    }
    if (length == 0 || i + length > text.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return 0;
        }
    }
    const unsigned char second = byte(i + 1);
    // Overlong forms, surrogates and code points past U+10FFFF.
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) ||
        (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90)) {
        return 0;
    }
    return length;
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    char escape[8];
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
        } else if (c < 0x20 || c == 0x7F) {
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
            ++i;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else if (const std::size_t length = Utf8SequenceLength(text, i); length > 0) {
            out.append(text, i, length);
            i += length;
        } else {
            AppendByteEscape(out, c);
            ++i;
        }
    }
    out += '"';
    return out;
}

} // namespace

bool HasRowFigures(const FileFigures& figures) {
    switch (figures.State) {
    case FileState::Ok:
    case FileState::ReadError:
    case FileState::DataCut:
        return true;
    case FileState::NotWav:
        return figures.CountedFrames > 0;
    default:
        return false;
    }
}

std::string ShortestText(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string PercentText(double fraction) {
    const double percent = fraction * 100.0;
    if (std::isfinite(percent) || !std::isfinite(fraction)) {
        return ShortestText(percent);
    }
    // Only floating-point samples near the largest double get here: move the exponent, not the value.
    std::string text = ScientificDigits(fraction);
    const std::size_t e = text.find('e');
    int exponent = 0;
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
    text.resize(e);
    return text + "e+" + std::to_string(exponent + 2);
}

std::string FileStatusText(const FileFigures& figures) {
    switch (figures.State) {
    case FileState::Ok:
        return "ok";
    case FileState::ReadError:
        return "read error: " + figures.Reason;
    case FileState::CannotOpen:
        return "cannot open: " + figures.Reason;
    case FileState::Undecodable:
        return "cannot decode: " + figures.Reason;
    case FileState::Failed:
        return "failed: " + figures.Reason;
    case FileState::Empty:
        return "empty file";
    case FileState::NotWav:
        return "not a WAV file";
    case FileState::HeaderCut:
        return "header cut short";
    case FileState::NoData:
        return "no data chunk";
    case FileState::DataCut:
        return "data cut short: " + IntText(figures.CountedFrames) + " of " +
               IntText(figures.AnnouncedFrames) + " frames";
    }
    return {};
}

std::string ChannelStatusText(const FileFigures& figures, const ChannelFigures& channel) {
    std::string text = FileStatusText(figures);
    if (channel.NonFinite > 0) {
        text += "; " + IntText(channel.NonFinite) + " samples NaN or infinite, left out";
    }
    return text;
}

const std::string& TsvHeader() {
    static const std::string header = TsvHeader(RowOptions{});
    return header;
}

std::string TsvHeader(const RowOptions& options) {
    std::string text = "path\tchannel";
    for (const FormatField& field : kFormatFields) {
        text += std::string("\t") + field.Name;
    }
    for (const ChannelField& field : kChannelFields) {
        text += std::string("\t") + field.Name;
    }
    if (options.Quality) {
        for (const QualityFileField& field : kQualityFileFields) {
            text += std::string("\t") + field.Name;
        }
        for (const QualityChannelField& field : kQualityChannelFields) {
            text += std::string("\t") + field.Name;
        }
        if (options.Profile != nullptr) {
            text += "\tverdict\treasons";
        }
    }
    return text + "\tstatus\n";
}

namespace {

// The quality columns of one row (each ending in a tab): the file's, the channel's (none: empty), the
// verdict's.
std::string QualityColumns(const FileFigures& figures, const ChannelQuality* channel,
                           const RowOptions& options) {
    if (!options.Quality) {
        return {};
    }
    const FileQuality* quality = figures.Quality && HasRowFigures(figures) ? &*figures.Quality : nullptr;
    std::string text;
    for (const QualityFileField& field : kQualityFileFields) {
        text += (quality != nullptr ? QualityText(ValueOf(field, *quality)) : std::string()) + '\t';
    }
    for (const QualityChannelField& field : kQualityChannelFields) {
        text += (quality != nullptr && channel != nullptr ? QualityText(ValueOf(field, *channel))
                                                          : std::string()) +
                '\t';
    }
    if (options.Profile != nullptr) {
        const std::optional<QualityVerdict> verdict = VerdictOf(figures, options);
        text += verdict ? (verdict->Pass ? "pass\t" : "fail\t") + TsvField(ReasonsText(*verdict)) + '\t'
                        : std::string("\t\t");
    }
    return text;
}

const ChannelQuality* ChannelQualityOf(const FileFigures& figures, std::size_t c) {
    return figures.Quality && c < figures.Quality->Channels.size() ? &figures.Quality->Channels[c] : nullptr;
}

} // namespace

std::string TsvRows(const FileFigures& figures, const RowOptions& options) {
    const std::string path = TsvField(figures.Path);
    // The format columns, between the channel and the figures; empty where the header was not read.
    std::string format;
    for (const FormatField& field : kFormatFields) {
        format += '\t' + (figures.HeaderRead ? IntText(figures.*field.Member) : std::string());
    }
    format += '\t';
    if (!HasRowFigures(figures) || figures.Channels.empty()) {
        return path + '\t' + format + std::string(std::size(kChannelFields), '\t') +
               QualityColumns(figures, nullptr, options) + TsvField(FileStatusText(figures)) + '\n';
    }
    std::string rows;
    for (std::size_t c = 0; c < figures.Channels.size(); ++c) {
        const ChannelFigures& ch = figures.Channels[c];
        rows += path + '\t' + IntText(static_cast<std::int64_t>(c + 1)) + format;
        for (const ChannelField& field : kChannelFields) {
            rows += FieldText(field, ch) + '\t';
        }
        rows += QualityColumns(figures, ChannelQualityOf(figures, c), options);
        rows += TsvField(ChannelStatusText(figures, ch)) + '\n';
    }
    return rows;
}

std::string JsonLine(const FileFigures& figures, const RowOptions& options) {
    std::string line = "{\"path\":" + JsonString(figures.Path);
    for (const FormatField& field : kFormatFields) {
        line += ",\"" + std::string(field.Name) +
                "\":" + (figures.HeaderRead ? IntText(figures.*field.Member) : std::string("null"));
    }
    const FileQuality* quality = figures.Quality && HasRowFigures(figures) ? &*figures.Quality : nullptr;
    const auto jsonValue = [](const QualityValue& value) {
        const std::string text = QualityText(value);
        return text.empty() ? std::string("null") : text;
    };
    if (options.Quality) {
        for (const QualityFileField& field : kQualityFileFields) {
            line += ",\"" + std::string(field.Name) +
                    "\":" + (quality != nullptr ? jsonValue(ValueOf(field, *quality)) : std::string("null"));
        }
        if (options.Profile != nullptr) {
            const std::optional<QualityVerdict> verdict = VerdictOf(figures, options);
            if (verdict) {
                line += std::string(",\"verdict\":") + (verdict->Pass ? "\"pass\"" : "\"fail\"") +
                        ",\"reasons\":[";
                for (std::size_t i = 0; i < verdict->Findings.size(); ++i) {
                    if (i > 0) {
                        line += ',';
                    }
                    line += JsonString(verdict->Findings[i].Reason);
                }
                line += ']';
            } else {
                line += ",\"verdict\":null,\"reasons\":null";
            }
        }
    }
    line += ",\"status\":" + JsonString(FileStatusText(figures)) + ",\"channels\":[";
    if (HasRowFigures(figures)) {
        for (std::size_t c = 0; c < figures.Channels.size(); ++c) {
            const ChannelFigures& ch = figures.Channels[c];
            line += (c > 0 ? ",{\"channel\":" : "{\"channel\":") + IntText(static_cast<std::int64_t>(c + 1));
            for (const ChannelField& field : kChannelFields) {
                line += ",\"" + std::string(field.Name) + "\":" + FieldText(field, ch);
            }
            if (options.Quality) {
                const ChannelQuality* chq = quality != nullptr ? ChannelQualityOf(figures, c) : nullptr;
                for (const QualityChannelField& field : kQualityChannelFields) {
                    line += ",\"" + std::string(field.Name) +
                            "\":" + (chq != nullptr ? jsonValue(ValueOf(field, *chq)) : std::string("null"));
                }
            }
            line += ",\"status\":" + JsonString(ChannelStatusText(figures, ch)) + '}';
        }
    }
    line += "]}\n";
    return line;
}

std::string FieldText(const ChannelField& field, const ChannelFigures& channel) {
    const double value = channel.*field.Member;
    return field.Percent ? PercentText(value) : ShortestText(value);
}

} // namespace pelarion
