// Prints the console's output code page, for tests/check_wine_console.sh to compare before and
// after a run of capwav.exe. One word, written at once: a console under Wine draws spaces and
// single characters with escape sequences between them.
#include <windows.h>

#include <string>

int main() {
    std::string text = "outputcodepage=" + std::to_string(::GetConsoleOutputCP()) + "\n";
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()),
                &written, nullptr);
    return 0;
}
