// The glyphs: every one is in the resources and draws in the ink it is given,
// with the hall's stroke, and the Icon widget is never heard.

#include "ui/icons.hpp"

#include <cairomm/surface.h>
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>

#include <librsvg/rsvg.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "kit_fixture.hpp"

using namespace velto::ui;

namespace {

Cairo::RefPtr<Cairo::ImageSurface> render(Glyph glyph, int side, const Gdk::RGBA& ink) {
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, side, side);
  auto cr = Cairo::Context::create(surface);
  drawGlyph(cr, glyph, 0, 0, side, ink);
  surface->flush();
  return surface;
}

double alphaAt(const Cairo::RefPtr<Cairo::ImageSurface>& s, int x, int y) {
  const unsigned char* px = s->get_data() + y * s->get_stride() + x * 4;
  return px[3] / 255.0;
}

TEST(Glyphs, EveryGlyphIsInTheResourcesAndDrawsSomething) {
  std::set<std::string> names;
  for (Glyph glyph : ALL_GLYPHS) {
    SCOPED_TRACE(std::string(glyphFileName(glyph)));
    names.insert(std::string(glyphFileName(glyph)));
    auto surface = render(glyph, 24, Gdk::RGBA("#0b1533"));
    double ink = 0;
    for (int y = 0; y < 24; ++y) {
      for (int x = 0; x < 24; ++x) ink += alphaAt(surface, x, y);
    }
    EXPECT_GT(ink, 10);
  }
  EXPECT_EQ(names.size(), ALL_GLYPHS.size());
}

// The glyph as librsvg draws it, its colour and stroke given by a style sheet.
Cairo::RefPtr<Cairo::ImageSurface> renderBySvgLibrary(Glyph glyph, int side) {
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, side, side);
  auto cr = Cairo::Context::create(surface);
  GBytes* bytes =
      g_resources_lookup_data(glyphResource(glyph).c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  gsize length = 0;
  const auto* data = static_cast<const guint8*>(g_bytes_get_data(bytes, &length));
  RsvgHandle* handle = rsvg_handle_new_from_data(data, length, nullptr);
  char style[96];
  std::snprintf(style, sizeof style, "svg { color: #000; stroke-width: %gpx; }",
                velto::ui::kit::icon::STROKE);
  rsvg_handle_set_stylesheet(handle, reinterpret_cast<const guint8*>(style), std::strlen(style),
                             nullptr);
  RsvgRectangle viewport{0, 0, double(side), double(side)};
  rsvg_handle_render_document(handle, cr->cobj(), &viewport, nullptr);
  g_object_unref(handle);
  g_bytes_unref(bytes);
  surface->flush();
  return surface;
}

TEST(Glyphs, EveryGlyphLooksAsAGeneralSvgRendererDrawsIt) {
  for (Glyph glyph : ALL_GLYPHS) {
    for (int side : {16, 23, 48}) {
      SCOPED_TRACE(std::string(glyphFileName(glyph)) + " at " + std::to_string(side));
      auto ours = render(glyph, side, Gdk::RGBA("#000000"));
      auto theirs = renderBySvgLibrary(glyph, side);
      double ink = 0, apart = 0, worst = 0;
      for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
          const double a = alphaAt(ours, x, y), b = alphaAt(theirs, x, y);
          ink += b;
          apart += std::fabs(a - b);
          worst = std::max(worst, std::fabs(a - b));
        }
      }
      ASSERT_GT(ink, 1);
      // Curves are flattened a little differently; a stroke out of place
      // would put a tenth or more of the ink apart.
      EXPECT_LT(apart / ink, 0.06);
      EXPECT_LT(worst, 0.2);
    }
  }
}

TEST(Glyphs, TheStrokeIs2Point25OnTheGridAtAnySize) {
  // Minus is one horizontal line across the middle: its ink in one column is
  // the stroke's width.
  for (int side : {24, 48, 96}) {
    SCOPED_TRACE(side);
    auto surface = render(Glyph::Minus, side, Gdk::RGBA("#000000"));
    double column = 0;
    for (int y = 0; y < side; ++y) column += alphaAt(surface, side / 2, y);
    EXPECT_NEAR(column, 2.25 * side / 24, 0.1 * side / 24);
  }
}

TEST(Glyphs, TheInkIsTheOneGiven) {
  auto surface = render(Glyph::Minus, 48, Gdk::RGBA("#0b6e4e"));
  const unsigned char* px = surface->get_data() + 24 * surface->get_stride() + 24 * 4;
  ASSERT_EQ(px[3], 255);
  EXPECT_EQ(px[2], 0x0b);  // ARGB32 is stored B, G, R, A on little endian
  EXPECT_EQ(px[1], 0x6e);
  EXPECT_EQ(px[0], 0x4e);
}

class IconTest : public velto::testing::KitWindow {};

TEST_F(IconTest, WithoutASizeItIs115TimesTheTextAroundIt) {
  Icon free(Glyph::Check);
  Icon fixed(Glyph::Check, 22);
  show(free, fixed);
  // Body text on the page: 1.125 root units at 17 px.
  EXPECT_EQ(free.get_allocated_height(), static_cast<int>(std::lround(1.15 * 1.125 * 17)));
  EXPECT_EQ(fixed.get_allocated_width(), 22);
  EXPECT_EQ(fixed.get_allocated_height(), 22);
  EXPECT_FALSE(free.get_can_focus());
}

TEST_F(IconTest, ItFollowsTheTextAroundItWhenThatChangesSize) {
  Icon free(Glyph::Check);
  show(free);
  const int before = free.side();
  auto bigger = Gtk::CssProvider::create();
  bigger->load_from_data(".icon-test-bigger { font-size: 34px; }");
  auto screen = Gdk::Screen::get_default();
  Gtk::StyleContext::add_provider_for_screen(screen, bigger, GTK_STYLE_PROVIDER_PRIORITY_USER);
  box_.get_style_context()->add_class("icon-test-bigger");
  EXPECT_TRUE(velto::testing::pumpUntil([&] { return free.side() != before; }));
  EXPECT_EQ(free.side(), static_cast<int>(std::lround(1.15 * 34)));
  EXPECT_TRUE(
      velto::testing::pumpUntil([&] { return free.get_allocated_height() == free.side(); }));
  Gtk::StyleContext::remove_provider_for_screen(screen, bigger);
}

TEST_F(IconTest, ItIsHiddenFromAssistiveTechnology) {
  Icon icon(Glyph::CircleCheck);
  show(icon);
  EXPECT_EQ(velto::testing::accessibleRole(icon), ATK_ROLE_REDUNDANT_OBJECT);
  EXPECT_EQ(velto::testing::accessibleName(icon), "");
  EXPECT_FALSE(velto::testing::accessibleState(icon, ATK_STATE_SHOWING));
  EXPECT_FALSE(velto::testing::accessibleState(icon, ATK_STATE_VISIBLE));
}

}  // namespace
