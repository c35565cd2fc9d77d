#pragma once

// A command as a screen would hand it to the live client's submit: the logic
// modules build these, so a test can read exactly what a button sends.

#include <string>

#include <nlohmann/json.hpp>

namespace velto::screens {

struct CommandDraft {
  std::string type;
  nlohmann::json data;
  friend bool operator==(const CommandDraft&, const CommandDraft&) = default;
};

}  // namespace velto::screens
