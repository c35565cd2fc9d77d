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

// The pixels of `surface` (any kind) as an image: a window's live on the X server.
Cairo::RefPtr<Cairo::ImageSurface> pixelsOf(cairo_surface_t* surface, int w, int h) {
  auto image = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
  auto cr = Cairo::Context::create(image);
  cr->set_operator(Cairo::OPERATOR_SOURCE);
  cairo_set_source_surface(cr->cobj(), surface, 0, 0);
  cr->paint();
  image->flush();
  return image;
}

// How many pixels of two same-sized images differ, and by how much at most
// in their cover and in their colour.
struct Apart {
  int pixels = 0;
  int alpha = 0;
  int colour = 0;
};
Apart apart(const Cairo::RefPtr<Cairo::ImageSurface>& a,
            const Cairo::RefPtr<Cairo::ImageSurface>& b) {
  Apart out;
  for (int y = 0; y < a->get_height(); ++y) {
    const unsigned char* pa = a->get_data() + y * a->get_stride();
    const unsigned char* pb = b->get_data() + y * b->get_stride();
    for (int x = 0; x < a->get_width(); ++x) {
      bool differs = false;
      for (int i = 0; i < 4; ++i) {
        const int d = std::abs(pa[4 * x + i] - pb[4 * x + i]);
        int& most = i == 3 ? out.alpha : out.colour;
        most = std::max(most, d);
        differs = differs || d;
      }
      out.pixels += differs;
    }
  }
  return out;
}

// A place and a size for a glyph, in user units, on a surface at a device scale.
struct Placing {
  double x, y, side, scale;
  const char* ink;
};

// Draws each placing twice, kept and stroked, on surfaces `make` gives, each
// over a ground that is not blank, and hands both pictures to `check`.
template <class Make, class Check>
void drawBothWays(Make make, const std::vector<Placing>& placings, Check check) {
  for (const Placing& p : placings) {
    for (Glyph glyph : ALL_GLYPHS) {
      SCOPED_TRACE(std::string(glyphFileName(glyph)) + " at " + std::to_string(p.x) + "," +
                   std::to_string(p.y) + " side " + std::to_string(p.side) + " scale " +
                   std::to_string(p.scale) + " in " + p.ink);
      const int w = static_cast<int>(std::ceil((p.x + p.side) * p.scale)) + 6;
      const int h = static_cast<int>(std::ceil((p.y + p.side) * p.scale)) + 6;
      Cairo::RefPtr<Cairo::ImageSurface> pictures[2];
      for (int kept = 0; kept < 2; ++kept) {
        cairo_surface_t* surface = make(w, h);
        cairo_surface_set_device_scale(surface, p.scale, p.scale);
        {
          auto cr =
              Cairo::Context::create(Cairo::RefPtr<Cairo::Surface>(new Cairo::Surface(surface)));
          cr->set_source_rgb(0.93, 0.95, 1.0);
          cr->paint();
          (kept ? drawGlyph : strokeGlyph)(cr, glyph, p.x, p.y, p.side, Gdk::RGBA(p.ink));
        }
        cairo_surface_set_device_scale(surface, 1, 1);
        pictures[kept] = pixelsOf(surface, w, h);
      }
      check(pictures[0], pictures[1]);
    }
  }
}

// Sizes, places within the pixel, scales and inks in an order that draws each
// glyph again with only one of them changed: a mask kept for the one before
// would show.
const std::vector<Placing> PLACINGS{
    {0, 0, 16, 1, "#0b1533"},
    {0, 0, 16, 1, "#1436b9"},
    {0, 0, 20, 1, "#1436b9"},
    {0.5, 0.5, 20, 1, "#1436b9"},
    {3.25, 7.75, 20, 1, "#1436b9"},
    {0.5, 0.5, 20, 2, "#1436b9"},
    {0.5, 0.5, 20, 2, "rgba(11,110,78,0.55)"},
    {2, 1, 48, 1, "#8a1240"},
};

// In memory, pixman rounds a colour through a mask a step apart from a
// stroke's own spans now and then: the cover is the same, a channel at most
// one in 255 apart.
TEST(Glyphs, KeptMasksPaintWhatStrokingPaintsOnAnImage) {
  drawBothWays([](int w, int h) { return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h); },
               PLACINGS,
               [](const auto& stroked, const auto& kept) {
                 const Apart a = apart(stroked, kept);
                 EXPECT_EQ(a.alpha, 0);
                 EXPECT_LE(a.colour, 1);
               });
}

class IconTest : public velto::testing::KitWindow {};

TEST_F(IconTest, KeptMasksPaintWhatStrokingPaintsOnTheXServer) {
  Gtk::Label here("x");
  show(here);
  auto gdkWindow = window_.get_window();
  drawBothWays(
      [&](int w, int h) {
        return gdk_window_create_similar_surface(gdkWindow->gobj(), CAIRO_CONTENT_COLOR, w, h);
      },
      PLACINGS,
      [](const auto& stroked, const auto& kept) { EXPECT_EQ(apart(stroked, kept).pixels, 0); });
}

TEST_F(IconTest, AGlyphTurnedOrStretchedIsStrokedAsItIs) {
  auto stroked = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 40, 40);
  auto kept = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 40, 40);
  for (auto* s : {&stroked, &kept}) {
    auto cr = Cairo::Context::create(*s);
    cr->translate(20, 20);
    cr->rotate(0.3);
    cr->scale(1, 1.4);
    (s == &kept ? drawGlyph : strokeGlyph)(cr, Glyph::Hourglass, -10, -10, 20,
                                           Gdk::RGBA("#0b1533"));
    (*s)->flush();
  }
  EXPECT_EQ(apart(stroked, kept).pixels, 0);
}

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
