/*
 * Hands failure texts to the page's call under one lock. A text goes to the waiting channel or
 * queues, and a call takes the oldest queued text or waits.
 */
#include "lib/chyby_v_pozadi.h"

#include <utility>

void ChybyVPozadi::oznam(std::string text) {
  std::unique_ptr<KanalOdpovede> kanal;
  {
    std::lock_guard<std::mutex> z(zamok_);
    if (!cakajuci_) {
      neodovzdane_.push_back(std::move(text));
      return;
    }
    kanal = std::move(cakajuci_);
  }
  // Answered outside the lock: the channel hands the reply on to the shell.
  kanal->odpovedz(std::move(text));
}

void ChybyVPozadi::cakaj(std::unique_ptr<KanalOdpovede> kanal) {
  std::unique_ptr<KanalOdpovede> nahradeny;
  std::string text;
  {
    std::lock_guard<std::mutex> z(zamok_);
    if (neodovzdane_.empty()) {
      nahradeny = std::exchange(cakajuci_, std::move(kanal));
    } else {
      text = std::move(neodovzdane_.front());
      neodovzdane_.pop_front();
    }
  }
  if (nahradeny) nahradeny->odmietni(std::string(NAHRADENA));
  // The channel is null here when it became the waiter, so only a call served from the queue is
  // answered at this point.
  if (kanal) kanal->odpovedz(std::move(text));
}
