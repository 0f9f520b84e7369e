/*
 * Turns the text of a TLE file or of a Doppler table into numbers, or into words that say which
 * line is wrong. Both readers first split the text with linesOf, which keeps blank lines so that
 * an index plus one is the line number a message gives. For TLEs, readTle finds pairs of lines,
 * decides which satellite is meant and passes that satellite's pairs to elementsOf, which checks
 * the columns and the checksum before it reads any field. That order matters, because the column
 * helpers index into a line without checking its length. Nothing is kept between calls.
 */
#include "interop/tle.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <numbers>
#include <span>

#include "platform/text.h"

namespace interop {
namespace {

// Cuts at each '\n' and drops blanks, tabs and '\r' from the line ends, so files with Windows line
// ends read the same. "a\r\n\nb\n" gives "a", "" and "b": the empty line stays, and the final
// newline adds none.
std::vector<std::string> linesOf(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        std::string line(
            text.substr(at, end == std::string_view::npos ? text.size() - at : end - at));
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
    // Column 1 is index 0, so columns 9 to 16 are substr(8, 8). The line must reach at least to
    // the column before `first`, which lineProblem has ensured by then.
    std::string text = line.substr(first - 1, last - first + 1);
    std::size_t begin = text.find_first_not_of(' ');
    if (begin == std::string::npos) {
        return std::nullopt;
    }
    text = text.substr(begin, text.find_last_not_of(' ') - begin + 1);
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the field between its outer blanks: "12 4" stops at the inner blank and
    // is refused rather than read as 12.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// "±ddddd±e": ±0.ddddd × 10^(±e), as bstar is written; blanks for 0.
std::optional<double> exponentField(const std::string& line, std::size_t first) {
    // Eight columns: a sign, five mantissa digits, the exponent's sign and its one digit. "
    // 12345-4" is 0.12345 × 10^-4, or 0.000012345.
    std::string text = line.substr(first - 1, 8);
    if (text.find_first_not_of(' ') == std::string::npos) {
        return 0.0;
    }
    const char sign = text[0] == '-' ? '-' : '+';
    std::string mantissa = text.substr(1, 5);
    std::string exponent = text.substr(6, 2);
    // Blanks inside the mantissa count as zeros, so a padded value passes the digit test below.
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

// The TLE checksum over columns 1 to 68: a digit counts as itself, a minus as 1, anything else as
// 0, and the last digit of the sum is kept. "1 25544U" alone adds 1+2+5+5+4+4 = 21. The line must
// have at least 68 characters.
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

// Where the format puts the blanks between a line's fields and its decimal points (1-based).
constexpr std::size_t LINE_1_BLANKS[] = {2, 9, 18, 33, 44, 53, 62, 64};
constexpr std::size_t LINE_1_POINTS[] = {24, 35};
constexpr std::size_t LINE_2_BLANKS[] = {2, 8, 17, 26, 34, 43, 52};
// One point for each field written with one; the eccentricity in columns 27-33 has none, since its
// point is implied.
constexpr std::size_t LINE_2_POINTS[] = {12, 21, 38, 47, 55};

// Whether every field stands in its columns: a field a column off could still sum right.
bool fieldsInPlace(const std::string& line, char which) {
    using Columns = std::span<const std::size_t>;
    Columns blanks = which == '1' ? Columns{LINE_1_BLANKS} : Columns{LINE_2_BLANKS};
    Columns points = which == '1' ? Columns{LINE_1_POINTS} : Columns{LINE_2_POINTS};
    return std::all_of(blanks.begin(), blanks.end(),
                       [&](std::size_t column) { return line[column - 1] == ' '; }) &&
           std::all_of(points.begin(), points.end(),
                       [&](std::size_t column) { return line[column - 1] == '.'; });
}

// What is wrong with a TLE's line `which` (1 or 2), or nothing.
std::optional<std::string> lineProblem(const std::string& line, char which) {
    // The length is tested first and the || stops there, so the column checks and the checksum
    // below never index past the end.
    if (line.size() != 69 || line[0] != which || !fieldsInPlace(line, which)) {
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
    // Kept as written, with any padding; catalogueNumber gives the trimmed form used for
    // comparing.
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
    // The eccentricity is seven digits after an implied point. With a point in column 27 it would
    // still parse, but the division by 1e7 below would then make it far too small, so it is
    // refused.
    if (!inclination || !node || !eccentricity || !perigee || !anomaly || !motion ||
        two.substr(26, 1) == ".") {
        return platform::unexpected("line 2 of " + called + ": its columns are not a TLE line's");
    }
    // The two-digit year turns at 57: 57 to 99 are 1957 to 1999, and 00 to 56 are 2000 to 2056.
    const int fullYear =
        *year < 57 ? 2000 + static_cast<int>(*year) : 1900 + static_cast<int>(*year);
    const auto january = std::chrono::sys_days{std::chrono::year{fullYear} / 1 / 1};
    // 2440587.5 is the Julian date of 1970-01-01 00:00, and the count adds the days up to 1
    // January of the year. The day of the year starts at 1, hence the -1: year 24, day 1.5 is
    // 2440587.5 + 19723 + 0.5 = 2460311.0, noon on 1 January 2024.
    tle.elements.epochJulian =
        2440587.5 + static_cast<double>(january.time_since_epoch().count()) + *day - 1;
    tle.elements.meanMotion = *motion;
    // "0006703" was read as 6703 and becomes 0.0006703.
    tle.elements.eccentricity = *eccentricity / 1e7;
    tle.elements.inclination = *inclination * DEGREES;
    tle.elements.node = *node * DEGREES;
    tle.elements.perigee = *perigee * DEGREES;
    tle.elements.meanAnomaly = *anomaly * DEGREES;
    tle.elements.bstar = *bstar;
    return tle;
}

// A name line as a 3-line list writes it, without its "0 ".
std::string withoutListMark(const std::string& line) {
    return line.starts_with("0 ") ? line.substr(2) : line;
}

// The catalogue number, without its padding: "25544", "5".
std::string catalogueNumber(const std::string& one) {
    std::string number = one.substr(2, 5);
    // Leading blanks and zeros go, but the last character always stays: "00005" gives "5" and
    // "00000" gives "0". This runs before the line is checked, so the number may be short, but not
    // empty: linesOf strips trailing blanks, so a line that starts with "1 " has something after
    // it.
    number.erase(0, std::min(number.find_first_not_of(" 0"), number.size() - 1));
    return number;
}

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether `asked` names the satellite: its name in any case, with or without "0 ", or its number.
bool names(const std::string& asked, const std::optional<std::string>& name,
           const std::string& number) {
    const std::string bare = withoutListMark(asked);
    // A number is compared without its leading zeros, as catalogueNumber returns it, so "00005"
    // finds satellite 5. If it does not match, the digits are still tried as a name below.
    if (!bare.empty() && platform::allDigits(bare) &&
        bare.substr(std::min(bare.find_first_not_of('0'), bare.size() - 1)) == number) {
        return true;
    }
    // The whole name must match, not a part of it: the four-iterator std::equal is false when the
    // lengths differ. A satellite without a name line can be found by its number alone.
    return name && std::equal(bare.begin(), bare.end(), name->begin(), name->end(),
                              [](char a, char b) { return lowerAscii(a) == lowerAscii(b); });
}

}  // namespace

bool looksLikeTle(std::string_view text) {
    std::vector<std::string> lines = linesOf(text);
    // Written as i + 1 < size so that an empty text does not wrap the unsigned size around. The
    // start of the two lines is all that is tested, so a TLE with a bad checksum still counts as
    // one, and readTle can say what is wrong with it.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].starts_with("1 ") && lines[i + 1].starts_with("2 ")) {
            return true;
        }
    }
    return false;
}

platform::Expected<Tle, std::string> readTle(std::string_view text,
                                             const std::optional<std::string>& satellite,
                                             double julian) {
    std::vector<std::string> lines = linesOf(text);
    std::vector<std::string> held;  // each satellite once: its name, or its number
    std::vector<std::string> numbers;
    std::optional<Tle> nearest;
    std::optional<std::string> wanted;  // the catalogue number of the satellite taken
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (!lines[i].starts_with("1 ") || !lines[i + 1].starts_with("2 ")) {
            continue;
        }
        std::optional<std::string> name;
        if (i > 0 && !lines[i - 1].empty() && !lines[i - 1].starts_with("2 ")) {
            name = withoutListMark(lines[i - 1]);
        }
        const std::string number = catalogueNumber(lines[i]);
        // A satellite may have several TLEs in the file; it is listed once, by its number, for the
        // message at the end.
        if (std::find(numbers.begin(), numbers.end(), number) == numbers.end()) {
            numbers.push_back(number);
            held.push_back(name ? *name : "NORAD " + number);
        }
        // The first match fixes the satellite. After that the number alone decides, so its later
        // TLEs count even when their name line is missing or differs, and another satellite of the
        // same name does not mix in.
        const bool chosen =
            wanted ? number == *wanted : !satellite || names(*satellite, name, number);
        if (!chosen) {
            continue;
        }
        platform::Expected<Tle, std::string> tle =
            elementsOf(name, lines[i], lines[i + 1],
                       name ? *name : "the TLE at line " + std::to_string(i + 1));
        // A damaged TLE of the chosen satellite ends the read, even if another of its TLEs is
        // good. Those of other satellites are never checked.
        if (!tle) {
            return tle;
        }
        wanted = number;
        // Strictly nearer, so of two epochs equally far from `julian` the earlier one in the file
        // stays.
        if (!nearest || std::abs(tle->elements.epochJulian - julian) <
                            std::abs(nearest->elements.epochJulian - julian)) {
            nearest = std::move(*tle);
        }
    }
    if (nearest) {
        return *nearest;
    }
    // With no satellite asked for, the first pair found would have been taken or reported, so
    // getting here means there was no pair at all.
    if (!satellite) {
        return platform::unexpected(std::string("no TLE in it"));
    }
    std::string some;
    // At most three names are listed, with the full count in front: five satellites give "(it
    // holds 5: A, B, C, ...)".
    for (std::size_t k = 0; k < held.size() && k < 3; ++k) {
        some += (k == 0 ? "" : ", ") + held[k];
    }
    return platform::unexpected("no satellite named " + *satellite + " in it" +
                                (held.empty() ? std::string()
                                              : " (it holds " + std::to_string(held.size()) + ": " +
                                                    some + (held.size() > 3 ? ", ..." : "") + ")"));
}

platform::Expected<DopplerTable, std::string> readDopplerTable(std::string_view text) {
    DopplerTable table;
    std::vector<std::string> lines = linesOf(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // A comment runs from '#' to the end of the line. Without one, find gives npos and substr
        // takes the whole line; a line with nothing before the '#' is skipped.
        std::string line = lines[i].substr(0, lines[i].find('#'));
        std::size_t begin = line.find_first_not_of(" \t");
        if (begin == std::string::npos) {
            continue;
        }
        double seconds = 0;
        double hertz = 0;
        const char* at = line.data() + begin;
        const char* end = line.data() + line.size();
        // from_chars reads the number and leaves ptr just after it, or at the start when there is
        // none, so the second number is looked for from there, past the blanks.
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
        // next == first.ptr means no blank followed the first number, which refuses "5-3" as well
        // as a lone "5". rest != end refuses anything after the second number. This must come
        // before the time is compared, because a failed parse leaves `seconds` at 0.
        if (first.ec != std::errc() || next == first.ptr || second.ec != std::errc() ||
            rest != end) {
            return platform::unexpected("line " + std::to_string(i + 1) +
                                        " is not UNIX_SECONDS HZ: " + lines[i]);
        }
        // Times must strictly increase, so a repeated time is refused too, and a reader of the
        // table can rely on a nonzero gap between neighbours.
        if (!table.seconds.empty() && seconds <= table.seconds.back()) {
            return platform::unexpected("line " + std::to_string(i + 1) +
                                        ": its time does not come after the one before");
        }
        table.seconds.push_back(seconds);
        table.hertz.push_back(hertz);
    }
    // An empty text or one with nothing but comments ends here as well, since skipped lines add no
    // row.
    if (table.seconds.size() < 2) {
        return platform::unexpected(std::string("it has fewer than two times"));
    }
    return table;
}

}  // namespace interop
