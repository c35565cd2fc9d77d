// Tab walks the pairing screen, the status bar, the device sheet and the
// revoked page as a keyboard user would: every stop draws its focus ring in a
// colour that stands out on its face, and no read-only fact is a stop.

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fakes/device_records.hpp"
#include "fakes/memory_kv.hpp"
#include "fakes/scripted_http.hpp"
#include "fakes/virtual_executor.hpp"
#include "screens/pairing_screen.hpp"
#include "screens/status_screen.hpp"
#include "ui/focus.hpp"
#include "ui/fonts.hpp"
#include "ui/overlay.hpp"
#include "ui/theme.hpp"
#include "ui/tokens.hpp"
#include "ui_support.hpp"

using namespace velto;
using namespace velto::screens;
using velto::testing::drain;
using velto::testing::pressKey;
using velto::testing::pumpUntil;
using velto::testing::showAndWait;

namespace {

// The window as it is drawn with its next frame, laid out.
Cairo::RefPtr<Cairo::ImageSurface> snapshot(Gtk::Window& window) {
  GdkFrameClock* frames = gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj()));
  const gint64 before = gdk_frame_clock_get_frame_counter(frames);
  window.queue_draw();
  EXPECT_TRUE(pumpUntil([&] { return gdk_frame_clock_get_frame_counter(frames) > before; }));
  drain();
  // A text may still ask for its size again from an idle after the frames
  // drained; drawn by hand, the window is laid out first.
  gtk_container_check_resize(GTK_CONTAINER(window.gobj()));
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, window.get_allocated_width(),
                                             window.get_allocated_height());
  auto cr = Cairo::Context::create(surface);
  gtk_widget_draw(GTK_WIDGET(window.gobj()), cr->cobj());
  surface->flush();
  return surface;
}

bool near(const Cairo::RefPtr<Cairo::ImageSurface>& surface, int x, int y, const ui::Rgba& c) {
  if (x < 0 || y < 0 || x >= surface->get_width() || y >= surface->get_height()) return false;
  const unsigned char* p = surface->get_data() + y * surface->get_stride() + x * 4;
  const auto close = [](int a, int b) { return std::abs(a - b) <= 10; };
  return close(p[2], c.r) && close(p[1], c.g) && close(p[0], c.b);
}

// What a stop's ring must look like: round `box` (in the window's
// coordinates), `depth` px out from its edge (negative: inside), in `color`.
struct Ring {
  Gdk::Rectangle box;
  ui::Rgba color;
  int depth;
};

// On how many of the four sides, at their middles, the ring is drawn.
int sidesRinged(const Cairo::RefPtr<Cairo::ImageSurface>& surface, const Ring& ring) {
  const Gdk::Rectangle& b = ring.box;
  const int d = ring.depth;
  const int midX = b.get_x() + b.get_width() / 2;
  const int midY = b.get_y() + b.get_height() / 2;
  const int right = b.get_x() + b.get_width() - 1;
  const int bottom = b.get_y() + b.get_height() - 1;
  return near(surface, b.get_x() - d, midY, ring.color) +
         near(surface, right + d, midY, ring.color) +
         near(surface, midX, b.get_y() - d, ring.color) +
         near(surface, midX, bottom + d, ring.color);
}

Gdk::Rectangle inWindow(Gtk::Widget& widget, Gtk::Window& window,
                        std::optional<Gdk::Rectangle> part = std::nullopt) {
  int x = 0;
  int y = 0;
  const Gdk::Rectangle r = part.value_or(
      Gdk::Rectangle(0, 0, widget.get_allocated_width(), widget.get_allocated_height()));
  widget.translate_coordinates(window, r.get_x(), r.get_y(), x, y);
  return Gdk::Rectangle(x, y, r.get_width(), r.get_height());
}

std::string describe(Gtk::Widget* w) {
  if (!w) return "(none)";
  return std::string(G_OBJECT_TYPE_NAME(w->gobj())) + " '" + velto::testing::accessibleName(*w) +
         "'";
}

// The kit's ring: 3 px, 2 px outside the edge, or inside it for what sits
// flush; the middle of its width is the pixel looked at.
constexpr int OUTSIDE = ui::focus::OFFSET + 1;
constexpr int INSIDE = ui::focus::OFFSET_INSET + 1;

class FocusWalkTest : public ::testing::Test {
 protected:
  FocusWalkTest() {
    window_.get_style_context()->add_class(ui::css::PAGE);
    window_.set_default_size(1280, 800);
    window_.add(host_);
  }

  void show(Gtk::Widget& content) {
    host_.add(content);
    content.show();
    ASSERT_TRUE(showAndWait(window_));
  }

