#pragma once
// A small HTTPS server on 127.0.0.1 for the update tests: a key and a
// self-signed certificate made per run with the openssl tool, canned answers
// by request target (also bodies without end and bodies that drip), every
// request recorded. It serves one connection at a time and stops by itself
// after a number of connections or a time limit.
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "e2e/proces.h"
#include "e2e/slucka.h"

// The update check's request as the host sends it from version 0.2.1 on linux-x86_64, for an
// update configuration whose endpoint is a path on this server.
inline constexpr const char* DOTAZ_AKTUALIZACIE =
    "/tabrino/aktualizacia?kanal=stabilny&ciel=linux-x86_64&verzia=0.2.1";

class HttpsTestovaci {
 public:
  struct Odpoved {
    int stav = 200;
    std::string telo = {};
    std::vector<std::string> hlavicky = {};  // "Name: value"
    bool bez_dlzky = false;             // no Content-Length: the body ends with the connection
    std::string dlzka = {};             // a Content-Length to announce instead of the body's
    bool nekonecne = false;             // after `telo`, more bytes until the client goes away
    std::chrono::milliseconds kvapka{0};  // when set: `telo` one byte at a time, this far apart
  };

  // `san`: the certificate's subject alternative name ("IP:127.0.0.1" for
  // the host the clients ask for; anything else makes a certificate for
  // another host).
  HttpsTestovaci(const std::filesystem::path& priecinok, const std::string& san = "IP:127.0.0.1")
      : certifikat_(priecinok / "server.pem"), kluc_(priecinok / "server.key") {
    // A client that drops the connection (a refused certificate) must not end the test.
    ::signal(SIGPIPE, SIG_IGN);
    std::filesystem::create_directories(priecinok);
    auto v = spusti_proces({"/usr/bin/openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                            "ec_paramgen_curve:prime256v1", "-nodes", "-days", "1", "-subj", "/CN=drumvesta-test",
                            "-addext", "subjectAltName=" + san, "-addext", "basicConstraints=critical,CA:TRUE",
                            "-keyout", kluc_.string(), "-out", certifikat_.string()},
                           {}, std::chrono::seconds(30));
    if (v.kod != 0) return;
    kontext_ = ::SSL_CTX_new(::TLS_server_method());
    if (!kontext_ || ::SSL_CTX_use_certificate_file(kontext_, certifikat_.c_str(), SSL_FILETYPE_PEM) != 1 ||
        ::SSL_CTX_use_PrivateKey_file(kontext_, kluc_.c_str(), SSL_FILETYPE_PEM) != 1)
      return;
    std::uint16_t port = 0;
    fd_ = pocuvaj_na_slucke(port);
    if (fd_ < 0) return;
    adresa_ = "https://127.0.0.1:" + std::to_string(port);
  }
  ~HttpsTestovaci() {
    stop_ = true;
    if (vlakno_.joinable()) vlakno_.join();
    if (fd_ >= 0) ::close(fd_);
    if (kontext_) ::SSL_CTX_free(kontext_);
  }
  HttpsTestovaci(const HttpsTestovaci&) = delete;
  HttpsTestovaci& operator=(const HttpsTestovaci&) = delete;

  // Empty when the server could not be made.
  const std::string& adresa() const { return adresa_; }
  const std::filesystem::path& certifikat() const { return certifikat_; }

  // The answer for a request target (path and query as the client sends it).
  void nastav(const std::string& ciel, Odpoved odpoved) {
    std::lock_guard z(zamok_);
    odpovede_[ciel] = std::move(odpoved);
  }
  // Request targets received so far, in order.
  std::vector<std::string> ziadosti() {
    std::lock_guard z(zamok_);
    return ziadosti_;
  }
  // Body bytes handed to the connections, over all answers.
  std::uint64_t odoslane() const { return odoslane_; }

  void spusti(int najviac_spojeni = 30, std::chrono::seconds limit = std::chrono::seconds(120)) {
    koniec_ = std::chrono::steady_clock::now() + limit;
    vlakno_ = std::thread([this, najviac_spojeni] {
      for (int spojeni = 0; spojeni < najviac_spojeni && bezi();) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        const int s = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (s < 0) continue;
        ++spojeni;
        obsluz(s);
        ::close(s);
      }
    });
  }

 private:
  bool bezi() const { return !stop_ && std::chrono::steady_clock::now() < koniec_; }

  // False once the client is gone.
  bool zapis(SSL* ssl, std::string_view data) {
    for (std::size_t od = 0; od < data.size();) {
      const int n = ::SSL_write(ssl, data.data() + od, static_cast<int>(std::min<std::size_t>(data.size() - od, 1 << 16)));
      if (n <= 0) return false;
      od += static_cast<std::size_t>(n);
    }
    return true;
  }

  // The body as the answer says: whole, dripping, then endless.
  void posli_telo(SSL* ssl, const Odpoved& o) {
    if (o.kvapka.count() == 0) {
      if (!zapis(ssl, o.telo)) return;
      odoslane_ += o.telo.size();
    } else {
      for (char z : o.telo) {
        if (!bezi() || !zapis(ssl, std::string_view(&z, 1))) return;
        ++odoslane_;
        std::this_thread::sleep_for(o.kvapka);
      }
    }
    const std::string kus(1 << 16, 'x');
    while (o.nekonecne && bezi() && zapis(ssl, kus)) odoslane_ += kus.size();
  }

  void obsluz(int s) {
    timeval cas{5, 0};
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &cas, sizeof cas);
    ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &cas, sizeof cas);
    SSL* ssl = ::SSL_new(kontext_);
    ::SSL_set_fd(ssl, s);
    if (::SSL_accept(ssl) == 1) {
      std::string poziadavka;
      char buf[4096];
      while (!poziadavka.contains("\r\n\r\n")) {
        const int n = ::SSL_read(ssl, buf, sizeof buf);
        if (n <= 0) break;
        poziadavka.append(buf, static_cast<std::size_t>(n));
      }
      const auto medzera = poziadavka.find(' ');
      const auto druha = poziadavka.find(' ', medzera + 1);
      if (medzera != std::string::npos && druha != std::string::npos) {
        const std::string ciel = poziadavka.substr(medzera + 1, druha - medzera - 1);
        Odpoved o{.stav = 404};
        {
          std::lock_guard z(zamok_);
          ziadosti_.push_back(ciel);
          if (auto it = odpovede_.find(ciel); it != odpovede_.end()) o = it->second;
        }
        std::string text = "HTTP/1.1 " + std::to_string(o.stav) + " X\r\nConnection: close\r\n";
        for (const auto& h : o.hlavicky) text += h + "\r\n";
        if (!o.bez_dlzky) text += "Content-Length: " + (o.dlzka.empty() ? std::to_string(o.telo.size()) : o.dlzka) + "\r\n";
        text += "\r\n";
        if (zapis(ssl, text)) posli_telo(ssl, o);
      }
      ::SSL_shutdown(ssl);
    }
    ::SSL_free(ssl);
  }

  std::filesystem::path certifikat_, kluc_;
  SSL_CTX* kontext_ = nullptr;
  int fd_ = -1;
  std::string adresa_;
  std::mutex zamok_;
  std::map<std::string, Odpoved> odpovede_;
  std::vector<std::string> ziadosti_;
  std::atomic<bool> stop_ = false;
  std::atomic<std::uint64_t> odoslane_ = 0;
  std::chrono::steady_clock::time_point koniec_;
  std::thread vlakno_;
};
