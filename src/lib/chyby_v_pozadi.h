#pragma once
// Failures of work that goes on after its command has answered (a file-manager
// opener that fails after the command's wait), kept for the page: the page
// asks for the next one with a call that stays open until there is one.
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "lib/poziadavka_stranky.h"

class ChybyVPozadi {
 public:
  // Text of a refused call that a newer one took the place of.
  static constexpr std::string_view NAHRADENA = "Na chyby v pozadí čaká novšie volanie";

  // A failure's text, from any thread: to the waiting call, else kept for the next.
  void oznam(std::string text);
  // The page's call: answered with the oldest failure not yet given, at once
  // or when one comes. A newer call takes the place of one still waiting
  // (a page loaded again), which is refused with NAHRADENA.
  void cakaj(std::unique_ptr<KanalOdpovede> kanal);

 private:
  std::mutex zamok_;
  std::deque<std::string> neodovzdane_;
  std::unique_ptr<KanalOdpovede> cakajuci_;
};
