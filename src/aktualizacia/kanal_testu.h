#pragma once
// For tests and the page stand-in: a call's channel whose one answer a
// promise receives, as "odpoved: <json>" or "odmietnutie: <text>".
#include <future>
#include <string>

#include "lib/poziadavka_stranky.h"

class KanalSlubu final : public KanalOdpovede {
 public:
  explicit KanalSlubu(std::promise<std::string>& p) : p_(p) {}
  void odpovedz(nlohmann::ordered_json h) override { p_.set_value("odpoved: " + h.dump()); }
  void odmietni(std::string t) override { p_.set_value("odmietnutie: " + t); }

 private:
  std::promise<std::string>& p_;
};
