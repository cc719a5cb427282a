// A stand-in for the page in the update tests: sends the commands named on
// its command line, one after another, to the process's real command handler
// (the same services the window uses) and prints each answer as a line. Run
// from a temporary installed copy, so the install replaces this very file.
#include <chrono>
#include <cstdio>
#include <future>

#include "aktualizacia/kanal_testu.h"
#include "program/obsluha_procesu.h"

int main(int argc, char** argv) {
  auto obsluha = obsluha_procesu();
  for (int i = 1; i < argc; ++i) {
    std::promise<std::string> odpoved;
    auto buduca = odpoved.get_future();
    PoziadavkaStranky p{argv[i], nlohmann::json::object(), std::make_unique<KanalSlubu>(odpoved)};
    if (!obsluha(p)) {
      std::printf("neznamy: %s\n", argv[i]);
      continue;
    }
    if (buduca.wait_for(std::chrono::seconds(60)) != std::future_status::ready) return 2;
    std::printf("%s\n", buduca.get().c_str());
    std::fflush(stdout);
  }
  return 0;
}