  // Walks Tab once round from where the focus is, and at each stop checks
  // the ring `ringOf` says it draws: there with the keyboard's focus, gone
  // once a pointer was used (unless `keyboardOnly` is false for that stop).
  void walk(const std::vector<Gtk::Widget*>& expected,
            const std::function<Ring(Gtk::Widget&)>& ringOf,
            const std::function<bool(Gtk::Widget&)>& keyboardOnly = {}) {
    std::vector<Gtk::Widget*> stops;
    for (int i = 0; i < 40; ++i) {
      pressKey(window_, GDK_KEY_Tab);
      drain();
      Gtk::Widget* focus = window_.get_focus();
      if (!stops.empty() && focus == stops.front()) break;
      stops.push_back(focus);
      ASSERT_NE(focus, nullptr);
      SCOPED_TRACE("stop " + describe(focus));
      ASSERT_TRUE(window_.get_focus_visible());
      // Laid out first: where the ring goes is known only then.
      const auto shown = snapshot(window_);
      const Ring ring = ringOf(*focus);
      EXPECT_EQ(sidesRinged(shown, ring), 4);
      if (!keyboardOnly || keyboardOnly(*focus)) {
        window_.set_focus_visible(false);
        EXPECT_LT(sidesRinged(snapshot(window_), ring), 4);
        window_.set_focus_visible(true);
      }
    }
    std::vector<std::string> want;
    std::vector<std::string> got;
    for (Gtk::Widget* w : expected) want.push_back(describe(w));
    for (Gtk::Widget* w : stops) got.push_back(describe(w));
    EXPECT_EQ(got, want);
  }

  ui::Theme theme_{Gdk::Screen::get_default(), ui::ROOT_UNIT_LARGE};
  fakes::VirtualExecutor clock_;
  Gtk::Window window_;
  ui::LayerHost host_;
};

TEST_F(FocusWalkTest, ThePairingScreensCodeAndServerFieldsShowTheirRings) {
  fakes::ScriptedHttp http(clock_);
  fakes::MemoryKV kv(clock_);
  PairingScreen screen(kv, clock_, http, false, [](live::Identity) {});
  show(screen);
  Gtk::Entry& code = screen.codeInput().entry();
  Gtk::Entry& server = screen.serverInput().entry();
  ASSERT_TRUE(pumpUntil([&] { return code.is_focus(); }));
  // From the last stop, so the walk starts at the first. "Spárovat" waits
  // for a code: disabled, it is no stop.
  server.grab_focus();
  walk(
      {&code, &server},
      [&](Gtk::Widget& stop) {
        if (&stop == &code) {
          // The marked box: its 3 px ring stands outside its frame.
          return Ring{inWindow(code, window_, screen.codeInput().boxRects().front()),
                      ui::color::BLUE_TINT, 2};
        }
        return Ring{inWindow(stop, window_), ui::focus::COLOR, OUTSIDE};
      },
      [&](Gtk::Widget& stop) { return &stop != &code; });
}

class FrameWalkTest : public FocusWalkTest {
 protected:
  void open(int screenHeight, bool notice, const std::string& server = "") {
    FrameProps p;
    p.pairing = fakes::plusSeatPairing("Tablet 3");
    if (!server.empty()) p.pairing.server = server;
    p.state.lastHeardAtMs = clock_.nowMs();
    if (notice) {
      // A refusal to dismiss, and a command waiting behind it: "+1".
      p.state.lastRefusal = live::RefusedCommand{"c1", "score.submit", "closed", "Uzavřeno."};
      live::Pending waiting;
      waiting.id = "c2";
      waiting.waitingSinceMs = clock_.nowMs() - 4000;
      p.state.outbox = {waiting};
    }
    p.onUnpair = [] {};
    p.onDismissRefusal = [] {};
    frame_ = std::make_unique<StatusScreen>(clock_, std::move(p),
                                            [screenHeight]() -> std::unique_ptr<Gtk::Widget> {
                                              auto screen = std::make_unique<Gtk::Box>();
                                              screen->set_size_request(-1, screenHeight);
                                              return screen;
                                            });
    show(*frame_);
  }

  Ring barRing(Gtk::Widget& stop) {
    ui::StatusBar& bar = frame_->bar();
    if (&stop == &bar.whoWidget()) return {inWindow(stop, window_), ui::color::RAIL_INK, INSIDE};
    if (&stop == &frame_->surface()) return {inWindow(stop, window_), ui::focus::COLOR, INSIDE};
    // In the error notice everything rings in the rail's ink; its own
    // buttons inside their edges, the "Rozumím" outside.
    if (&stop == &frame_->dismissButton().control())
      return {inWindow(stop, window_), ui::color::RAIL_INK, OUTSIDE};
    return {inWindow(stop, window_), ui::color::RAIL_INK, INSIDE};
  }

  std::unique_ptr<StatusScreen> frame_;
};

TEST_F(FrameWalkTest, TheBarsWhoAndAScreenThatScrollsShowTheirRings) {
  open(3000, false);
  ui::StatusBar& bar = frame_->bar();
  frame_->surface().grab_focus();
  walk({&bar.whoWidget(), &frame_->surface()}, [&](Gtk::Widget& s) { return barRing(s); });
}

