// SHA-512 of bytes given in order, by the system's own implementation: OpenSSL's libcrypto on
// POSIX, the Cryptography API: Next Generation on Windows. One header, one implementation each.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>

namespace platform {

class Sha512 {
  public:
    Sha512();
    ~Sha512();
    Sha512(const Sha512&) = delete;
    Sha512& operator=(const Sha512&) = delete;

    void update(std::span<const std::byte> bytes);
    // The digest of everything given, in lower-case hexadecimal; nothing may be given after it.
    std::string hex();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace platform
