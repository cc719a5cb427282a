#pragma once
// One command call from the page as the window shell delivers it: the name,
// the arguments (a JSON value, normally an object) and the channel through
// which exactly one reply or rejection goes back.
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

// The shell's side of one call. Either method may be called from any thread,
// once in all; the shell carries the answer to the page on its UI thread.
class KanalOdpovede {
 public:
  virtual ~KanalOdpovede() = default;
  virtual void odpovedz(nlohmann::ordered_json hodnota) = 0;
  virtual void odmietni(std::string text) = 0;
};

struct PoziadavkaStranky {
  std::string prikaz;
  nlohmann::json argumenty;
  std::unique_ptr<KanalOdpovede> kanal;
};

// The handler the shell calls on its UI thread. True: the request was taken
// over (its channel moved out and answered now or by a task). False: the name
// is unknown and the request is left untouched; the shell rejects it with
// "Command {name} not found".
using ObsluhaPrikazov = std::function<bool(PoziadavkaStranky&)>;
