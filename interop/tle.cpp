/*
 * Reads orbital elements from two-line element sets (TLEs), and Doppler tables of times and
 * frequencies, both from text cut into lines by one shared helper. For a TLE, readTle picks the
 * first pair of lines that fits the wanted name, and elementsOf checks both lines before it cuts
 * numbers from their fixed columns and converts them. The checks must come first, since the column
 * helpers index into a line without testing its length. Faults come back as text that says which
 * line is wrong.
 */
#include "interop/tle.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <numbers>

#include "platform/text.h"

namespace interop {
namespace {

std::vector<std::string> linesOf(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        std::string line(
            text.substr(at, end == std::string_view::npos ? text.size() - at : end - at));
        // Only the end is trimmed, as a TLE's columns count from the start of the line. Blank
        // lines are kept as empty strings, so that index + 1 is the line number given in messages.
        while (!line.empty() &&
               (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
            line.pop_back();
        }
        lines.push_back(line);
        if (end == std::string_view::npos) {
            break;
        }
        at = end + 1;
    }
    return lines;
}

// A number in columns [first, last] (1-based, as TLEs are described), or nothing.
std::optional<double> field(const std::string& line, std::size_t first, std::size_t last) {
    std::string text = line.substr(first - 1, last - first + 1);
    std::size_t begin = text.find_first_not_of(' ');
    if (begin == std::string::npos) {
        return std::nullopt;
    }
    text = text.substr(begin, text.find_last_not_of(' ') - begin + 1);
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the field apart from blanks around it; "12 4" stops at the inner blank
    // and gives nothing.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// "±ddddd±e": ±0.ddddd × 10^(±e), as bstar is written; blanks for 0.
std::optional<double> exponentField(const std::string& line, std::size_t first) {
    // Eight characters: the sign at 0, five digits from 1, the exponent's sign at 6 and its digit
    // at 7. " 12345-4" gives 0.12345 * 10^-4 = 0.000012345.
    std::string text = line.substr(first - 1, 8);
    if (text.find_first_not_of(' ') == std::string::npos) {
        return 0.0;
    }
    const char sign = text[0] == '-' ? '-' : '+';
    std::string mantissa = text.substr(1, 5);
    std::string exponent = text.substr(6, 2);
    for (char& c : mantissa) {
        c = c == ' ' ? '0' : c;
    }
    if (!platform::allDigits(mantissa) ||
        (exponent[0] != '-' && exponent[0] != '+' && exponent[0] != ' ') ||
        !platform::isAsciiDigit(exponent[1])) {
        return std::nullopt;
    }
    const double value = std::stod("0." + mantissa) *
                         std::pow(10.0, (exponent[0] == '-' ? -1 : 1) * (exponent[1] - '0'));
    return sign == '-' ? -value : value;
}

// Digits count as their value, a minus as 1 and other characters as 0; a sum of 47 gives 7. The
// line must have at least 68 characters, which lineProblem makes sure of.
int checksumOf(const std::string& line) {
    int sum = 0;
    for (std::size_t i = 0; i < 68; ++i) {
        if (platform::isAsciiDigit(line[i])) {
            sum += line[i] - '0';
        } else if (line[i] == '-') {
            sum += 1;
        }
    }
    return sum % 10;
}

// What is wrong with a TLE's line `which` (1 or 2), or nothing.
std::optional<std::string> lineProblem(const std::string& line, char which) {
    // The length is tested first, so that the indexing here and in the column helpers stays inside
    // the line.
    if (line.size() < 69 || line[0] != which || line[1] != ' ') {
        return std::string("its columns are not a TLE line's");
    }
    if (!platform::isAsciiDigit(line[68])) {
        return std::string("its column 69 is not a checksum");
    }
    const int sum = checksumOf(line);
    if (sum != line[68] - '0') {
        return "its digits give a checksum of " + std::to_string(sum) + ", not the " +
               std::to_string(line[68] - '0') + " written";
    }
    return std::nullopt;
}

constexpr double DEGREES = std::numbers::pi / 180;

platform::Expected<Tle, std::string> elementsOf(const std::optional<std::string>& name,
                                                const std::string& one, const std::string& two,
                                                const std::string& called) {
    for (auto [line, which] : {std::pair{&one, '1'}, {&two, '2'}}) {
        if (std::optional<std::string> problem = lineProblem(*line, which)) {
            return platform::unexpected("line " + std::string(1, which) + " of " + called + ": " +
                                        *problem);
        }
    }
    Tle tle;
    tle.name = name;
    tle.number = one.substr(2, 5);
    std::optional<double> year = field(one, 19, 20);
    std::optional<double> day = field(one, 21, 32);
    std::optional<double> bstar = exponentField(one, 54);
    std::optional<double> inclination = field(two, 9, 16);
    std::optional<double> node = field(two, 18, 25);
    std::optional<double> eccentricity = field(two, 27, 33);
    std::optional<double> perigee = field(two, 35, 42);
    std::optional<double> anomaly = field(two, 44, 51);
    std::optional<double> motion = field(two, 53, 63);
    if (!year || !day || !bstar) {
        return platform::unexpected("line 1 of " + called + ": its columns are not a TLE line's");
    }
    // The eccentricity is written without its decimal point. A field starting with one would still
    // parse as a number, then be divided by 1e7 below, so it is refused.
    if (!inclination || !node || !eccentricity || !perigee || !anomaly || !motion ||
        two.substr(26, 1) == ".") {
        return platform::unexpected("line 2 of " + called + ": its columns are not a TLE line's");
    }
    // Two-digit years turn over at 57: 57 is 1957 and 56 is 2056.
    const int fullYear =
        *year < 57 ? 2000 + static_cast<int>(*year) : 1900 + static_cast<int>(*year);
    const auto january = std::chrono::sys_days{std::chrono::year{fullYear} / 1 / 1};
    // 2440587.5 is the Julian date of 1970-01-01 at 0h, and the day of the year starts from 1,
    // hence the - 1. Day 1.5 of 2024 gives 2440587.5 + 19723 + 1.5 - 1 = 2460311.0.
    tle.elements.epochJulian =
        2440587.5 + static_cast<double>(january.time_since_epoch().count()) + *day - 1;
    tle.elements.meanMotion = *motion;
    // Seven digits behind an implied "0.": 0006703 becomes 0.0006703.
    tle.elements.eccentricity = *eccentricity / 1e7;
    tle.elements.inclination = *inclination * DEGREES;
    tle.elements.node = *node * DEGREES;
    tle.elements.perigee = *perigee * DEGREES;
    tle.elements.meanAnomaly = *anomaly * DEGREES;
    tle.elements.bstar = *bstar;
    return tle;
}

}  // namespace

// Looks only at how neighbouring lines begin. A TLE with a wrong checksum still counts as one, and
// readTle can then say what is wrong with it.
bool looksLikeTle(std::string_view text) {
    std::vector<std::string> lines = linesOf(text);
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].starts_with("1 ") && lines[i + 1].starts_with("2 ")) {
            return true;
        }
    }
    return false;
}

