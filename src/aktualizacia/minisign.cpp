/*
 * Reads minisign public keys and checks .minisig files with libsodium. riadky splits a key or
 * signature file into lines. citaj_verejny_kluc accepts either a Base64 key file or a bare key
 * line, and keeps the key id and the 32 Ed25519 key bytes. over_minisign decodes the signature
 * lines and matches the key id. It then verifies the data, either directly or through its BLAKE2b
 * hash, verifies the global signature that binds the trusted comment, and returns that comment.
 * libsodium is initialised on the first verification.
 */
#include "aktualizacia/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "lib/base64.h"

namespace {

constexpr std::string_view NEDOVERYHODNY = "untrusted comment: ";
constexpr std::string_view DOVERYHODNY = "trusted comment: ";

// The lines of a key or signature file, without their ends ("\n" or "\r\n").
std::vector<std::string_view> riadky(std::string_view text) {
  std::vector<std::string_view> vysledok;
  while (!text.empty()) {
    std::size_t koniec = text.find('\n');
    std::string_view riadok = text.substr(0, koniec);
    // Drops a "\r", so CRLF files split like LF ones: "a\r\nb\n" gives "a" and "b", with no empty
    // last line because the loop stops once the text is used up.
    if (riadok.ends_with('\r')) riadok.remove_suffix(1);
    vysledok.push_back(riadok);
    if (koniec == std::string_view::npos) break;
    text.remove_prefix(koniec + 1);
  }
  return vysledok;
}

bool sodium_pripraveny() {
  // sodium_init returns a negative value only on failure; the static is initialised once, so a
  // failure is remembered for every later call.
  static const bool pripraveny = ::sodium_init() >= 0;
  return pripraveny;
}

// Decodes Base64 and demands an exact byte count; co names the input in the error, as in "Invalid
// signature: wrong length".
Vysledok<std::vector<std::uint8_t>> dekoduj(std::string_view text, std::size_t dlzka, std::string_view co) {
  auto bajty = base64_dekoduj(text);
  if (!bajty) return chyba("Invalid " + std::string(co) + ": " + bajty.error());
  if (bajty->size() != dlzka) return chyba("Invalid " + std::string(co) + ": wrong length");
  return bajty;
}

}  // namespace

Vysledok<VerejnyKlucMinisign> citaj_verejny_kluc(std::string_view base64) {
  auto vonkajsi = base64_dekoduj(base64);
  if (!vonkajsi) return chyba("Invalid public key: " + vonkajsi.error());
  const std::string text(vonkajsi->begin(), vonkajsi->end());
  // A key file: the first line is its comment, the second the key.
  std::string_view riadok_kluca = base64;
  // A decoded text beginning with "untrusted comment: " means the input was a whole key file whose
  // second line is the key; otherwise the input itself is the key line and is decoded again below.
  if (text.starts_with(NEDOVERYHODNY)) {
    const auto r = riadky(text);
    if (r.size() < 2) return chyba("Invalid public key: no key line");
    riadok_kluca = r[1];
  }
  // 42 bytes: two algorithm bytes, the 8-byte key id and the 32-byte key.
  auto bajty = dekoduj(riadok_kluca, 42, "public key");
  if (!bajty) return chyba(std::move(bajty.error()));
  if ((*bajty)[0] != 'E' || (*bajty)[1] != 'd') return chyba("Invalid public key: unsupported algorithm");
  VerejnyKlucMinisign kluc;
  std::copy_n(bajty->begin() + 2, 8, kluc.id.begin());
  std::copy_n(bajty->begin() + 10, 32, kluc.kluc.begin());
  return kluc;
}

Vysledok<std::string> over_minisign(const VerejnyKlucMinisign& kluc, std::string_view podpis,
                                    std::string_view data) {
  if (!sodium_pripraveny()) return chyba("The signature library could not be initialised");
  const auto r = riadky(podpis);
  if (r.size() < 4 || !r[0].starts_with(NEDOVERYHODNY) || !r[2].starts_with(DOVERYHODNY))
    return chyba("Invalid signature: not a minisign signature file");
  // 74 bytes: two algorithm bytes, the 8-byte key id and a 64-byte Ed25519 signature.
  auto hlavny = dekoduj(r[1], 74, "signature");
  if (!hlavny) return chyba(std::move(hlavny.error()));
  auto globalny = dekoduj(r[3], crypto_sign_BYTES, "signature");
  if (!globalny) return chyba(std::move(globalny.error()));

  const std::uint8_t* algoritmus = hlavny->data();
  const std::uint8_t* id = hlavny->data() + 2;
  const std::uint8_t* ed25519 = hlavny->data() + 10;
  const bool predhasovany = algoritmus[0] == 'E' && algoritmus[1] == 'D';
  if (!predhasovany && !(algoritmus[0] == 'E' && algoritmus[1] == 'd'))
    return chyba("Invalid signature: unsupported algorithm");
  // The id is compared before any cryptography, so a signature by another key reports INY_KLUC; an
  // equal id with other key bytes still fails below with ZLY_PODPIS.
  if (!std::equal(kluc.id.begin(), kluc.id.end(), id)) return chyba(std::string(INY_KLUC));

  const auto* bajty = reinterpret_cast<const unsigned char*>(data.data());
  int zhoda;
  if (predhasovany) {
    // "ED" signs the 64-byte unkeyed BLAKE2b hash of the data, "Ed" the data itself.
    unsigned char hash[crypto_generichash_BYTES_MAX];
    crypto_generichash(hash, sizeof hash, bajty, data.size(), nullptr, 0);
    zhoda = crypto_sign_verify_detached(ed25519, hash, sizeof hash, kluc.kluc.data());
  } else {
    zhoda = crypto_sign_verify_detached(ed25519, bajty, data.size(), kluc.kluc.data());
  }
  if (zhoda != 0) return chyba(std::string(ZLY_PODPIS));

  // The global signature binds the trusted comment to this signature.
  const std::string_view komentar = r[2].substr(DOVERYHODNY.size());
  // The global signature covers the 64 signature bytes followed by the trusted comment's text, so
  // a comment edited after signing fails here even when the data's signature holds.
  std::vector<std::uint8_t> spolu(ed25519, ed25519 + crypto_sign_BYTES);
  spolu.insert(spolu.end(), komentar.begin(), komentar.end());
  if (crypto_sign_verify_detached(globalny->data(), spolu.data(), spolu.size(), kluc.kluc.data()) != 0)
    return chyba(std::string(ZLY_PODPIS));
  return std::string(komentar);
}
