// Conversions between the UTF-8 used everywhere inside and the UTF-16 that Windows and some
// schedule files speak. Written out here so both builds convert the same way.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Ill-formed input (a stray byte, a lone surrogate, a truncated sequence) becomes U+FFFD.
std::string utf8FromUtf16(std::u16string_view text);
std::u16string utf16FromUtf8(std::string_view text);

bool isValidUtf8(std::string_view text);

// Windows' wide text, whose wchar_t holds UTF-16 code units.
inline std::wstring widen(std::string_view utf8) {
    std::u16string units = utf16FromUtf8(utf8);
    return std::wstring(units.begin(), units.end());
}

inline std::string narrow(std::wstring_view wide) {
    return utf8FromUtf16(std::u16string(wide.begin(), wide.end()));
}

}  // namespace platform
