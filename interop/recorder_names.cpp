#include "interop/recorder_names.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "interop/units.h"
#include "platform/text.h"

namespace interop {
namespace {

// Empty tokens are kept, so positions count: "a__b" gives "a", "" and "b", and an empty text gives
// one empty token. The result therefore has at least one element.
std::vector<std::string_view> split(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> tokens;
    std::size_t start = 0;
    // Runs one step past the last character, so that the token after the last separator is pushed
    // too.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || separators.find(text[i]) != std::string_view::npos) {
            tokens.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return tokens;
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
    // Zero and negative values are refused along with those above the limit. The cast below keeps
    // the value only because the limits passed in fit 32 bits.
    if (!value || *value < 1 || static_cast<std::uint64_t>(*value) > largest) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(*value);
}

// A number and then one of `units` in any case ("7086KHz", "250K"), given as parseHertz takes
// it: `canonical` is the unit as parseHertz spells it ("" for hertz a second, as in "SPS").
std::optional<std::uint32_t> unitHertz(std::string_view token, std::string_view unit,
                                       std::string_view canonical, std::uint64_t largest) {
    std::string spelled = platform::asciiLower(token);
    // A bare unit without a number is refused here, which also keeps the subtraction of the
    // lengths below from wrapping.
    if (spelled.size() <= unit.size() || !spelled.ends_with(platform::asciiLower(unit))) {
        return std::nullopt;
    }
    if (token.ends_with("mHz")) {
        return std::nullopt;  // millihertz as SI writes it: no recorder's frequency
    }
    std::string number(token.substr(0, token.size() - unit.size()));
    // Signs, spaces and other letters end the match here. A text such as "1.2.3" passes this test
    // and is left for parseHertz to judge.
    if (number.find_first_not_of("0123456789.") != std::string::npos) {
        return std::nullopt;
    }
    // The number is joined to the spelling parseHertz knows: "7086KHz" becomes "7086" and then
    // "7086kHz". For "1024000SPS" the canonical unit is empty, so the bare "1024000" is parsed as
    // hertz.
    return hertz(number + std::string(canonical), canonical, largest);
}

std::optional<std::uint32_t> wholeHertz(std::string_view token, std::uint64_t largest) {
    // Ten digits are enough for any 32-bit value (4294967295 has ten), so a longer run of digits
    // is refused before it is parsed.
    if (!platform::allDigits(token) || token.size() > 10) {
        return std::nullopt;
    }
    return hertz(token, "", largest);
}

// Year, month, day, hour, minute and second, each already found.
platform::WallClock clockOf(const std::optional<unsigned>* f) {
    // Reads the first six elements without checking them, so callers first make sure that each
    // holds a value. An element after the sixth, such as the milliseconds in dated, is ignored.
    return {static_cast<int>(*f[0]), *f[1], *f[2], *f[3], *f[4], *f[5]};
}

// "YYYYMMDD" and "HHMMSS".
std::optional<wav::Milliseconds> compactTime(std::string_view date, std::string_view time) {
    // The exact lengths make the fixed positions below valid and refuse a longer run of digits
    // that merely begins like a date.
    if (date.size() != 8 || time.size() != 6) {
        return std::nullopt;
    }
    std::optional<unsigned> f[] = {platform::digitsAt(date, 0, 4), platform::digitsAt(date, 4, 2),
                                   platform::digitsAt(date, 6, 2), platform::digitsAt(time, 0, 2),
                                   platform::digitsAt(time, 2, 2), platform::digitsAt(time, 4, 2)};
    for (const auto& value : f) {
        if (!value) {
            return std::nullopt;
        }
    }
    return wav::instantOf(clockOf(f));
}

// baseband_100000000Hz_14-05-33_21-03-2024
std::optional<NameValues> baseband(const std::vector<std::string_view>& t) {
    if (t.size() != 4 || platform::asciiLower(t[0]) != "baseband" || t[2].size() != 8 ||
        t[3].size() != 10 || t[2][2] != '-' || t[2][5] != '-' || t[3][2] != '-' || t[3][5] != '-') {
        return std::nullopt;
    }
    std::optional<std::uint32_t> frequency =
        platform::allDigits(t[1].substr(0, t[1].size() - 2))
            ? unitHertz(t[1], "Hz", "Hz", wav::MAX_FREQUENCY_HZ)
            : std::nullopt;
    std::optional<unsigned> f[] = {platform::digitsAt(t[3], 6, 4), platform::digitsAt(t[3], 3, 2),
                                   platform::digitsAt(t[3], 0, 2), platform::digitsAt(t[2], 0, 2),
                                   platform::digitsAt(t[2], 3, 2), platform::digitsAt(t[2], 6, 2)};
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
    if (t.size() != 6 || platform::asciiLower(t[0]) != "gqrx" ||
        platform::asciiLower(t[5]) != "fc") {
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
    // Its own endings, and those that other programs read, from the table of sample types; or a
    // WAV, which says its own.
    const std::string ext = platform::asciiLower(extension);
    bool known = ext == "wav";
    std::optional<wav::SampleFormat> format;
    for (const wav::SampleType& type : wav::sampleTypes()) {
        if (std::find(type.recorderEndings.begin(), type.recorderEndings.end(), ext) !=
            type.recorderEndings.end()) {
            known = true;
            format = type.format;
        }
    }
    if (t.size() != 4 || !known || t[0].size() != 10 || t[0][4] != '-' || t[0][7] != '-' ||
        (t[1].size() != 8 && t[1].size() != 12) || t[1][2] != '-' || t[1][5] != '-' ||
        (t[1].size() == 12 && t[1][8] != '-')) {
        return std::nullopt;
    }
    std::optional<unsigned> f[] = {platform::digitsAt(t[0], 0, 4),
                                   platform::digitsAt(t[0], 5, 2),
                                   platform::digitsAt(t[0], 8, 2),
                                   platform::digitsAt(t[1], 0, 2),
                                   platform::digitsAt(t[1], 3, 2),
                                   platform::digitsAt(t[1], 6, 2),
                                   t[1].size() == 12 ? platform::digitsAt(t[1], 9, 3) : 0u};
    for (const auto& value : f) {
        if (!value) {
            return std::nullopt;
        }
    }
    std::optional<wav::Milliseconds> start = wav::instantOf(clockOf(f), *f[6]);
    std::optional<std::uint32_t> rate = platform::allDigits(t[2].substr(0, t[2].size() - 3))
                                            ? unitHertz(t[2], "SPS", "", wav::MAX_SAMPLE_RATE_HZ)
                                            : std::nullopt;
    std::optional<std::uint32_t> frequency =
        platform::allDigits(t[3].substr(0, t[3].size() - 2))
            ? unitHertz(t[3], "Hz", "Hz", wav::MAX_FREQUENCY_HZ)
            : std::nullopt;
    if (!start || !rate || !frequency) {
        return std::nullopt;
    }
    NameValues values;
    values.pattern = "2024-01-11_19-43-10_1024000SPS_1544500000Hz.s16";
    values.start = start;
    values.rate = rate;
    values.frequency = frequency;
    values.format = format;
    return values;
}

// "48000sps": the rate in whole hertz, as capwav-edit export names it.
std::optional<std::uint32_t> rateToken(std::string_view token) {
    std::string spelled = platform::asciiLower(token);
    // The ending is tested first, so the token has at least the three characters that are then
    // taken off.
    if (!spelled.ends_with("sps") || !platform::allDigits(token.substr(0, token.size() - 3))) {
        return std::nullopt;
    }
    return wholeHertz(token.substr(0, token.size() - 3), wav::MAX_SAMPLE_RATE_HZ);
}

// NAME_137912500Hz_48000sps: an export's name without a start.
std::optional<NameValues> hertzAndRate(const std::vector<std::string_view>& t) {
    // The last pair of tokens that fits: the frequency, then the rate.
    for (std::size_t i = t.size(); i-- > 1;) {
        // i runs from the last token down to 1, so t[i - 1] exists. In
        // "my_pass_137912500Hz_48000sps" the first try, i = 3, finds the rate in token 3 and the
        // frequency in token 2.
        std::optional<std::uint32_t> rate = rateToken(t[i]);
        // This local name hides the function hertz inside the loop; the parsing goes through
        // unitHertz.
        std::string_view hertz = t[i - 1];
        std::optional<std::uint32_t> frequency =
            hertz.size() > 2 && platform::allDigits(hertz.substr(0, hertz.size() - 2))
                ? unitHertz(hertz, "Hz", "Hz", wav::MAX_FREQUENCY_HZ)
                : std::nullopt;
        if (rate && frequency) {
            NameValues values;
            values.pattern = "NAME_137912500Hz_48000sps.cs16";
            values.frequency = frequency;
            values.rate = rate;
            return values;
        }
    }
    return std::nullopt;
}

// PREFIX_20170821_180000Z_7086kHz[_SUFFIX]
std::optional<NameValues> stamped(const std::vector<std::string_view>& t) {
    for (std::size_t i = 1; i + 2 < t.size(); ++i) {
        if (t[i].size() != 8 || t[i + 1].size() != 7 ||
            (t[i + 1].back() != 'Z' && t[i + 1].back() != 'z')) {
            continue;
        }
        std::optional<wav::Milliseconds> start = compactTime(t[i], t[i + 1].substr(0, 6));
        std::optional<std::uint32_t> frequency;
        for (std::string_view unit : {"MHz", "kHz", "Hz"}) {
            if (platform::asciiLower(t[i + 2]).ends_with(platform::asciiLower(unit))) {
                frequency = unitHertz(t[i + 2], unit, unit, wav::MAX_FREQUENCY_HZ);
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
        // capwav-edit export's raw names: the rate after the frequency.
        if (i + 3 < t.size()) {
            values.rate = rateToken(t[i + 3]);
        }
        return values;
    }
    return std::nullopt;
}

// A rate of at most 100 Msps, and a frequency no lower than half of it (a band cannot reach
// below 0 Hz): the reading of two tokens that a recording can have.
bool plausible(std::uint64_t frequency, std::uint64_t rate) {
    // The limits are tested before the doubling, which is done in 64 bits and so cannot overflow.
    // A rate of 2.4 MHz fits a frequency of 100 MHz, but not one of 1 MHz, as 2 is less than 2.4.
    return frequency >= 1 && frequency <= wav::MAX_FREQUENCY_HZ && rate >= 1 &&
           rate <= 100'000'000 && 2 * frequency >= rate;
}

// g001_433.92M_250k: the first M token is the frequency, the first k or M token after it the
// rate. Two M tokens could be either: the reading that a recording can have is taken, and where
// both or neither can, the name gives neither.
std::optional<NameValues> tokens(std::string_view stem, std::string_view extension) {
    struct Token {
        std::string text;
        bool mega;
        std::optional<std::uint32_t> hertz;
    };
    std::vector<Token> found;
    for (std::string_view token : split(stem, "_-")) {
        // The case of the letter counts here, so a token ending in a small "m" is passed over and
        // a token matches at most one of the three.
        for (auto [unit, mega] : {std::pair{"M", true}, {"k", false}, {"K", false}}) {
            if (token.ends_with(unit) && token.size() > 1) {
                std::optional<std::uint32_t> value =
                    unitHertz(token, unit, mega ? "M" : "k", wav::MAX_FREQUENCY_HZ);
                // Only the form decides whether a token is kept. "FM" is dropped as a word, while
                // a number out of range stays with an empty value, so that the name is refused
                // below instead of the next token taking its place.
                if (token.substr(0, token.size() - 1).find_first_not_of("0123456789.") ==
                    std::string_view::npos) {
                    found.push_back({std::string(token), mega, value});
                }
            }
        }
    }
    if (found.empty()) {
        return std::nullopt;
    }
    // The frequency's token: the first M; with none, the first token.
    std::size_t f = 0;
    while (f < found.size() && !found[f].mega) {
        ++f;
    }
    if (f == found.size()) {
        f = 0;
    }
    std::optional<std::size_t> r;
    // Only the token right after the frequency can be the rate. In "250k_433.92M" the frequency is
    // the second token, nothing follows it, and no rate is given.
    if (f + 1 < found.size()) {
        r = f + 1;
    }
    if (!found[f].hertz || (r && !found[*r].hertz)) {
        return std::nullopt;
    }
    NameValues values;
    values.pattern = "g001_433.92M_250k.cu8";
    values.frequency = found[f].hertz;
    if (r) {
        std::uint64_t first = *found[f].hertz;
        std::uint64_t second = *found[*r].hertz;
        if (found[*r].mega) {
            // For "2.4M_100M", as written 4.8 is less than 100 and fails, while turned round it
            // holds, so the two are swapped. For "100M_60M" both hold (200 against 60, 120 against
            // 100), so the name is ambiguous.
            bool asWritten = plausible(first, second);
            bool turned = plausible(second, first);
            if (asWritten == turned) {
                values.frequency.reset();
                values.ambiguous = found[f].text + " and " + found[*r].text;
                return values;
            }
            if (turned) {
                std::swap(first, second);
            }
        }
        // Both tokens were parsed against the frequency limit, so the rate's own limit has to be
        // applied here, after any swap.
        if (second > wav::MAX_SAMPLE_RATE_HZ) {
            return std::nullopt;
        }
        values.frequency = static_cast<std::uint32_t>(first);
        values.rate = static_cast<std::uint32_t>(second);
    }
    // formatForExtension takes a name, so one is put together again from the stem and the
    // extension.
    std::string name = std::string(stem) + "." + std::string(extension);
    if (wav::formatForExtension(name) != wav::SampleFormat::signed16) {
        values.format = wav::formatForExtension(name);
    }
    return values;
}

// The name less what a copy of the file adds to it: " (1)", " - Copy", "_copy" (any case).
std::string_view withoutCopySuffix(std::string_view stem) {
    // Repeats until nothing more comes off, since copies of copies stack their suffixes: "x - Copy
    // (2)" first loses " (2)" and then " - Copy".
    for (bool changed = true; changed;) {
        changed = false;
        std::string spelled = platform::asciiLower(stem);
        // " - copy" stands before its shorter endings: with " copy" first, "x - Copy" would become
        // "x -".
        for (std::string_view suffix : {" - copy", "_copy", "-copy", " copy"}) {
            if (spelled.ends_with(suffix)) {
                stem.remove_suffix(suffix.size());
                changed = true;
                break;
            }
        }
        if (!changed && stem.ends_with(')')) {
            std::size_t open = stem.rfind(" (");
            // At least one character must stand between the brackets, so " ()" stays. In "x (1)"
            // open is 1 and the size 5, which leaves 5 - 1 - 3 = 1 digit to test.
            if (open != std::string_view::npos && open + 3 < stem.size() &&
                platform::allDigits(stem.substr(open + 2, stem.size() - open - 3))) {
                stem = stem.substr(0, open);
                changed = true;
            }
        }
    }
    return stem;
}

std::optional<NameValues> fitted(std::string_view stem, std::string_view extension) {
    std::vector<std::string_view> parts = split(stem, "_");
    // The order decides where several fit. A name with a UTC stamp, a frequency and a rate also
    // fits hertzAndRate, which would lose the start, so stamped goes before it. All six are
    // evaluated before the loop looks at the first.
    for (std::optional<NameValues> values :
         {baseband(parts), gqrx(parts), dated(parts, extension), stamped(parts),
          hertzAndRate(parts), tokens(stem, extension)}) {
        if (values) {
            return values;
        }
    }
    return std::nullopt;
}

}  // namespace

NameValues valuesFromName(std::string_view fileName) {
    std::size_t dot = fileName.rfind('.');
    std::string_view stem = dot == std::string_view::npos ? fileName : fileName.substr(0, dot);
    std::string extension =
        platform::asciiLower(dot == std::string_view::npos ? "" : fileName.substr(dot + 1));
    stem = withoutCopySuffix(stem);
    // A word the user added at the end ("_good", "_noaa19") is passed over, one at a time.
    for (;;) {
        if (std::optional<NameValues> values = fitted(stem, extension)) {
            return *values;
        }
        std::size_t last = stem.rfind('_');
        if (last == std::string_view::npos || last == 0) {
            return {};
        }
        // Letters, with digits or not: a field of the pattern is digits alone.
        std::string_view word = stem.substr(last + 1);
        const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
        if (std::none_of(word.begin(), word.end(), letter) ||
            !std::all_of(word.begin(), word.end(),
                         [&](char c) { return letter(c) || platform::isAsciiDigit(c); })) {
            return {};
        }
        stem = stem.substr(0, last);
    }
}

}  // namespace interop
