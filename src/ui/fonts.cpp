#include "ui/fonts.hpp"

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <gio/gio.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace velto::ui {

namespace {

constexpr const char* FONTS_RESOURCE = "/cz/orsav/hall/fonts";
// Where this process sees its own open files by path; fontconfig, FreeType
// and HarfBuzz open the faces by these paths.
constexpr const char* OWN_FILES = "/proc/self/fd/";

// The Fontsource builds name their families after their default instance:
// the variable Archivo says "Archivo SemiBold" and the two Plex Mono weights
// are separate families "IBM Plex Mono Medium" and "IBM Plex Mono SemiBold".
// Pango would read "SemiBold" in a family as a weight and fall back to another
// face. We rename them as fontconfig scans our own files (the rule matches
// only files among our open descriptors), so the rest of the program says "Archivo" and
// "IBM Plex Mono", and a lighter mono request falls to the 500 face.
struct Rename {
  const char* declared;
  const char* family;
};
constexpr Rename RENAMES[] = {
    {"Archivo SemiBold", FAMILY_ARCHIVO},
    {"IBM Plex Mono Medium", FAMILY_PLEX_MONO},
    {"IBM Plex Mono SemiBold", FAMILY_PLEX_MONO},
};

struct GFreeDeleter {
  void operator()(void* p) const { g_free(p); }
};
using GChars = std::unique_ptr<char, GFreeDeleter>;

[[noreturn]] void failErrno(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// A sealed file in memory holding `length` bytes of `data`: nothing on disk,
// nothing left behind when the process dies, and nobody can change the face
// after fontconfig has read it.
int sealedMemoryFile(const char* name, const void* data, gsize length) {
  const int fd = memfd_create(name, MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) failErrno(std::string("cannot hold ") + name + " in memory");
  const char* bytes = static_cast<const char*>(data);
  for (gsize done = 0; done < length;) {
    const ssize_t wrote = write(fd, bytes + done, length - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      const int saved = errno;
      close(fd);
      errno = saved;
      failErrno(std::string("cannot hold ") + name + " in memory");
    }
    done += static_cast<gsize>(wrote);
  }
  if (fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
    const int saved = errno;
    close(fd);
    errno = saved;
    failErrno(std::string("cannot seal ") + name);
  }
  return fd;
}

[[noreturn]] void fail(const std::string& what, GError* error) {
  std::string message = what;
  if (error) {
    message += ": ";
    message += error->message;
    g_error_free(error);
  }
  throw std::runtime_error(message);
}

std::string renameRules() {
  GChars escapedDir(g_markup_escape_text(OWN_FILES, -1));
  std::string xml =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
      "<fontconfig>\n";
  for (const Rename& r : RENAMES) {
    xml += "<match target=\"scan\">";
    xml += "<test name=\"file\" compare=\"contains\"><string>";
    xml += escapedDir.get();
    xml += "</string></test>";
    xml += "<test name=\"family\"><string>";
    xml += r.declared;
    xml += "</string></test>";
    xml += "<edit name=\"family\" mode=\"assign\" binding=\"same\"><string>";
    xml += r.family;
    xml += "</string></edit></match>\n";
  }
  xml += "</fontconfig>\n";
  return xml;
}

// Fontconfig lists a variable face once whole and once for each of its named
// instances (Regular, Bold, ...). Pango would take the instance nearest each
// weight asked for, and each instance opens and maps the face again, eight
// times over for the Archivo faces a role screen uses. The whole face drawn
// at the same weight on its axis gives the same outlines, from one mapping.
void keepOnlyWholeVariableFaces(FcConfig* config) {
  FcFontSet* set = FcConfigGetFonts(config, FcSetApplication);
  if (!set) return;
  int kept = 0;
  for (int i = 0; i < set->nfont; ++i) {
    int index = 0;
    FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
    // FreeType numbers a named instance in the upper half of the index.
    if ((index >> 16) != 0) {
      FcPatternDestroy(set->fonts[i]);
      continue;
    }
    set->fonts[kept++] = set->fonts[i];
  }
  set->nfont = kept;
}

}  // namespace

AppFonts::AppFonts() {
  GError* error = nullptr;
  try {
    FcConfig* config = FcConfigGetCurrent();
    const std::string rules = renameRules();
    if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(rules.c_str()),
                                        FcTrue)) {
      throw std::runtime_error("cannot load the type face names");
    }

    char** names =
        g_resources_enumerate_children(FONTS_RESOURCE, G_RESOURCE_LOOKUP_FLAGS_NONE, &error);
    if (!names) fail("the program carries no type faces", error);
    std::unique_ptr<char*, decltype(&g_strfreev)> ownedNames(names, &g_strfreev);

    for (char** name = names; *name; ++name) {
      std::string resource = std::string(FONTS_RESOURCE) + "/" + *name;
      GBytes* bytes =
          g_resources_lookup_data(resource.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, &error);
      if (!bytes) fail("cannot read " + resource, error);
      std::unique_ptr<GBytes, decltype(&g_bytes_unref)> ownedBytes(bytes, &g_bytes_unref);

      gsize length = 0;
      const void* data = g_bytes_get_data(bytes, &length);
      fds_.push_back(sealedMemoryFile(*name, data, length));
      std::string path = OWN_FILES + std::to_string(fds_.back());
      files_.push_back(path);
      if (!FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.c_str()))) {
        throw std::runtime_error("fontconfig cannot read " + resource);
      }
    }
    if (files_.empty()) throw std::runtime_error("the program carries no type faces");
    keepOnlyWholeVariableFaces(config);
  } catch (...) {
    closeFiles();
    throw;
  }
}

