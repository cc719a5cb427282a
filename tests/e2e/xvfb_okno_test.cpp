// The window tests' X server: it never resets when its last client leaves (a reset refuses whoever
// connects meanwhile, and a program starting then fails to reach the display), and a window test
// whose program could not reach the display, or whose server ended, shows what the server wrote.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <X11/Xlib.h>

#include "e2e/okno.h"
#include "e2e/proces.h"
#include "e2e/xvfb.h"

namespace {

using namespace okno_test;

class XvfbPreOkno : public Okno {
 protected:
  // The sockets the X server holds open, by their links in /proc ("socket:[inode]").
  std::set<std::string> sockety_servera() const {
    std::set<std::string> sockety;
    std::error_code ec;
    for (const auto& d : fs::directory_iterator("/proc/" + std::to_string(xvfb->pid()) + "/fd", ec)) {
      const std::string ciel = fs::read_symlink(d.path(), ec).string();
      if (!ec && ciel.starts_with("socket:")) sockety.insert(ciel);
    }
    return sockety;
  }

  // Connects a client to `displej`; `socket` is its end in the server, the one socket the server
  // gained meanwhile.
  void pripoj(const std::string& displej, Display*& klient, std::string& socket) {
    const auto pred = sockety_servera();
    klient = ::XOpenDisplay(displej.c_str());
    ASSERT_NE(klient, nullptr) << "the server refused a client" << hlasenie_xvfb(xvfb.get(), koren);
    std::vector<std::string> nove;
    std::ranges::set_difference(sockety_servera(), pred, std::back_inserter(nove));
    ASSERT_EQ(nove.size(), 1u) << "the server's sockets are not the client's sign";
    socket = nove[0];
  }

  // Disconnects the client and waits until the server has closed its end: the server has then
  // done with the client's leaving, and a server that resets has begun to.
  void odpoj(Display* klient, const std::string& socket) {
    ::XCloseDisplay(klient);
    ASSERT_TRUE(pockaj(30s, [&] { return !sockety_servera().contains(socket); }))
        << "the server still holds the client's " << socket << hlasenie_xvfb(xvfb.get(), koren);
  }
};

// A server that resets frees every atom its clients made: an atom one client makes is gone for
// the next when the first was the only one. Each round's client is the server's only client, and
// its atom is new (the server did not know it before). The next client connects only once the
// server has let the first go, so a server that resets has begun to then, however long it took to
// see the first leave: the next is refused or finds the atom gone.
TEST_F(XvfbPreOkno, PoOdchodePoslednehoKlientaSaNeresetuje) {
  const std::string displej = spusti_xvfb();
  ASSERT_FALSE(displej.empty()) << hlasenie_xvfb(xvfb.get(), koren);
  for (int kolo = 1; kolo <= 3; ++kolo) {
    SCOPED_TRACE("round " + std::to_string(kolo));
    const std::string meno = "DRUMVESTA_SKUSKA_" + std::to_string(::getpid()) + "_" + std::to_string(kolo);
    Display* prvy = nullptr;
    std::string socket;
    ASSERT_NO_FATAL_FAILURE(pripoj(displej, prvy, socket));
    EXPECT_EQ(::XInternAtom(prvy, meno.c_str(), True), None) << "the atom existed before this round";
    const Atom atom = ::XInternAtom(prvy, meno.c_str(), False);
    ::XSync(prvy, False);
    ASSERT_NO_FATAL_FAILURE(odpoj(prvy, socket));
    ASSERT_NE(atom, None);

    Display* druhy = nullptr;
    ASSERT_NO_FATAL_FAILURE(pripoj(displej, druhy, socket));
    EXPECT_EQ(::XInternAtom(druhy, meno.c_str(), True), atom) << "the server forgot the atom: it reset";
    ASSERT_NO_FATAL_FAILURE(odpoj(druhy, socket));
  }
  EXPECT_TRUE(xvfb->bezi()) << hlasenie_xvfb(xvfb.get(), koren);
}

// The program on a screen the running server does not have: it cannot reach the display, and its
// errors are followed by what the server wrote.
TEST_F(XvfbPreOkno, ProgramBezDisplejaUkazeVystupServera) {
  const std::string displej = spusti_xvfb();
  ASSERT_FALSE(displej.empty()) << hlasenie_xvfb(xvfb.get(), koren);
  auto drumvesta = spusti_program(displej + ".1");
  ASSERT_TRUE(drumvesta->spusteny());
  EXPECT_GT(drumvesta->pockaj_na_koniec(60s), 0) << "it did not end by itself with a failure";
  const std::string vlastne = precitaj(koren / "drumvesta.err");
  ASSERT_EQ(vlastne, "Drumvesta sa nepodarilo spustiť: nepodarilo sa pripojiť k displeju\n");
  const std::string server = precitaj(koren / "xvfb.err") + precitaj(koren / "xvfb.out");
  const std::string text = chyby();
  EXPECT_EQ(text, vlastne + "\n--- the X server still runs" +
                      (server.empty() ? " and wrote nothing\n" : "; it wrote:\n" + server));
}

// The server dies, its own handler writing why: what the test reports of its program is followed by
// the server's account and that it has ended. (No program starts after: the display's number is
// free then, and another test's server may take it.)
TEST_F(XvfbPreOkno, PadServeraUkazeJehoVystup) {
  // Its crash leaves no core file behind.
  const rlimit bez_jadra{0, 0};
  ASSERT_EQ(::setrlimit(RLIMIT_CORE, &bez_jadra), 0);
  const std::string displej = spusti_xvfb();
  ASSERT_FALSE(displej.empty()) << hlasenie_xvfb(xvfb.get(), koren);
  EXPECT_EQ(chyby(), "") << "a running server adds nothing";
  ASSERT_EQ(::kill(xvfb->pid(), SIGSEGV), 0);
  ASSERT_TRUE(pockaj(30s, [&] { return !xvfb->bezi(); }));
  const std::string text = chyby();
  EXPECT_TRUE(text.starts_with("\n--- the X server has ended; it wrote:\n")) << text;
  EXPECT_TRUE(text.contains("Caught signal 11 (Segmentation fault)")) << text;
}

}  // namespace
