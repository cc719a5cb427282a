#pragma once
// minisign signatures checked with libsodium: Ed25519 over the BLAKE2b-512
// hash of the file ("ED", prehashed) or over the file itself ("Ed", legacy),
// and the global signature over the signature and its trusted comment. Error
// texts are the updater's own, in English.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "lib/vysledok.h"

struct VerejnyKlucMinisign {
  std::array<std::uint8_t, 8> id{};
  std::array<std::uint8_t, 32> kluc{};
};

// The configured key: Base64 of the whole public key file ("untrusted
// comment: …" and the key line), or the key line alone.
Vysledok<VerejnyKlucMinisign> citaj_verejny_kluc(std::string_view base64);

// Checks the text of a .minisig file against the key and the data; the
// trusted comment (after "trusted comment: ") when everything verifies.
Vysledok<std::string> over_minisign(const VerejnyKlucMinisign& kluc, std::string_view podpis,
                                    std::string_view data);

inline constexpr std::string_view INY_KLUC = "The signature was created with a different key than the one provided";
inline constexpr std::string_view ZLY_PODPIS = "The signature verification failed";