AppFonts::~AppFonts() {
  closeFiles();
}

void AppFonts::closeFiles() noexcept {
  for (int fd : fds_) close(fd);
  fds_.clear();
  files_.clear();
}

Pango::FontDescription roleFont(FontRole role, bool strong) {
  const FontRoleStyle& style = fontRoleStyle(role);
  Pango::FontDescription desc;
  desc.set_family(style.families);
  desc.set_weight(static_cast<Pango::Weight>(strong ? style.strongWeight : style.weight));
  desc.set_style(Pango::STYLE_NORMAL);
  if (style.widthPercent != width::NORMAL) {
    // Pango's stretch steps (87.5 %, 75 %) miss our widths, so the axis is set directly.
    desc.set_variations("wdth=" + std::to_string(style.widthPercent));
  }
  return desc;
}

void breakOnlyAfterSlashes(Pango::AttrList& attributes, const Glib::ustring& text) {
  const std::string& bytes = text.raw();
  // Pango keeps breaks off strictly inside each run of text given no breaks,
  // so every run reaching from just after one slash to just after the next
  // leaves the break between runs, after a slash, as the only one.
  const auto keepWhole = [&](std::size_t start, std::size_t end) {
    if (end <= start) return;
    PangoAttribute* attr = pango_attr_allow_breaks_new(FALSE);
    attr->start_index = static_cast<guint>(start);
    attr->end_index = static_cast<guint>(end);
    pango_attr_list_insert(attributes.gobj(), attr);
  };
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const bool slashEnds = bytes[i] == '/' && (i + 1 == bytes.size() || bytes[i + 1] != '/');
    if (slashEnds) {
      keepWhole(start, i + 1);
      start = i + 1;
    }
  }
  keepWhole(start, bytes.size());
  PangoAttribute* hyphens = pango_attr_insert_hyphens_new(FALSE);
  hyphens->start_index = 0;
  hyphens->end_index = static_cast<guint>(bytes.size());
  pango_attr_list_insert(attributes.gobj(), hyphens);
}

Pango::AttrList roleAttributes(FontRole role, bool strong) {
  Pango::AttrList list;
  Pango::Attribute face = Pango::Attribute::create_attr_font_desc(roleFont(role, strong));
  Pango::Attribute features = Pango::Attribute::create_attr_font_features(font::FEATURES);
  list.insert(face);
  list.insert(features);
  return list;
}

}  // namespace velto::ui
