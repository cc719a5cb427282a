#include "lib/beh_uloh.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <set>

namespace {

using namespace std::chrono_literals;

// Opens once; waiters give up after a bound so a fault fails instead of hanging.
class Brana {
 public:
  void otvor() {
    {
      std::lock_guard z(m_);
      otvorena_ = true;
    }
    cv_.notify_all();
  }
  bool cakaj() {
    std::unique_lock z(m_);
    return cv_.wait_for(z, 10s, [&] { return otvorena_; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool otvorena_ = false;
};

TEST(BehUloh, BlokujucePraceBeziaNarazAjPriJednomPracovnikovi) {
  constexpr int N = 6;
  std::atomic<int> pripravene = 0;
  Brana vsetky;
  auto vysledky = std::make_shared<std::atomic<int>>(0);
  {
    BehUloh beh(1);
    for (int i = 0; i < N; ++i)
      beh.blokujuco<bool>(
          [&] {
            if (++pripravene == N) vsetky.otvor();
            return vsetky.cakaj();  // only true when all N were running at once
          },
          [vysledky](bool naraz) {
            if (naraz) ++*vysledky;
          });
  }
  EXPECT_EQ(vysledky->load(), N);
}

TEST(BehUloh, UlohaBeziKymBlokujucaPracaCaka) {
  Brana brana;
  std::atomic<bool> dockala = false;
  {
    BehUloh beh(1);
    beh.blokujuco<bool>([&] { return brana.cakaj(); }, [&](bool v) { dockala = v; });
    // The one runtime worker is free: this task opens the gate the job waits on.
    beh.spusti([&] { brana.otvor(); });
  }
  EXPECT_TRUE(dockala);
}

TEST(BehUloh, PokracovanieIdeNaPracovnikaBehu) {
  std::thread::id praca, potom;
  {
    BehUloh beh(1);
    beh.blokujuco<int>(
        [&] {
          praca = std::this_thread::get_id();
          return 0;
        },
        [&](int) { potom = std::this_thread::get_id(); });
  }
  EXPECT_NE(praca, std::thread::id());
  EXPECT_NE(potom, std::thread::id());
  EXPECT_NE(praca, potom);
  EXPECT_NE(potom, std::this_thread::get_id());
}

TEST(BehUloh, KoniecPockaNaCeleRetaze) {
  std::atomic<int> kroky = 0;
  {
    BehUloh beh(2);
    for (int i = 0; i < 20; ++i)
      beh.spusti([&] {
        beh.blokujuco<int>(
            [&] {
              std::this_thread::sleep_for(1ms);
              return 1;
            },
            [&](int k) {
              kroky += k;
              beh.spusti([&] { ++kroky; });
            });
      });
  }
  EXPECT_EQ(kroky.load(), 40);
}

TEST(BehUloh, NecinneBlokujuceVlaknoSaZnovaPouzije) {
  BehUloh beh(1);
  for (int i = 0; i < 5; ++i) {
    std::promise<void> hotovo;
    beh.blokujuco<int>([] { return 0; }, [&](int) { hotovo.set_value(); });
    ASSERT_EQ(hotovo.get_future().wait_for(10s), std::future_status::ready);
    // The next job comes once the worker waits for one again.
    const auto koniec = std::chrono::steady_clock::now() + 10s;
    while (beh.volnych_blokujucich() == 0 && std::chrono::steady_clock::now() < koniec) std::this_thread::sleep_for(1ms);
    ASSERT_GT(beh.volnych_blokujucich(), 0u) << "the worker did not wait for the next job";
  }
  EXPECT_EQ(beh.blokujucich_vlakien(), 1u);
}

// At the cap, jobs queue for the one worker instead of starting threads: while the first job
// holds its gate the others were all submitted, yet one blocking thread exists and one job runs.
TEST(BehUloh, NadStropSaPraceRadia) {
  std::atomic<int> naraz = 0, najviac = 0, hotove = 0;
  std::promise<void> prva_bezi;
  Brana brana;
  {
    BehUloh beh(1, 1);
    for (int i = 0; i < 4; ++i)
      beh.blokujuco<int>(
          [&, i] {
            const int n = ++naraz;
            int m = najviac;
            while (n > m && !najviac.compare_exchange_weak(m, n)) {
            }
            if (i == 0) {
              prva_bezi.set_value();
              EXPECT_TRUE(brana.cakaj());
            }
            --naraz;
            return 1;
          },
          [&](int k) { hotove += k; });
    ASSERT_EQ(prva_bezi.get_future().wait_for(10s), std::future_status::ready);
    EXPECT_EQ(beh.blokujucich_vlakien(), 1u) << "a thread for a job beyond the cap";
    EXPECT_EQ(beh.volnych_blokujucich(), 0u);
    EXPECT_EQ(naraz.load(), 1);
    EXPECT_EQ(hotove.load(), 0);
    brana.otvor();
  }
  EXPECT_EQ(najviac.load(), 1);
  EXPECT_EQ(hotove.load(), 4);
}

// A task or blocking job that throws ends alone: what it held is released
// (a reply channel it held rejects its call) and the runtime keeps running.
TEST(BehUloh, VynimkaUkonciLenSvojuUlohu) {
  struct Drzitel {
    std::promise<void>& uvolneny;
    ~Drzitel() { uvolneny.set_value(); }
  };
  std::promise<void> uloha_uvolnena, praca_uvolnena;
  std::promise<int> dalsia;
  std::atomic<bool> potom_volane = false;
  std::optional<BehUloh> beh(std::in_place, 1);
  beh->spusti([d = std::make_shared<Drzitel>(uloha_uvolnena)] { throw std::runtime_error("zlyhanie ulohy"); });
  beh->blokujuco<int>([d = std::make_shared<Drzitel>(praca_uvolnena)]() -> int { throw std::bad_alloc(); },
                      [&](int) { potom_volane = true; });
  beh->spusti([&] { dalsia.set_value(42); });
  ASSERT_EQ(uloha_uvolnena.get_future().wait_for(10s), std::future_status::ready);
  ASSERT_EQ(praca_uvolnena.get_future().wait_for(10s), std::future_status::ready);
  auto f = dalsia.get_future();
  ASSERT_EQ(f.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(f.get(), 42);
  beh.reset();  // every task queued by then has run, a continuation of the failed job included
  EXPECT_FALSE(potom_volane);
}

}  // namespace
