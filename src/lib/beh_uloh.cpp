#include "lib/beh_uloh.h"

#include <chrono>
#include <cstdio>
#include <exception>

namespace {

// An idle blocking worker waits this long for another job before it ends.
constexpr auto NECINNOST_BLOKUJUCEHO = std::chrono::seconds(10);

// Runs one task or job. One that throws ends alone: what it held (the call's
// reply channel among it) is released as it goes, which rejects its call,
// and the worker goes on with the next.
void vykonaj(std::function<void()>& f) noexcept {
  try {
    f();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Úloha skončila výnimkou: %s\n", e.what());
  } catch (...) {
    std::fputs("Úloha skončila výnimkou\n", stderr);
  }
  try {
    f = nullptr;
  } catch (...) {
  }
}

}  // namespace

std::size_t BehUloh::predvoleny_pocet_pracovnikov() {
  const unsigned jadra = std::thread::hardware_concurrency();
  return jadra < 2 ? 2 : jadra;
}

BehUloh::BehUloh(std::size_t pracovnikov, std::size_t najviac_blokujucich)
    : najviac_blokujucich_(najviac_blokujucich == 0 ? 1 : najviac_blokujucich) {
  if (pracovnikov == 0) pracovnikov = 1;
  pracovnici_.reserve(pracovnikov);
  for (std::size_t i = 0; i < pracovnikov; ++i) pracovnici_.emplace_back([this] { pracovnik(); });
}

BehUloh::~BehUloh() {
  std::vector<std::thread> na_spojenie;
  {
    std::unique_lock zamok(zamok_);
    je_hotovo_.wait(zamok, [this] { return rozpracovane_ == 0; });
    koniec_ = true;
  }
  su_ulohy_.notify_all();
  su_prace_.notify_all();
  for (auto& v : pracovnici_) v.join();
  {
    std::unique_lock zamok(zamok_);
    je_hotovo_.wait(zamok, [this] { return blokujuce_.empty(); });
    na_spojenie.swap(skoncene_);
  }
  for (auto& v : na_spojenie) v.join();
}

void BehUloh::spusti(std::function<void()> uloha) {
  {
    std::lock_guard zamok(zamok_);
    ++rozpracovane_;
    ulohy_.push_back(std::move(uloha));
  }
  su_ulohy_.notify_one();
}

void BehUloh::spusti_blokujuco(std::function<void()> praca) {
  std::vector<std::thread> na_spojenie;
  {
    std::lock_guard zamok(zamok_);
    ++rozpracovane_;
    prace_.push_back(std::move(praca));
    na_spojenie.swap(skoncene_);
    // A job never waits for another's worker while the cap allows a new one.
    if (volnych_blokujucich_ < prace_.size() && blokujuce_.size() < najviac_blokujucich_) {
      std::thread vlakno([this] { blokujuci_pracovnik(); });
      const auto id = vlakno.get_id();
      blokujuce_.emplace(id, std::move(vlakno));
    }
  }
  su_prace_.notify_one();
  for (auto& v : na_spojenie) v.join();
}

std::size_t BehUloh::blokujucich_vlakien() const {
  std::lock_guard zamok(zamok_);
  return blokujuce_.size();
}

std::size_t BehUloh::volnych_blokujucich() const {
  std::lock_guard zamok(zamok_);
  return volnych_blokujucich_;
}

void BehUloh::zrataj_koniec() {
  bool hotovo;
  {
    std::lock_guard zamok(zamok_);
    hotovo = --rozpracovane_ == 0;
  }
  if (hotovo) je_hotovo_.notify_all();
}

void BehUloh::pracovnik() {
  for (;;) {
    std::function<void()> uloha;
    {
      std::unique_lock zamok(zamok_);
      su_ulohy_.wait(zamok, [this] { return koniec_ || !ulohy_.empty(); });
      if (ulohy_.empty()) return;
      uloha = std::move(ulohy_.front());
      ulohy_.pop_front();
    }
    vykonaj(uloha);  // what the task held goes before it counts as ended
    zrataj_koniec();
  }
}

void BehUloh::blokujuci_pracovnik() {
  std::unique_lock zamok(zamok_);
  for (;;) {
    ++volnych_blokujucich_;
    const bool ma_pracu =
        su_prace_.wait_for(zamok, NECINNOST_BLOKUJUCEHO, [this] { return koniec_ || !prace_.empty(); });
    --volnych_blokujucich_;
    if (!ma_pracu || prace_.empty()) break;
    auto praca = std::move(prace_.front());
    prace_.pop_front();
    zamok.unlock();
    vykonaj(praca);
    zamok.lock();
    if (--rozpracovane_ == 0) je_hotovo_.notify_all();
  }
  // This thread's object moves to the ones to join; it touches nothing after.
  auto ja = blokujuce_.find(std::this_thread::get_id());
  skoncene_.push_back(std::move(ja->second));
  blokujuce_.erase(ja);
  if (blokujuce_.empty()) je_hotovo_.notify_all();
}

BehUloh& beh_procesu() {
  static BehUloh* beh = new BehUloh();
  return *beh;
}
