#pragma once
// Servers that give a CUPS client no answer, for the tests of its bounds: a
// unix socket that takes every connection and never answers, and a loopback
// port that never completes a connection.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "e2e/unix_soket.h"

// A server on a unix socket: each connection it takes goes to `obsluz` (told whether it is the
// first) on a thread of its own, and everything ends when the server goes.
class ServerNaSokete {
 public:
  using Obsluha = std::function<void(int klient, bool prve)>;

  ServerNaSokete(const std::filesystem::path& cesta, Obsluha obsluz) : obsluz_(std::move(obsluz)) {
    if (!pocuvaj_na(fd_, cesta, 16) || ::pipe2(koniec_, O_CLOEXEC) != 0) return;
    vlakno_ = std::thread([this] {
      std::vector<std::thread> spojenia;
      for (bool prve = true; pockaj_na(fd_); prve = false)
        if (const int klient = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC); klient >= 0)
          spojenia.emplace_back([this, klient, prve] {
            obsluz_(klient, prve);
            ::close(klient);
          });
      for (auto& v : spojenia) v.join();
    });
  }
  ~ServerNaSokete() {
    if (vlakno_.joinable()) {
      [[maybe_unused]] const auto n = ::write(koniec_[1], "x", 1);
      vlakno_.join();
    }
    for (const int fd : {fd_, koniec_[0], koniec_[1]})
      if (fd >= 0) ::close(fd);
  }
  bool bezi() const { return vlakno_.joinable(); }

  // Waits until `fd` can be read; false once the server goes.
  bool pockaj_na(int fd) const { return pockaj_na_citanie(fd, koniec_[0]); }
  // Until the server goes: a connection held so, unread and unanswered, is a server gone silent.
  void pockaj_na_koniec() const {
    pollfd p{koniec_[0], POLLIN, 0};
    while (::poll(&p, 1, -1) <= 0) {
    }
  }

 private:
  Obsluha obsluz_;
  int fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int koniec_[2] = {-1, -1};
  std::thread vlakno_;  // last: it ends before what it uses goes
};

// A server that takes every connection on its socket and never answers.
class TichyServer {
 public:
  explicit TichyServer(const std::filesystem::path& cesta)
      : server_(cesta, [this](int, bool) {
          ++prijate_;
          server_.pockaj_na_koniec();
        }) {}
  bool bezi() const { return server_.bezi(); }
  int prijate() const { return prijate_; }

 private:
  std::atomic<int> prijate_{0};
  ServerNaSokete server_;  // last: its connections end before the count goes
};

// A loopback port whose queue of connections is full: the kernel drops every
// further connection's first packet, so connecting never completes.
class PlnyPort {
 public:
  PlnyPort() {
    sockaddr_in adresa{};
    adresa.sin_family = AF_INET;
    adresa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t dlzka = sizeof adresa;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&adresa), dlzka) != 0 || ::listen(fd_, 0) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&adresa), &dlzka) != 0 ||
        ::connect(klient_, reinterpret_cast<sockaddr*>(&adresa), dlzka) != 0)
      return;
    port_ = ntohs(adresa.sin_port);
  }
  ~PlnyPort() {
    ::close(klient_);
    ::close(fd_);
  }
  int port() const { return port_; }

 private:
  int fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int klient_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);  // fills the queue, never accepted
  int port_ = 0;
};
