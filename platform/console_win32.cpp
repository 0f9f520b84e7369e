// A console is written through WriteConsoleW, which takes UTF-16 and leaves the console's code
// pages as the user had them; a file or pipe gets UTF-8 through the C run time as before.
#include <windows.h>

#include <iostream>
#include <streambuf>
#include <string>

#include "platform/console.h"
#include "platform/text.h"

namespace platform {
namespace {

// How many bytes at the end of `text` begin a UTF-8 sequence that has not yet arrived whole.
std::size_t incompleteTail(const std::string& text) {
    std::size_t back = 0;
    while (back < text.size() && back < 4) {
        unsigned char byte = static_cast<unsigned char>(text[text.size() - 1 - back]);
        ++back;
        if ((byte & 0xC0) != 0x80) {
            std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            return length > back ? back : 0;
        }
    }
    return 0;
}

class ConsoleBuffer final : public std::streambuf {
  public:
    explicit ConsoleBuffer(HANDLE console) : console_(console) {}

  protected:
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            pending_ += traits_type::to_char_type(c);
            if (pending_.size() >= 4096) {
                sync();
            }
        }
        return traits_type::not_eof(c);
    }

    std::streamsize xsputn(const char* text, std::streamsize count) override {
        pending_.append(text, static_cast<std::size_t>(count));
        if (pending_.size() >= 4096) {
            sync();
        }
        return count;
    }

    int sync() override {
        std::size_t tail = incompleteTail(pending_);
        std::wstring wide = widen(std::string_view(pending_).substr(0, pending_.size() - tail));
        pending_.erase(0, pending_.size() - tail);
        for (std::size_t at = 0; at < wide.size();) {
            DWORD written = 0;
            DWORD step = static_cast<DWORD>(std::min<std::size_t>(wide.size() - at, 8192));
            if (!::WriteConsoleW(console_, wide.data() + at, step, &written, nullptr) ||
                written == 0) {
                return -1;
            }
            at += written;
        }
        return 0;
    }

  private:
    HANDLE console_;
    std::string pending_;
};

}  // namespace

std::ostream& consoleOutput() {
    HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (output == INVALID_HANDLE_VALUE || output == nullptr || !::GetConsoleMode(output, &mode)) {
        return std::cout;
    }
    static ConsoleBuffer buffer(output);
    static std::ostream console(&buffer);
    // Answers typed at a prompt must follow the prompt's text, which is only in the buffer so far.
    std::cin.tie(&console);
    return console;
}

bool outputIsTerminal() {
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

}  // namespace platform