TEST_F(FrameWalkTest, AScreenThatFitsIsNoStopAndANoticesButtonsRingInItsInk) {
  open(100, true);
  ui::StatusBar& bar = frame_->bar();
  bar.whoWidget().grab_focus();
  walk({&bar.noticeBox().message(), &bar.noticeBox().more(), &frame_->dismissButton().control(),
        &bar.whoWidget()},
       [&](Gtk::Widget& s) { return barRing(s); });
}

TEST_F(FrameWalkTest, TheDeviceSheetsFactsAreNoStops) {
  open(100, false);
  static_cast<Gtk::Button&>(frame_->bar().whoWidget()).clicked();
  ui::Sheet& sheet = frame_->deviceSheet();
  ASSERT_TRUE(pumpUntil([&] { return sheet.box().get_mapped(); }));
  clock_.advance(1000);  // the sheet has slid in
  drain();
  Gtk::Widget& unpair = frame_->unpairButton().control();
  Gtk::Widget& close = sheet.closeButton().control();
  close.grab_focus();
  walk({&unpair, &close}, [&](Gtk::Widget& s) {
    return Ring{inWindow(s, window_), ui::focus::COLOR, OUTSIDE};
  });
  for (const auto& fact : frame_->factRows()) EXPECT_FALSE(fact->value->get_can_focus());
}

// On a phone the sheet fits the window and the address stays whole between
// its slashes: it may break after "//", never inside the host or its port.
TEST_F(FrameWalkTest, OnAPhoneTheDeviceSheetFitsAndItsAddressBreaksOnlyAfterASlash) {
  window_.set_default_size(390, 844);
  const std::string server = "http://127.0.0.1:36265";
  open(100, false, server);
  static_cast<Gtk::Button&>(frame_->bar().whoWidget()).clicked();
  ui::Sheet& sheet = frame_->deviceSheet();
  ASSERT_TRUE(pumpUntil([&] { return sheet.box().get_mapped(); }));
  clock_.advance(1000);
  snapshot(window_);
  EXPECT_LE(window_.get_allocated_width(), 390);
  EXPECT_LE(sheet.box().get_allocated_width(), 390);
  Gtk::Label* value = nullptr;
  for (const auto& fact : frame_->factRows()) {
    if (fact->value->get_text() == server) value = fact->value.get();
  }
  ASSERT_NE(value, nullptr);
  auto layout = value->get_layout();
  for (const auto& line : layout->get_lines()) {
    const int end = line->get_start_index() + line->get_length();
    if (end < static_cast<int>(server.size())) EXPECT_EQ(server[end - 1], '/') << end;
  }
}

TEST_F(FrameWalkTest, TheRevokedPagesButtonRingsInTheRailsInk) {
  open(100, false);
  live::ClientState revoked = frame_->state();
  revoked.connection = live::Connection::Revoked;
  frame_->setState(revoked);
  Gtk::Widget& repair = frame_->revokedPage().repair().control();
  ASSERT_TRUE(pumpUntil([&] { return repair.get_mapped(); }));
  drain();
  repair.grab_focus();
  walk({&repair}, [&](Gtk::Widget& s) {
    return Ring{inWindow(s, window_), ui::color::RAIL_INK, OUTSIDE};
  });
}

}  // namespace

namespace {

// A server address in the device sheet breaks only right after a slash, or
// not at all: never inside its host or port.
TEST(AddressBreaks, AnAddressWrapsOnlyAfterItsSlashes) {
  ui::Theme theme{Gdk::Screen::get_default(), ui::ROOT_UNIT_LARGE};
  Gtk::Label label;
  struct Case {
    const char* text;
    int widthPx;
    std::vector<std::string> lines;
  };
  for (const Case& c : {
           Case{"http://127.0.0.1:36265", 2000, {"http://127.0.0.1:36265"}},
           Case{"http://127.0.0.1:36265", 150, {"http://", "127.0.0.1:36265"}},
           Case{"http://127.0.0.1:36265", 40, {"http://", "127.0.0.1:36265"}},
           Case{"https://hala-2.local:8787/api/hall",
                150,
                {"https://", "hala-2.local:8787/", "api/hall"}},
           Case{"hala.local", 20, {"hala.local"}},
       }) {
    SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.widthPx) + " px");
    auto layout = label.create_pango_layout(c.text);
    Pango::AttrList attrs = ui::roleAttributes(ui::FontRole::Mono);
    ui::breakOnlyAfterSlashes(attrs, c.text);
    layout->set_attributes(attrs);
    layout->set_wrap(Pango::WRAP_CHAR);
    layout->set_width(c.widthPx * PANGO_SCALE);
    std::vector<std::string> lines;
    const std::string text = c.text;
    for (const auto& line : layout->get_lines()) {
      lines.push_back(text.substr(line->get_start_index(), line->get_length()));
    }
    EXPECT_EQ(lines, c.lines);
  }
}

}  // namespace
