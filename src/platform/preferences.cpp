#include "platform/preferences.hpp"

#include <glib.h>

#include <memory>
#include <utility>

namespace velto::platform {

namespace {

// Every preference sits in one group; the keys carry their own namespace.
constexpr const char* GROUP = "preferences";

struct KeyFileFree {
  void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
using KeyFile = std::unique_ptr<GKeyFile, KeyFileFree>;

// The file as it stands; an empty one when it is missing or unreadable (a
// damaged file is then replaced by the next write, which is all a
// preference is worth).
KeyFile load(const std::string& path) {
  KeyFile file(g_key_file_new());
  g_key_file_load_from_file(file.get(), path.c_str(), G_KEY_FILE_KEEP_COMMENTS, nullptr);
  return file;
}

}  // namespace

KeyFilePreferences::KeyFilePreferences(std::string path) : path_(std::move(path)) {}

std::optional<std::string> KeyFilePreferences::get(std::string_view key) const {
  const KeyFile file = load(path_);
  const std::string name(key);
  gchar* value = g_key_file_get_string(file.get(), GROUP, name.c_str(), nullptr);
  if (!value) return std::nullopt;
  std::string result(value);
  g_free(value);
  return result;
}

bool KeyFilePreferences::set(std::string_view key, std::string_view value) {
  const KeyFile file = load(path_);
  const std::string name(key);
  const std::string text(value);
  g_key_file_set_string(file.get(), GROUP, name.c_str(), text.c_str());

  gchar* dir = g_path_get_dirname(path_.c_str());
  const bool dirOk = g_mkdir_with_parents(dir, 0700) == 0;
  g_free(dir);
  if (!dirOk) return false;
  return g_key_file_save_to_file(file.get(), path_.c_str(), nullptr);
}

std::string defaultPreferencesPath() {
  gchar* path = g_build_filename(g_get_user_config_dir(), "velto-hall", "preferences.ini", nullptr);
  std::string result(path);
  g_free(path);
  return result;
}

}  // namespace velto::platform
