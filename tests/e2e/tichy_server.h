#pragma once
// Servers that give a CUPS client no answer, for the tests of its bounds: a
// unix socket that takes every connection and never answers, and a loopback
// port that never completes a connection.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

// A server that takes every connection on its socket and never answers: a
// thread accepts them and holds them open until the server goes.
class TichyServer {
 public:
  explicit TichyServer(const std::filesystem::path& cesta) {
    sockaddr_un adresa{};
    adresa.sun_family = AF_UNIX;
    std::strncpy(adresa.sun_path, cesta.c_str(), sizeof adresa.sun_path - 1);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&adresa), sizeof adresa) != 0 || ::listen(fd_, 16) != 0 ||
        ::pipe2(koniec_, O_CLOEXEC) != 0)
      return;
    vlakno_ = std::thread([this] {
      std::vector<int> spojenia;
      pollfd p[2] = {{fd_, POLLIN, 0}, {koniec_[0], POLLIN, 0}};
      while (p[1].revents == 0) {
        if (::poll(p, 2, -1) <= 0 || !(p[0].revents & POLLIN)) continue;
        if (const int s = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC); s >= 0) {
          spojenia.push_back(s);
          ++prijate_;
        }
      }
      for (const int s : spojenia) ::close(s);
    });
  }
  ~TichyServer() {
    if (vlakno_.joinable()) {
      [[maybe_unused]] const auto n = ::write(koniec_[1], "x", 1);
      vlakno_.join();
    }
    for (const int fd : {fd_, koniec_[0], koniec_[1]})
      if (fd >= 0) ::close(fd);
  }
  bool bezi() const { return vlakno_.joinable(); }
  int prijate() const { return prijate_; }

 private:
  int fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int koniec_[2] = {-1, -1};
  std::atomic<int> prijate_{0};
  std::thread vlakno_;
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
