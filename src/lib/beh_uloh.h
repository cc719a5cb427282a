#pragma once
// The asynchronous runtime of the page's long commands: a fixed set of
// runtime workers for the tasks, and blocking workers started on demand, one
// job each, for work that waits on the spooler. A task that hands work to a
// blocking worker does not hold its runtime worker meanwhile.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

class BehUloh {
 public:
  // `pracovnikov`: runtime workers (at least one); `najviac_blokujucich`:
  // the cap of simultaneous blocking workers, beyond which jobs queue.
  explicit BehUloh(std::size_t pracovnikov = predvoleny_pocet_pracovnikov(), std::size_t najviac_blokujucich = 512);
  // Waits until every task and blocking job started so far (and whatever they
  // started in turn) has ended, then stops the workers.
  ~BehUloh();
  BehUloh(const BehUloh&) = delete;
  BehUloh& operator=(const BehUloh&) = delete;

  // Runs the task on a runtime worker.
  void spusti(std::function<void()> uloha);

  // Runs `praca` on a blocking worker; its result is handed to `potom` on a
  // runtime worker.
  template <class T>
  void blokujuco(std::function<T()> praca, std::function<void(T)> potom) {
    spusti_blokujuco([this, praca = std::move(praca), potom = std::move(potom)]() mutable {
      auto vysledok = std::make_shared<T>(praca());
      spusti([potom = std::move(potom), vysledok] { potom(std::move(*vysledok)); });
    });
  }

  // Blocking workers alive at this moment (busy or idle), and the idle ones.
  std::size_t blokujucich_vlakien() const;
  std::size_t volnych_blokujucich() const;

  static std::size_t predvoleny_pocet_pracovnikov();

 private:
  void spusti_blokujuco(std::function<void()> praca);
  void pracovnik();
  void blokujuci_pracovnik();
  void zrataj_koniec();  // one task or job fewer; wakes the destructor

  mutable std::mutex zamok_;
  std::condition_variable su_ulohy_;
  std::condition_variable su_prace_;
  std::condition_variable je_hotovo_;
  std::deque<std::function<void()>> ulohy_;
  std::deque<std::function<void()>> prace_;
  std::vector<std::thread> pracovnici_;
  std::unordered_map<std::thread::id, std::thread> blokujuce_;
  std::vector<std::thread> skoncene_;  // blocking workers that went idle for good, to join
  std::size_t volnych_blokujucich_ = 0;
  std::size_t najviac_blokujucich_;
  std::size_t rozpracovane_ = 0;  // tasks and jobs queued or running
  bool koniec_ = false;
};

// The process's runtime: created by its first use, never destroyed, so the
// end of the process never waits for a spooler job.
BehUloh& beh_procesu();
