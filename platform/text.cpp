/*
 * Converts between UTF-8 and UTF-16 one code point at a time, and holds small text helpers that
 * ignore the locale. Decoding of UTF-8 goes through nextUtf8, so the conversion and the validity
 * check agree on what is malformed: one puts U+FFFD in its place, the other stops there.
 */
#include "platform/text.h"

#include <algorithm>

#include <cstdint>

namespace platform {
namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

void appendUtf8(std::string& out, char32_t point) {
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        // The lead byte carries the top bits and each later byte six more: U+00E9 becomes C3 A9.
        out += static_cast<char>(0xC0 | point >> 6);
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | point >> 12);
        out += static_cast<char>(0x80 | (point >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | point >> 18);
        out += static_cast<char>(0x80 | (point >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (point >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
}

// Decodes one code point at `at`, advancing past it; a malformed sequence yields nothing and
// advances by one byte.
bool nextUtf8(std::string_view text, std::size_t& at, char32_t& point) {
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    std::uint8_t lead = byte(at);
    if (lead < 0x80) {
        point = lead;
        ++at;
        return true;
    }
    // The lead byte tells how many bytes follow; 0x80 to 0xBF cannot lead, so it counts as none.
    std::size_t extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    // Checked before any following byte is read, so a sequence cut off by the end of the text is
    // never read past it.
    if (extra == 0 || lead > 0xF4 || at + extra >= text.size()) {
        ++at;
        return false;
    }
    // Keeps the lead's payload bits: five, four or three of them for one, two or three following
    // bytes.
    char32_t value = lead & (0x3F >> extra);
    for (std::size_t i = 1; i <= extra; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            // Only the lead is skipped, so the byte that broke the sequence is decoded afresh: C3
            // 41 gives one failure, then "A".
            ++at;
            return false;
        }
        value = value << 6 | (byte(at + i) & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    constexpr char32_t SMALLEST[] = {0, 0x80, 0x800, 0x10000};
    // For example, C0 80 decodes to 0, which is below the 0x80 a two-byte form must reach.
    if (value < SMALLEST[extra] || (value >= 0xD800 && value < 0xE000) || value > 0x10FFFF) {
        ++at;
        return false;
    }
    point = value;
    at += extra + 1;
    return true;
}

}  // namespace

std::string utf8FromUtf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t unit = text[i];
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            // Each half of the pair gives ten bits: D83D DE00 is 0x10000 + 0xF400 + 0x200, or
            // U+1F600.
            appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit < 0xE000) {
            appendUtf8(out, REPLACEMENT);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

std::u16string utf16FromUtf8(std::string_view text) {
    std::u16string out;
    // Enough for any input: no sequence gives more UTF-16 units than it has bytes.
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        char32_t point = REPLACEMENT;
        if (!nextUtf8(text, at, point)) {
            point = REPLACEMENT;
        }
        if (point >= 0x10000) {
            // The reverse split: U+1F600 less 0x10000 is 0xF600, giving D83D and then DE00.
            out += static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(point);
        }
    }
    return out;
}

std::wstring extendedLengthPath(std::wstring_view fullPath) {
    constexpr std::size_t MAX_PATH_LENGTH = 260;  // counting the terminating NUL
    // The size here leaves out the NUL, so 259 characters still fit and 260 get the prefix.
    if (fullPath.size() < MAX_PATH_LENGTH || fullPath.starts_with(L"\\\\?\\") ||
        fullPath.starts_with(L"\\\\.\\")) {
        return std::wstring(fullPath);
    }
    if (fullPath.starts_with(L"\\\\")) {
        // The two leading backslashes give way to the prefix: \\server\share becomes
        // \\?\UNC\server\share.
        return L"\\\\?\\UNC\\" + std::wstring(fullPath.substr(2));
    }
    return L"\\\\?\\" + std::wstring(fullPath);
}

bool isValidUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        char32_t point = 0;
        if (!nextUtf8(text, at, point)) {
            return false;
        }
    }
    return true;
}

std::string asciiLower(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return lowered;
}

bool allDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), isAsciiDigit);
}

std::optional<unsigned> digitsAt(std::string_view text, std::size_t at, std::size_t count) {
    // Tested first, so the loop below cannot index past the end.
    if (text.size() < at + count) {
        return std::nullopt;
    }
    unsigned value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (!isAsciiDigit(text[i])) {
            return std::nullopt;
        }
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
    }
    return value;
}

}  // namespace platform
