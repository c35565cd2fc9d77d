#pragma once

// Small per-device preferences (the moderator's view mode): a choice that
// belongs to whoever holds the tablet. Losing one costs nothing, so they live
// in a key file under the user's config dir, apart from the durable store.

#include <optional>
#include <string>
#include <string_view>

namespace velto::platform {

class Preferences {
 public:
  virtual ~Preferences() = default;
  // None when nothing is stored or the store cannot be read.
  virtual std::optional<std::string> get(std::string_view key) const = 0;
  // False when the value could not be written.
  virtual bool set(std::string_view key, std::string_view value) = 0;
};

// A GKeyFile at `path`, read on every get and rewritten whole (atomically) on
// every set, so two screens never keep stale copies of each other's choices.
class KeyFilePreferences final : public Preferences {
 public:
  explicit KeyFilePreferences(std::string path);
  std::optional<std::string> get(std::string_view key) const override;
  bool set(std::string_view key, std::string_view value) override;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// "{user config dir}/velto-hall/preferences.ini".
std::string defaultPreferencesPath();

}  // namespace velto::platform
