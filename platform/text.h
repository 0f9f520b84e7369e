// Conversions between the UTF-8 used everywhere inside and the UTF-16 that Windows and some
// schedule files speak. Written out here so both builds convert the same way.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Ill-formed input (a stray byte, a lone surrogate, a truncated sequence) becomes U+FFFD.
std::string utf8FromUtf16(std::u16string_view text);
std::u16string utf16FromUtf8(std::string_view text);

bool isValidUtf8(std::string_view text);

// The text with A to Z as a to z and every other byte as it is: names and units compared in any
// case, whatever the locale.
std::string asciiLower(std::string_view text);

// 0 to 9, whatever the locale.
inline bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}
// Whether the text is one or more digits and nothing else.
bool allDigits(std::string_view text);
// Exactly `count` digits at `at`, as a number; nothing where the text holds fewer or another
// character.
std::optional<unsigned> digitsAt(std::string_view text, std::size_t at, std::size_t count);

// Windows' wide text, whose wchar_t holds UTF-16 code units.
inline std::wstring widen(std::string_view utf8) {
    std::u16string units = utf16FromUtf8(utf8);
    return std::wstring(units.begin(), units.end());
}

inline std::string narrow(std::wstring_view wide) {
    return utf8FromUtf16(std::u16string(wide.begin(), wide.end()));
}

// A line of the system's ANSI code page in UTF-8, where the platform has one (Windows); nothing
// elsewhere, where bytes that are not UTF-8 stay as they are.
std::optional<std::string> ansiToUtf8(std::string_view line);

// A full Windows path in the form that lifts the 260-character limit ("\\?\C:\...", or
// "\\?\UNC\server\share\..." for a network path) when it is that long; shorter paths, and
// paths already in that form, are returned as they are.
std::wstring extendedLengthPath(std::wstring_view fullPath);

}  // namespace platform
