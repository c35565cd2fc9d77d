/*
 * Lays out text through Pango in each FontRole and reads back, run by run, the family, the weight
 * and the HarfBuzz wght and wdth axis values each run was drawn with, and whether any glyph was
 * missing. Layout owns a private Pango context and layout: set() chooses role, strength and text,
 * and runs() or widthPx() read the result. The checks cover Czech glyph coverage, tabular figures
 * and the relative widths of the roles. The last test checks that the bundled faces reach
 * fontconfig only as sealed memory files whose bytes match the program's resources.
 */
#include "ui/fonts.hpp"

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <hb-ot.h>
#include <pango/pangocairo.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui_support.hpp"

using namespace velto::ui;

namespace {

// Diacritics, an em dash and all ten digits, so a face missing any of them shows up as an unknown
// glyph or a foreign family.
constexpr const char* CZECH_LINE = "Přihláška č. 12 — ř ů ž Ě 0123456789";
constexpr double SIZE_PX = 24;

// What one run of glyphs was drawn with.
struct RunFace {
  std::string text;
  std::string family;
  int weight;
  // Both axes stay nullopt when the run's face has no such axis.
  std::optional<float> wght;
  std::optional<float> wdth;
  // Set if any glyph in the run carries Pango's unknown flag or is the empty glyph.
  bool unknownGlyph;
};

// Looks the axis up on the face, then its design coordinate on the font; nullopt only when the
// face lacks the axis.
std::optional<float> axisValue(hb_font_t* font, hb_tag_t tag) {
  hb_ot_var_axis_info_t axis;
  if (!hb_ot_var_find_axis_info(hb_font_get_face(font), tag, &axis)) return std::nullopt;
  unsigned count = 0;
  const float* coords = hb_font_get_var_coords_design(font, &count);
  // No coordinates set means the face's default instance.
  if (!coords || axis.axis_index >= count) return axis.default_value;
  return coords[axis.axis_index];
}

// Owns one context on the default Cairo font map and one layout, both released in the destructor;
// copying is deleted because two copies would unref them twice.
class Layout {
 public:
  Layout() : context_(pango_font_map_create_context(pango_cairo_font_map_get_default())) {
    layout_ = pango_layout_new(context_);
  }
  ~Layout() {
    g_object_unref(layout_);
    g_object_unref(context_);
  }
  Layout(const Layout&) = delete;
  Layout& operator=(const Layout&) = delete;

  void set(FontRole role, bool strong, const std::string& text,
           std::optional<Pango::Weight> weight = std::nullopt) {
    Pango::FontDescription desc = roleFont(role, strong);
    if (weight) desc.set_weight(*weight);
    // Absolute size in Pango units: 24 px × PANGO_SCALE (1024) is 24576.
    desc.set_absolute_size(SIZE_PX * PANGO_SCALE);
    pango_layout_set_font_description(layout_, desc.gobj());
    Pango::AttrList attrs = roleAttributes(role, strong);
    // The role's own face attribute would override the weight under test.
    if (!weight) pango_layout_set_attributes(layout_, attrs.gobj());
    pango_layout_set_text(layout_, text.c_str(), -1);
  }

  int widthPx() const {
    int w = 0;
    pango_layout_get_pixel_size(layout_, &w, nullptr);
    return w;
  }

