/*
 * Checks the generated theme: the root unit chosen for a window size, that GTK parses the style
 * sheet at both root units, and what the page and tone classes resolve to on a real window.
 * ThemedWindow builds one Theme on the default screen before its window and label, dresses the
 * window as the page, and drains the main loop so styles are resolved before any test reads them.
 * Colours are compared as Gdk::RGBA built from the colour tokens.
 */
#include "ui/theme.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>
#include <pango/pango.h>

#include <cmath>
#include <string>

#include "ui/tokens.hpp"
#include "ui_support.hpp"

using namespace velto::ui;

namespace {

TEST(RootUnit, SeventeenOnlyWhenTheWindowIsBothWideAndTallEnough) {
  struct Case {
    int width, height, rootUnit;
  };
  // The cases show the threshold is inclusive on both sides: 1200×760 gives 17, but 1199×800 or
  // 1280×759 gives 16.
  const Case cases[] = {
      {1280, 800, 17}, {1199, 800, 16}, {1280, 759, 16},  {1200, 760, 17},
      {1199, 759, 16}, {390, 844, 16},  {1920, 1080, 17},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rootUnitFor(c.width, c.height), c.rootUnit) << c.width << "x" << c.height;
  }
}

TEST(ThemeCss, GtkAcceptsTheStyleSheetAtBothRootUnits) {
  for (int unit : {ROOT_UNIT, ROOT_UNIT_LARGE}) {
    auto provider = Gtk::CssProvider::create();
    std::string error;
    provider->signal_parsing_error().connect(
        [&error](const Glib::RefPtr<const Gtk::CssSection>& section, const Glib::Error& e) {
          // CssSection lines count from zero, so one is added to report the line as an editor
          // shows it.
          error += std::to_string(section->get_start_line() + 1) + ": " + e.what() + "\n";
        });
    EXPECT_NO_THROW(provider->load_from_data(themeCss(unit))) << unit;
    // On failure the whole sheet is printed, so the reported line numbers can be looked up.
    EXPECT_EQ(error, "") << themeCss(unit);
  }
}

// A window dressed as the page, on the generated style sheet.
class ThemedWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.get_style_context()->add_class(css::PAGE);
    window_.add(label_);
    window_.show_all();
    velto::testing::drain();
  }

  static Gdk::RGBA rgba(const Rgba& c) {
    Gdk::RGBA out;
    // Multiplying by 257 stretches an 8-bit channel to the full 16-bit range: 255 × 257 = 65535.
    out.set_rgba_u(c.r * 257, c.g * 257, c.b * 257);
    out.set_alpha(c.alpha);
    return out;
  }

  static Gdk::RGBA property(Gtk::Widget& widget, const char* name) {
    GdkRGBA* value = nullptr;
    GtkStyleContext* style = widget.get_style_context()->gobj();
    // Reads the property for the context's current state. GTK hands back a newly allocated copy,
    // which the caller must free.
    gtk_style_context_get(style, gtk_style_context_get_state(style), name, &value, nullptr);
    // The wrapper takes its own copy, so the value GTK returned can be freed on the next line.
    Gdk::RGBA out(value, true);
    gdk_rgba_free(value);
    return out;
  }

  // Declared before window_ and label_, so the theme exists before they are built and styled.
  Theme theme_{Gdk::Screen::get_default(), ROOT_UNIT_LARGE};
  Gtk::Window window_;
  Gtk::Label label_{"Přihláška č. 12"};
};

TEST_F(ThemedWindow, PageSetsBodyTextOnTheFloorAtTheRootUnitsBodySize) {
  struct Case {
    int rootUnit;
    double px;
  };
  // Body text is 1.125 root units: 1.125 × 17 = 19.125 and 1.125 × 16 = 18.
  for (const Case& c : {Case{17, 19.125}, Case{16, 18}}) {
    theme_.setRootUnit(c.rootUnit);
    EXPECT_EQ(property(window_, "background-color"), rgba(color::FLOOR));
    EXPECT_EQ(label_.get_style_context()->get_color(), rgba(color::INK));
    Pango::FontDescription font = label_.get_style_context()->get_font();
    EXPECT_EQ(font.get_family(), "Archivo,sans-serif");
    EXPECT_EQ(font.get_weight(), Pango::WEIGHT_NORMAL);
    EXPECT_NEAR(velto::testing::sizePx(font), c.px, 0.01) << c.rootUnit;
  }
}

TEST_F(ThemedWindow, PageTextIsDrawnInArchivo) {
  Glib::RefPtr<Pango::Layout> layout = label_.get_layout();
  PangoLayoutIter* iter = pango_layout_get_iter(layout->gobj());
  // Visits every run of every line. At the end of a line the run is null; continue still reaches
  // the while, which advances the iterator.
  do {
    PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
    if (!run) continue;
    PangoFontDescription* desc = pango_font_describe(run->item->analysis.font);
    EXPECT_STREQ(pango_font_description_get_family(desc), "Archivo");
    pango_font_description_free(desc);
  } while (pango_layout_iter_next_run(iter));
  pango_layout_iter_free(iter);
}

TEST_F(ThemedWindow, ToneClassesTakeTheTonesInkTintAndLine) {
  for (Tone tone : ALL_TONES) {
    SCOPED_TRACE(std::string(toneName(tone)));
    auto style = label_.get_style_context();
    style->add_class(toneClass(tone));
    const ToneColors& colors = toneColors(tone);
    EXPECT_EQ(style->get_color(), rgba(colors.ink));
    EXPECT_EQ(property(label_, "background-color"), rgba(colors.tint));
    EXPECT_EQ(property(label_, "border-top-color"), rgba(colors.line));
    // Removed before the next tone, so each iteration sees only its own class.
    style->remove_class(toneClass(tone));
  }
}

}  // namespace
