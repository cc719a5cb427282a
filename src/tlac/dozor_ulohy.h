#pragma once
// Watching a job while its document is sent. The spooler keeps taking a
// document whatever becomes of its job or queue meanwhile, so the sender asks
// how they stand, at most once an interval, and stops at the first reason. A
// short document is sent before the first interval ends, and a job can be
// cancelled once it is closed: following the jobs taken whole (tlac/davky.h)
// is what catches those.
#include <chrono>
#include <functional>
#include <optional>

#include "tlac/spooler.h"

// How often a job being sent is looked at: a stopped job stops well within a
// second, and a short job is asked about only once it is closed.
inline constexpr std::chrono::milliseconds INTERVAL_DOZORU{250};

class DozorUlohy {
 public:
  using Hodiny = std::function<std::chrono::steady_clock::time_point()>;
  // Asks the spooler how the job and its queue stand: why the job cannot go
  // on, or none while all is well. A job held, pending, printing or finished,
  // and a queue paused, give none.
  using Pohlad = std::function<std::optional<KodSpoolera>()>;

  explicit DozorUlohy(Pohlad pozri, std::chrono::milliseconds interval = INTERVAL_DOZORU,
                      Hodiny hodiny = [] { return std::chrono::steady_clock::now(); });

  // Asks once the interval has passed since the start or the last ask, or at
  // once with `hned` (a step that failed). A reason found stays; no more asks.
  const std::optional<KodSpoolera>& skontroluj(bool hned = false);

  const std::optional<KodSpoolera>& prerusenie() const { return prerusenie_; }

 private:
  Pohlad pozri_;
  std::chrono::milliseconds interval_;
  Hodiny hodiny_;
  std::chrono::steady_clock::time_point naposledy_;
  std::optional<KodSpoolera> prerusenie_;
};