  // Walks every run of every line; the iterator also stops at each line end, where there is no
  // run, and those stops are skipped.
  std::vector<RunFace> runs() const {
    std::vector<RunFace> out;
    const char* text = pango_layout_get_text(layout_);
    PangoLayoutIter* iter = pango_layout_get_iter(layout_);
    do {
      PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
      if (!run) continue;
      PangoFont* font = run->item->analysis.font;
      // pango_font_describe returns a new description, freed once its family and weight are copied
      // out.
      PangoFontDescription* desc = pango_font_describe(font);
      hb_font_t* hb = pango_font_get_hb_font(font);
      // The run's text is cut from the layout's text by the item's byte offset and length.
      RunFace face{std::string(text + run->item->offset, static_cast<size_t>(run->item->length)),
                   pango_font_description_get_family(desc),
                   pango_font_description_get_weight(desc),
                   axisValue(hb, HB_TAG('w', 'g', 'h', 't')),
                   axisValue(hb, HB_TAG('w', 'd', 't', 'h')),
                   false};
      for (int i = 0; i < run->glyphs->num_glyphs; ++i) {
        PangoGlyph glyph = run->glyphs->glyphs[i].glyph;
        if ((glyph & PANGO_GLYPH_UNKNOWN_FLAG) || glyph == PANGO_GLYPH_EMPTY) {
          face.unknownGlyph = true;
        }
      }
      pango_font_description_free(desc);
      out.push_back(face);
    } while (pango_layout_iter_next_run(iter));
    pango_layout_iter_free(iter);
    return out;
  }