platform::Expected<Tle, std::string> readTle(std::string_view text,
                                             const std::optional<std::string>& satellite) {
    std::vector<std::string> lines = linesOf(text);
    // Written as i + 1 < size because size - 1 would wrap around for an empty text.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (!lines[i].starts_with("1 ") || !lines[i + 1].starts_with("2 ")) {
            continue;
        }
        std::optional<std::string> name;
        if (i > 0 && !lines[i - 1].empty() && !lines[i - 1].starts_with("2 ")) {
            name = lines[i - 1];
            // Some lists write the name as "0 NAME".
            if (name->starts_with("0 ")) {
                name = name->substr(2);
            }
        }
        // The names must match exactly, once the "0 " is gone. A set without a name never matches
        // a wanted one.
        if (satellite && name != satellite) {
            continue;
        }
        // The first set that fits decides the result: if it is faulty its error is returned, and
        // later sets are not tried.
        return elementsOf(name, lines[i], lines[i + 1],
                          name ? *name : "the TLE at line " + std::to_string(i + 1));
    }
    if (satellite) {
        return platform::unexpected("no satellite named " + *satellite + " in it");
    }
    return platform::unexpected(std::string("no TLE in it"));
}

platform::Expected<DopplerTable, std::string> readDopplerTable(std::string_view text) {
    DopplerTable table;
    std::vector<std::string> lines = linesOf(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i].substr(0, lines[i].find('#'));
        std::size_t begin = line.find_first_not_of(" \t");
        if (begin == std::string::npos) {
            continue;
        }
        double seconds = 0;
        double hertz = 0;
        const char* at = line.data() + begin;
        const char* end = line.data() + line.size();
        // from_chars does not skip blanks, so the start was found above and the gap between the
        // numbers is stepped over by hand.
        auto first = std::from_chars(at, end, seconds);
        const char* next = first.ptr;
        while (next < end && (*next == ' ' || *next == '\t')) {
            ++next;
        }
        auto second = std::from_chars(next, end, hertz);
        const char* rest = second.ptr;
        while (rest < end && (*rest == ' ' || *rest == '\t')) {
            ++rest;
        }
        // `next == first.ptr` means that no blank parts the numbers: "12-5" would otherwise read
        // as 12 and -5. `rest != end` refuses anything after the second number.
        if (first.ec != std::errc() || next == first.ptr || second.ec != std::errc() ||
            rest != end) {
            return platform::unexpected("line " + std::to_string(i + 1) +
                                        " is not UNIX_SECONDS HZ: " + lines[i]);
        }
        // Times must strictly rise, so an equal one is refused too. The table is therefore sorted
        // and without duplicates.
        if (!table.seconds.empty() && seconds <= table.seconds.back()) {
            return platform::unexpected("line " + std::to_string(i + 1) +
                                        ": its time does not come after the one before");
        }
        // The two lists grow together, so one index gives a time and its frequency.
        table.seconds.push_back(seconds);
        table.hertz.push_back(hertz);
    }
    // A text that is empty or holds only comments ends here as well.
    if (table.seconds.size() < 2) {
        return platform::unexpected(std::string("it has fewer than two times"));
    }
    return table;
}

}  // namespace interop
