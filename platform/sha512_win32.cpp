/*
 * Hashes through two CNG handles, an algorithm provider and a hash object made from it. The
 * constructor opens both or throws, update() feeds the hash, and hex() finishes it and writes the
 * digest as text.
 */
#include <windows.h>

#include <bcrypt.h>

#include <stdexcept>
#include <vector>

#include "platform/sha512.h"

namespace platform {

struct Sha512::State {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
};

Sha512::Sha512() : state_(std::make_unique<State>()) {
    if (BCryptOpenAlgorithmProvider(&state_->algorithm, BCRYPT_SHA512_ALGORITHM, nullptr, 0) != 0 ||
        BCryptCreateHash(state_->algorithm, &state_->hash, nullptr, 0, nullptr, 0, 0) != 0) {
        // The destructor does not run after a throw, so a provider that did open is closed here;
        // it is null if opening was what failed.
        if (state_->algorithm) {
            BCryptCloseAlgorithmProvider(state_->algorithm, 0);
        }
        throw std::runtime_error("SHA-512 is not available");
    }
}

Sha512::~Sha512() {
    // The hash goes before the provider it was created from.
    BCryptDestroyHash(state_->hash);
    BCryptCloseAlgorithmProvider(state_->algorithm, 0);
}

void Sha512::update(std::span<const std::byte> bytes) {
    // BCryptHashData takes at most 4 GiB at a time; the callers give far less.
    BCryptHashData(state_->hash, reinterpret_cast<PUCHAR>(const_cast<std::byte*>(bytes.data())),
                   static_cast<ULONG>(bytes.size()), 0);
}

std::string Sha512::hex() {
    // SHA-512 gives 64 bytes, hence 128 hexadecimal characters.
    unsigned char digest[64];
    BCryptFinishHash(state_->hash, digest, sizeof digest, 0);
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : digest) {
        text += DIGITS[byte >> 4];
        text += DIGITS[byte & 0xF];
    }
    return text;
}

}  // namespace platform