 private:
  PangoContext* context_;
  PangoLayout* layout_ = nullptr;
};

struct RoleCase {
  const char* name;
  FontRole role;
  bool strong;
  const char* family;
  int weight;
  std::optional<float> wdth;  // only Archivo has the axis
};

// The expected weight is checked twice, against the description and, for Archivo, against the wght
// coordinate; e.g. "num strong" wants 800 and wdth 78.
const RoleCase ROLE_CASES[] = {
    {"text", FontRole::Text, false, "Archivo", 400, 100.f},
    {"text strong", FontRole::Text, true, "Archivo", 600, 100.f},
    {"name", FontRole::Name, false, "Archivo", 700, 86.f},
    {"num", FontRole::Num, false, "Archivo", 600, 78.f},
    {"num strong", FontRole::Num, true, "Archivo", 800, 78.f},
    {"mono", FontRole::Mono, false, "IBM Plex Mono", 600, std::nullopt},
    {"mono strong", FontRole::Mono, true, "IBM Plex Mono", 600, std::nullopt},
};

TEST(Fonts, EveryGlyphOfACzechLineComesFromTheRolesFaceAtItsWeightAndWidth) {
  for (const RoleCase& c : ROLE_CASES) {
    SCOPED_TRACE(c.name);
    Layout layout;
    layout.set(c.role, c.strong, CZECH_LINE);
    std::string covered;
    for (const RunFace& run : layout.runs()) {
      SCOPED_TRACE(run.text);
      covered += run.text;
      EXPECT_EQ(run.family, c.family);
      EXPECT_FALSE(run.unknownGlyph);
      EXPECT_EQ(run.weight, c.weight);
      if (c.wdth) {
        ASSERT_TRUE(run.wght && run.wdth);
        EXPECT_FLOAT_EQ(*run.wght, static_cast<float>(c.weight));
        EXPECT_FLOAT_EQ(*run.wdth, *c.wdth);
      } else {
        EXPECT_FALSE(run.wdth);
      }
    }
    // The runs' texts joined back must equal the line, so no stretch of it went unchecked.
    EXPECT_EQ(covered, CZECH_LINE);
  }
}

TEST(Fonts, MonoFacesShareOneFamilySoALighterRequestFindsTheMediumFace) {
  Layout layout;
  // WEIGHT_MEDIUM is 500, which the face found must report as its own weight.
  layout.set(FontRole::Mono, false, "AB-12", Pango::WEIGHT_MEDIUM);
  for (const RunFace& run : layout.runs()) {
    EXPECT_EQ(run.family, "IBM Plex Mono");
    EXPECT_EQ(run.weight, 500);
  }
}

TEST(Fonts, FiguresAreTabularInEveryRole) {
  for (FontRole role : {FontRole::Text, FontRole::Name, FontRole::Num, FontRole::Mono}) {
    SCOPED_TRACE(static_cast<int>(role));
    Layout ones;
    // Ten ones and ten zeros set equally wide only if the digits share one advance.
    ones.set(role, false, "1111111111");
    Layout zeros;
    zeros.set(role, false, "0000000000");
    EXPECT_EQ(ones.widthPx(), zeros.widthPx());
  }
}

TEST(Fonts, NarrowRolesSetNarrowerThanText) {
  Layout text, name, num;
  // All three at bold so that only the width axis differs; the expected order follows wdth 100, 86
  // and 78 in ROLE_CASES.
  text.set(FontRole::Text, false, CZECH_LINE, Pango::WEIGHT_BOLD);
  name.set(FontRole::Name, false, CZECH_LINE, Pango::WEIGHT_BOLD);
  num.set(FontRole::Num, false, CZECH_LINE, Pango::WEIGHT_BOLD);
  EXPECT_LT(name.widthPx(), text.widthPx());
  EXPECT_LT(num.widthPx(), name.widthPx());
}

TEST(Fonts, FacesAreHeldInSealedMemoryFilesThatFontconfigReads) {
  char** names =
      g_resources_enumerate_children("/cz/orsav/hall/fonts", G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  ASSERT_NE(names, nullptr);
  std::unique_ptr<char*, decltype(&g_strfreev)> ownedNames(names, &g_strfreev);
  // Compared by index below, so fontFiles() must list the files in the same order as the resource
  // names.
  const std::vector<std::string>& files = velto::testing::fontFiles();
  ASSERT_EQ(files.size(), 7u);  // Archivo in 3 subsets, Plex Mono 2 weights × 2
  ASSERT_EQ(g_strv_length(names), files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& path = files[i];
    SCOPED_TRACE(path);
    // No file on disk: an open file in memory, named after its face.
    char target[256] = {};
    // target was zeroed and one byte is held back, so the link text stays terminated.
    ASSERT_GT(readlink(path.c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), "/memfd:" + std::string(names[i]) + " (deleted)");
    // The path ends in the descriptor number, which fcntl then asks for its seals.
    const int fd = std::stoi(path.substr(path.rfind('/') + 1));
    const int seals = fcntl(fd, F_GET_SEALS);
    // All four seals must be set; the mask ignores any others.
    EXPECT_EQ(seals & (F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL),
              F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL);
    // The very bytes the program carries.
    GBytes* carried =
        g_resources_lookup_data((std::string("/cz/orsav/hall/fonts/") + names[i]).c_str(),
                                G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    ASSERT_NE(carried, nullptr);
    gchar* held = nullptr;
    gsize heldLength = 0;
    ASSERT_TRUE(g_file_get_contents(path.c_str(), &held, &heldLength, nullptr));
    gsize carriedLength = 0;
    const void* carriedData = g_bytes_get_data(carried, &carriedLength);
    EXPECT_TRUE(heldLength == carriedLength && std::memcmp(held, carriedData, heldLength) == 0);
    g_free(held);
    g_bytes_unref(carried);
  }
  // Every face fontconfig was given comes from those files.
  FcFontSet* set = FcConfigGetFonts(FcConfigGetCurrent(), FcSetApplication);
  ASSERT_NE(set, nullptr);
  ASSERT_GT(set->nfont, 0);
  for (int i = 0; i < set->nfont; ++i) {
    FcChar8* file = nullptr;
    ASSERT_EQ(FcPatternGetString(set->fonts[i], FC_FILE, 0, &file), FcResultMatch);
    EXPECT_NE(std::find(files.begin(), files.end(), reinterpret_cast<const char*>(file)),
              files.end())
        << file;
    // Only whole faces: each named instance would map its face once more.
    int index = 0;
    ASSERT_EQ(FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index), FcResultMatch);
    // In FC_INDEX the upper 16 bits hold the named-instance number, so 0 there means the whole
    // face.
    EXPECT_EQ(index >> 16, 0) << file;
  }
}

}  // namespace
