#include "interop/recorder_names.h"

#include <vector>

#include "interop/units.h"

namespace interop {
namespace {

std::vector<std::string_view> split(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> tokens;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || separators.find(text[i]) != std::string_view::npos) {
            tokens.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return tokens;
}

bool allDigits(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// `count` digits at `at` of `text`, which must hold them.
std::optional<unsigned> digits(std::string_view text, std::size_t at, std::size_t count) {
    if (at + count > text.size() || !allDigits(text.substr(at, count))) {
        return std::nullopt;
    }
    unsigned value = 0;
    for (char c : text.substr(at, count)) {
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value;
}

// "TEXT" followed by `suffix`, where TEXT is a number of hertz in the range given.
std::optional<std::uint32_t> hertz(std::string_view token, std::string_view suffix,
                                   std::uint64_t largest) {
    if (!token.ends_with(suffix)) {
        return std::nullopt;
    }
    std::string_view number = token.substr(0, token.size() - suffix.size());
    if (number.empty() || !(number.back() >= '0' && number.back() <= '9')) {
        return std::nullopt;  // the unit is the suffix's alone
    }
    // "SPS" is samples a second, which parseHertz does not take for a unit.
    std::optional<std::int64_t> value = parseHertz(suffix == "SPS" ? number : token);
    if (!value || *value < 1 || static_cast<std::uint64_t>(*value) > largest) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(*value);
}

std::optional<std::uint32_t> wholeHertz(std::string_view token, std::uint64_t largest) {
    if (!allDigits(token) || token.size() > 10) {
        return std::nullopt;
    }
    return hertz(token, "", largest);
}

// Year, month, day, hour, minute and second, each already found.
platform::WallClock clockOf(const std::optional<unsigned>* f) {
    return {static_cast<int>(*f[0]), *f[1], *f[2], *f[3], *f[4], *f[5]};
}

// "YYYYMMDD" and "HHMMSS".
std::optional<wav::Milliseconds> compactTime(std::string_view date, std::string_view time) {
    if (date.size() != 8 || time.size() != 6) {
        return std::nullopt;
    }
    std::optional<unsigned> f[] = {digits(date, 0, 4), digits(date, 4, 2), digits(date, 6, 2),
                                   digits(time, 0, 2), digits(time, 2, 2), digits(time, 4, 2)};
    for (const auto& value : f) {
        if (!value) {
            return std::nullopt;
        }
    }
    return wav::instantOf(clockOf(f));
}

std::string lower(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return result;
}

// baseband_100000000Hz_14-05-33_21-03-2024
std::optional<NameValues> baseband(const std::vector<std::string_view>& t) {
    if (t.size() != 4 || t[0] != "baseband" || t[2].size() != 8 || t[3].size() != 10 ||
        t[2][2] != '-' || t[2][5] != '-' || t[3][2] != '-' || t[3][5] != '-') {
        return std::nullopt;
    }
    std::optional<std::uint32_t> frequency = allDigits(t[1].substr(0, t[1].size() - 2))
                                                 ? hertz(t[1], "Hz", wav::MAX_FREQUENCY_HZ)
                                                 : std::nullopt;
    std::optional<unsigned> f[] = {digits(t[3], 6, 4), digits(t[3], 3, 2), digits(t[3], 0, 2),
                                   digits(t[2], 0, 2), digits(t[2], 3, 2), digits(t[2], 6, 2)};
    for (const auto& value : f) {
        if (!value) {
            return std::nullopt;
        }
    }
    // Checked as a calendar time; the zone is for the caller to find.
    if (!frequency || !wav::instantOf(clockOf(f))) {
        return std::nullopt;
    }
    NameValues values;
    values.pattern = "baseband_100000000Hz_14-05-33_21-03-2024.wav";
    values.frequency = frequency;
    values.localStart = LocalStart{clockOf(f), 0};
    return values;
}

// gqrx_20240321_140533_100000000_2400000_fc
std::optional<NameValues> gqrx(const std::vector<std::string_view>& t) {
    if (t.size() != 6 || t[0] != "gqrx" || t[5] != "fc") {
        return std::nullopt;
    }
    std::optional<wav::Milliseconds> start = compactTime(t[1], t[2]);
    std::optional<std::uint32_t> frequency = wholeHertz(t[3], wav::MAX_FREQUENCY_HZ);
    std::optional<std::uint32_t> rate = wholeHertz(t[4], wav::MAX_SAMPLE_RATE_HZ);
    if (!start || !frequency || !rate) {
        return std::nullopt;
    }
    NameValues values;
    values.pattern = "gqrx_20240321_140533_100000000_2400000_fc.raw";
    values.start = start;
    values.frequency = frequency;
    values.rate = rate;
    values.format = wav::SampleFormat::float32;
    return values;
}

// 2024-01-11_19-43-10[-123]_1024000SPS_1544500000Hz.s16
std::optional<NameValues> dated(const std::vector<std::string_view>& t,
                                std::string_view extension) {
    std::string ext = lower(extension);
    if (t.size() != 4 || (ext != "s8" && ext != "s16" && ext != "f32" && ext != "wav") ||
        t[0].size() != 10 || t[0][4] != '-' || t[0][7] != '-' ||
        (t[1].size() != 8 && t[1].size() != 12) || t[1][2] != '-' || t[1][5] != '-' ||
        (t[1].size() == 12 && t[1][8] != '-')) {
        return std::nullopt;
    }
    std::optional<unsigned> f[] = {digits(t[0], 0, 4),
                                   digits(t[0], 5, 2),
                                   digits(t[0], 8, 2),
                                   digits(t[1], 0, 2),
                                   digits(t[1], 3, 2),
                                   digits(t[1], 6, 2),
                                   t[1].size() == 12 ? digits(t[1], 9, 3) : 0u};
    for (const auto& value : f) {
        if (!value) {
            return std::nullopt;
        }
    }
    std::optional<wav::Milliseconds> start = wav::instantOf(clockOf(f), *f[6]);
    std::optional<std::uint32_t> rate = allDigits(t[2].substr(0, t[2].size() - 3))
                                            ? hertz(t[2], "SPS", wav::MAX_SAMPLE_RATE_HZ)
                                            : std::nullopt;
    std::optional<std::uint32_t> frequency = allDigits(t[3].substr(0, t[3].size() - 2))
                                                 ? hertz(t[3], "Hz", wav::MAX_FREQUENCY_HZ)
                                                 : std::nullopt;
    if (!start || !rate || !frequency) {
        return std::nullopt;
    }
    NameValues values;
    values.pattern = "2024-01-11_19-43-10_1024000SPS_1544500000Hz.s16";
    values.start = start;
    values.rate = rate;
    values.frequency = frequency;
    if (ext == "s8") {
        values.format = wav::SampleFormat::signed8;
    } else if (ext == "s16") {
        values.format = wav::SampleFormat::signed16;
    } else if (ext == "f32") {
        values.format = wav::SampleFormat::float32;
    }
    return values;
}

// PREFIX_20170821_180000Z_7086kHz[_SUFFIX]
std::optional<NameValues> stamped(const std::vector<std::string_view>& t) {
    for (std::size_t i = 1; i + 2 < t.size(); ++i) {
        if (t[i].size() != 8 || t[i + 1].size() != 7 || t[i + 1].back() != 'Z') {
            continue;
        }
        std::optional<wav::Milliseconds> start = compactTime(t[i], t[i + 1].substr(0, 6));
        std::optional<std::uint32_t> frequency;
        for (std::string_view unit : {"MHz", "kHz", "Hz"}) {
            if (t[i + 2].ends_with(unit)) {
                frequency = hertz(t[i + 2], unit, wav::MAX_FREQUENCY_HZ);
                break;
            }
        }
        if (!start || !frequency) {
            return std::nullopt;
        }
        NameValues values;
        values.pattern = "PREFIX_20170821_180000Z_7086kHz.wav";
        values.start = start;
        values.frequency = frequency;
        return values;
    }
    return std::nullopt;
}

// g001_433.92M_250k
std::optional<NameValues> tokens(std::string_view stem, std::string_view extension) {
    std::vector<std::optional<std::uint32_t>> found;
    for (std::string_view token : split(stem, "_-")) {
        for (std::string_view unit : {"M", "k"}) {
            if (token.ends_with(unit) && token.size() > 1) {
                std::string_view number = token.substr(0, token.size() - 1);
                bool numeric = !number.empty() &&
                               number.find_first_not_of("0123456789.") == std::string_view::npos;
                if (numeric) {
                    found.push_back(
                        hertz(token, unit,
                              found.empty() ? wav::MAX_FREQUENCY_HZ : wav::MAX_SAMPLE_RATE_HZ));
                }
            }
        }
    }
    if (found.empty() || !found[0] || (found.size() > 1 && !found[1])) {
        return std::nullopt;
    }
    NameValues values;
    values.pattern = "g001_433.92M_250k.cu8";
    values.frequency = found[0];
    if (found.size() > 1) {
        values.rate = found[1];
    }
    std::string name = std::string(stem) + "." + std::string(extension);
    if (wav::formatForExtension(name) != wav::SampleFormat::signed16) {
        values.format = wav::formatForExtension(name);
    }
    return values;
}

}  // namespace

NameValues valuesFromName(std::string_view fileName) {
    std::size_t dot = fileName.rfind('.');
    std::string_view stem = dot == std::string_view::npos ? fileName : fileName.substr(0, dot);
    std::string_view extension = dot == std::string_view::npos ? "" : fileName.substr(dot + 1);
    std::vector<std::string_view> parts = split(stem, "_");
    for (std::optional<NameValues> values : {baseband(parts), gqrx(parts), dated(parts, extension),
                                             stamped(parts), tokens(stem, extension)}) {
        if (values) {
            return *values;
        }
    }
    return {};
}

}  // namespace interop
