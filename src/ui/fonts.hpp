#pragma once

// The hall's two type faces, compiled into the program, and the four font
// roles built on them.

#include <pangomm/attrlist.h>
#include <pangomm/fontdescription.h>

#include <string>
#include <vector>

#include "ui/tokens.hpp"

namespace velto::ui {

// Registers the faces of the program's resources with fontconfig for the
// life of this object. Construct it once, before GTK measures or draws any
// text. Fontconfig, FreeType and HarfBuzz read faces only by a file's path,
// so each face is held in a sealed file in memory and named by its path
// under /proc/self/fd: nothing is written to disk at any start, and nothing
// is left behind when the process is killed.
// Throws std::runtime_error when the faces cannot be held or registered.
class AppFonts {
 public:
  AppFonts();
  ~AppFonts();
  AppFonts(const AppFonts&) = delete;
  AppFonts& operator=(const AppFonts&) = delete;

  // The faces' paths, as fontconfig knows them.
  const std::vector<std::string>& files() const { return files_; }

 private:
  void closeFiles() noexcept;

  std::vector<int> fds_;
  std::vector<std::string> files_;
};

// The role's face: family, weight and width, without a size (callers set it,
// or it comes from the surrounding style). Strong is the role's heavier weight
// where it has one.
Pango::FontDescription roleFont(FontRole role, bool strong = false);

// What a label needs to show text in a role: the role's face plus tabular
// figures (OpenType features live outside a font description). GTK 3's CSS
// cannot set a variable font's width, so widgets take the role this way.
Pango::AttrList roleAttributes(FontRole role, bool strong = false);

// Adds to `attributes` what keeps an address such as a server URL whole
// between its slashes: a wrapping label breaks it only right after a slash,
// and never adds a hyphen. "http://127.0.0.1:8787" may break after "//",
// never inside the host or its port.
void breakOnlyAfterSlashes(Pango::AttrList& attributes, const Glib::ustring& text);

}  // namespace velto::ui
