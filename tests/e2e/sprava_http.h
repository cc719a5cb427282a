#pragma once
// HTTP messages read as they come over a stream socket, for the tests' CUPS stand-ins: a
// message's start line and headers, then its body by its length or in chunks; and an IPP message
// as the bytes of a body.
#include <cups/cups.h>
#include <strings.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

// An IPP message as the bytes of an HTTP body.
inline std::string ipp_bajty(ipp_t* ipp) {
  std::string bajty;
  ippWriteIO(
      &bajty,
      [](void* c, ipp_uchar_t* buf, size_t n) -> ssize_t {
        static_cast<std::string*>(c)->append(reinterpret_cast<const char*>(buf), n);
        return static_cast<ssize_t>(n);
      },
      1, nullptr, ipp);
  return bajty;
}

// One side of a connection: up to `n` bytes as they come, 0 once it ended (or its reader gave up).
using CitanieBajtov = std::function<std::size_t(char* kam, std::size_t n)>;

inline bool citaj_presne(const CitanieBajtov& citaj, char* kam, std::size_t n) {
  for (std::size_t hotovo = 0; hotovo < n;) {
    const std::size_t r = citaj(kam + hotovo, n - hotovo);
    if (r == 0) return false;
    hotovo += r;
  }
  return true;
}

// A message's start line and headers through the blank line, read a byte at a time so that
// nothing of its body is taken; none when the side ended first.
inline std::optional<std::string> citaj_hlavicky(const CitanieBajtov& citaj) {
  std::string text;
  for (char bajt; !text.ends_with("\r\n\r\n"); text += bajt)
    if (!citaj_presne(citaj, &bajt, 1)) return std::nullopt;
  return text;
}

// The value of header `meno` (any case), or none.
inline std::optional<std::string> hlavicka(const std::string& hlavicky, const char* meno) {
  const std::size_t dlzka = std::char_traits<char>::length(meno);
  for (std::size_t riadok = hlavicky.find("\r\n"); riadok != std::string::npos;
       riadok = hlavicky.find("\r\n", riadok + 2)) {
    const std::size_t zaciatok = riadok + 2;
    if (zaciatok + dlzka >= hlavicky.size() || hlavicky[zaciatok + dlzka] != ':' ||
        ::strncasecmp(hlavicky.c_str() + zaciatok, meno, dlzka) != 0)
      continue;
    std::size_t od = zaciatok + dlzka + 1;
    while (od < hlavicky.size() && hlavicky[od] == ' ') ++od;
    return hlavicky.substr(od, hlavicky.find("\r\n", od) - od);
  }
  return std::nullopt;
}

// The body of one message as it comes: a length given, or chunks; with neither, a request has
// none and an answer runs to the connection's end.
struct Telo {
  const CitanieBajtov* citanie = nullptr;
  std::optional<std::size_t> zvysok;  // with a length: what is left of it
  bool po_kusoch = false;
  bool do_konca = false;
  std::size_t v_kuse = 0;           // what is left of the chunk being read
  std::size_t kus = 0;              // the chunk's size
  std::size_t precitane = 0;        // bytes of the body read so far
  std::size_t v_celych_kusoch = 0;  // of them, those of the chunks read through their end
  bool koniec = false;

  static Telo z_hlaviciek(const std::string& hlavicky, const CitanieBajtov& citanie, bool odpoved = false) {
    Telo telo;
    telo.citanie = &citanie;
    if (const auto d = hlavicka(hlavicky, "Content-Length"))
      telo.zvysok = std::stoul(*d);
    else if (const auto k = hlavicka(hlavicky, "Transfer-Encoding"); k && k->contains("chunked"))
      telo.po_kusoch = true;
    else if (odpoved)
      telo.do_konca = true;
    else
      telo.zvysok = 0;
    return telo;
  }

  // Up to `n` bytes of the body, or 0 at its end.
  std::size_t citaj(char* kam, std::size_t n) {
    const std::size_t r = citaj_dalej(kam, n);
    precitane += r;
    return r;
  }

  // ippReadIO's reader: exactly what it asks for, short only at the body's end.
  static ssize_t pre_ipp(void* t, ipp_uchar_t* buf, size_t n) {
    Telo& telo = *static_cast<Telo*>(t);
    std::size_t hotovo = 0;
    while (hotovo < n)
      if (const std::size_t r = telo.citaj(reinterpret_cast<char*>(buf) + hotovo, n - hotovo); r > 0)
        hotovo += r;
      else
        break;
    return static_cast<ssize_t>(hotovo);
  }

 private:
  std::size_t citaj_dalej(char* kam, std::size_t n) {
    if (koniec) return 0;
    if (!po_kusoch) {
      const std::size_t r = do_konca ? (*citanie)(kam, n) : *zvysok > 0 ? (*citanie)(kam, std::min(n, *zvysok)) : 0;
      if (r == 0) koniec = true;
      if (zvysok) *zvysok -= r;
      return r;
    }
    if (v_kuse == 0) {
      std::string riadok;
      for (char z; riadok.empty() || riadok.back() != '\n';) {
        if (!citaj_presne(*citanie, &z, 1)) return koniec = true, 0;
        riadok += z;
      }
      if (riadok == "\r\n") return citaj_dalej(kam, n);  // the end of the last chunk
      kus = v_kuse = std::stoul(riadok, nullptr, 16);
      if (v_kuse == 0) {
        char crlf[2];
        citaj_presne(*citanie, crlf, 2);
        return koniec = true, 0;
      }
    }
    const std::size_t r = (*citanie)(kam, std::min(n, v_kuse));
    if (r == 0) return koniec = true, 0;
    v_kuse -= r;
    if (v_kuse == 0) {
      char crlf[2];
      if (citaj_presne(*citanie, crlf, 2)) v_celych_kusoch += kus;
    }
    return r;
  }
};
