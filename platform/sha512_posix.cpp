/*
 * Feeds bytes into one OpenSSL digest context, set up by the constructor and finished by hex(),
 * which spells the digest out as text.
 */
#include <openssl/evp.h>

#include <stdexcept>

#include "platform/sha512.h"

namespace platform {

struct Sha512::State {
    EVP_MD_CTX* context = nullptr;
};

Sha512::Sha512() : state_(std::make_unique<State>()) {
    state_->context = EVP_MD_CTX_new();
    if (!state_->context || EVP_DigestInit_ex(state_->context, EVP_sha512(), nullptr) != 1) {
        // The destructor does not run when the constructor throws, so the context is freed here;
        // EVP_MD_CTX_free accepts null.
        EVP_MD_CTX_free(state_->context);
        throw std::runtime_error("SHA-512 is not available");
    }
}

Sha512::~Sha512() {
    EVP_MD_CTX_free(state_->context);
}

void Sha512::update(std::span<const std::byte> bytes) {
    EVP_DigestUpdate(state_->context, bytes.data(), bytes.size());
}

std::string Sha512::hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(state_->context, digest, &length);
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        // High four bits first: 0xAF becomes "af".
        text += DIGITS[digest[i] >> 4];
        text += DIGITS[digest[i] & 0xF];
    }
    return text;
}

}  // namespace platform
