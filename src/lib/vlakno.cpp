/*
 * Runs one function on a new pthread with a chosen stack size and thread name, then blocks until
 * it ends. The name and function reach the thread through an Uloha on the caller's stack, which
 * stays valid only because the caller joins before returning.
 */
#include "lib/vlakno.h"

#include <pthread.h>

#include <cstring>

namespace {

struct Uloha {
  const char* meno;
  const std::function<void()>* telo;
};

void* beh(void* p) {
  auto* uloha = static_cast<Uloha*>(p);
  // Linux limits thread names to 15 bytes.
  char meno[16] = {};
  // The buffer starts zeroed and at most 15 bytes are copied, so it always ends in a terminator;
  // "kontext-aplikacie-dlhe" becomes "kontext-aplikac".
  std::strncpy(meno, uloha->meno, sizeof meno - 1);
  pthread_setname_np(pthread_self(), meno);
  (*uloha->telo)();
  return nullptr;
}

}  // namespace

bool spusti_na_vlakne(std::size_t zasobnik, const char* meno, const std::function<void()>& telo) {
  pthread_attr_t atributy;
  if (pthread_attr_init(&atributy) != 0) return false;
  bool ok = pthread_attr_setstacksize(&atributy, zasobnik) == 0;
  pthread_t vlakno;
  Uloha uloha{meno, &telo};
  ok = ok && pthread_create(&vlakno, &atributy, beh, &uloha) == 0;
  // The attributes are needed only by pthread_create, so they are released whether or not it
  // succeeded.
  pthread_attr_destroy(&atributy);
  if (!ok) return false;
  pthread_join(vlakno, nullptr);
  return true;
}
