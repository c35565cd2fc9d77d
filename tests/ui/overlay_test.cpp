/*
 * Drives the layer system in a real, shown window: sheets and dialogs opened over a page, stacked
 * in modalLayerStack, closed by Escape or by a tap beside them, with focus kept inside each layer
 * and handed back to the control that opened it. The confirmation tests go through
 * ConfirmProvider, whose onConfirm hands each press a ConfirmSettle that the test calls later with
 * an exception or with nullptr, and through SuspendLayers regions that hide or close their layers.
 * Input is real: keys through pressKey, taps through click, and wheel turns through xdotool on the
 * X server. Slide timing runs on a VirtualExecutor, so a slide can be stopped at exactly half its
 * duration.
 */
#include "ui/overlay.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/settings.h>
#include <gtkmm/window.h>

#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "fakes/virtual_executor.hpp"
#include "ui/confirm.hpp"
#include "ui/dialog.hpp"
#include "ui/layout.hpp"
#include "ui/sheet.hpp"
#include "ui/state_style.hpp"
#include "ui/theme.hpp"
#include "ui/tokens.hpp"
#include "ui_support.hpp"

// Last: Xlib defines words that clash with the test framework.
#include <gdk/gdkx.h>
#undef None
#undef Bool
#undef Status
#undef True
#undef False

using namespace velto::ui;
using velto::testing::accessibleAttribute;
using velto::testing::accessibleRole;
using velto::testing::accessibleState;
using velto::testing::click;
using velto::testing::drain;
using velto::testing::pressKey;
using velto::testing::pumpUntil;
using velto::testing::showAndWait;

namespace {

// A window as the application has it: the layer host, a confirmation region
// in it, and a screen with the control that opens things.
class OverlayTest : public ::testing::Test {
 protected:
  // Builds window, host, provider and page from the inside out, shows the window and waits until
  // it is on screen, then focuses opener_ so each layer has a focused control to start from and to
  // return focus to.
  OverlayTest() : page_(Gtk::ORIENTATION_VERTICAL, 8), opener_("Otevřít") {
    window_.get_style_context()->add_class(css::PAGE);
    window_.set_default_size(1000, 700);
    page_.pack_start(opener_, Gtk::PACK_SHRINK);
    page_.pack_start(other_, Gtk::PACK_SHRINK);
    provider_.pack_start(page_);
    host_.add(provider_);
    window_.add(host_);
    window_.show_all();
    EXPECT_TRUE(showAndWait(window_));
    opener_.grab_focus();
  }

  Gtk::Widget* focus() { return window_.get_focus(); }

  // Layers appear from the main loop; wait until the box is laid out.
  void settle(Gtk::Widget& box) {
    // A width above 1 rules out the 1 px placeholder width GTK reports for a widget that has not
    // been allocated yet.
    ASSERT_TRUE(pumpUntil([&] { return box.get_mapped() && box.get_allocated_width() > 1; }));
    drain();
  }

  // Declared first, so the theme is constructed before the window and every widget after it.
  Theme theme_{Gdk::Screen::get_default(), ROOT_UNIT_LARGE};
  Gtk::Window window_;
  // Host, provider and page nest in that order, so layers sit over the whole page and
  // ConfirmProvider::of on any page control finds provider_.
  LayerHost host_;
  ConfirmProvider provider_;
  Gtk::Box page_;
  Gtk::Button opener_;
  Gtk::Button other_{"Jiné"};
};

TEST_F(OverlayTest, NestedLayersCloseOneEscapeAtATimeAndFocusWalksBack) {
  std::unique_ptr<Sheet> sheet;
  std::unique_ptr<Dialog> dialog;
  // The close callback reaches the sheet through the unique_ptr captured by reference, so the
  // pointer exists before the sheet does and is filled right after; closing hands focus back to
  // opener_.
  sheet = std::make_unique<Sheet>([&] { sheet->setOpen(false, opener_); });
  dialog = std::make_unique<Dialog>([&] { dialog->setOpen(false, opener_); });
  Gtk::Button inSheet("Odebrat zařízení");
  sheet->setTitle("Zařízení");
  sheet->setContent(inSheet);
  dialog->setTitle("Opravdu odebrat?");
  dialog->setOnConfirm([] {});

  sheet->setOpen(true, opener_);
  settle(sheet->box());
  inSheet.grab_focus();
  // The dialog is opened from inSheet, which becomes the control the first Escape returns focus
  // to.
  dialog->setOpen(true, inSheet);
  settle(dialog->box());
  // A dialog with a confirm action starts with the focus on its confirm button.
  ASSERT_EQ(modalLayerStack().size(), 2u);
  EXPECT_EQ(focus(), &dialog->confirmButton().control());  // the primary action

  // Escape closes only the topmost layer: the dialog goes, the sheet stays and focus returns to
  // inSheet; the second Escape then empties the stack and focus is back on opener_.
  pressKey(window_, GDK_KEY_Escape);
  EXPECT_FALSE(dialog->shown());
  EXPECT_TRUE(sheet->shown());
  EXPECT_EQ(focus(), &inSheet);

  pressKey(window_, GDK_KEY_Escape);
  EXPECT_FALSE(sheet->shown());
  EXPECT_EQ(focus(), &opener_);
  EXPECT_TRUE(modalLayerStack().empty());
}

TEST_F(OverlayTest, TabStaysInsideTheLayer) {
  // Without onConfirm or content, the focus rests on the dialog's own box, and Tab keeps it there
  // rather than letting it leave the layer.
  Dialog empty([] {});
  empty.setTitle("Bez ovládání");
  empty.setOpen(true, opener_);
  settle(empty.box());
  EXPECT_EQ(focus(), &empty.box());
  pressKey(window_, GDK_KEY_Tab);
  EXPECT_EQ(focus(), &empty.box());
  // Closed before the next dialog opens, so only one layer is on the stack.
  empty.close();

  Dialog two([] {});
  two.setTitle("Dvě tlačítka");
  two.setOnConfirm([] {});
  two.setOpen(true, opener_);
  settle(two.box());
  Gtk::Widget* cancel = &two.cancelButton().control();
  Gtk::Widget* confirm = &two.confirmButton().control();
  // Confirm is the last control in tab order and cancel the first, so Tab wraps forward and
  // ISO_Left_Tab, the keyval Shift+Tab produces, wraps back.
  EXPECT_EQ(focus(), confirm);
  pressKey(window_, GDK_KEY_Tab);
  EXPECT_EQ(focus(), cancel);  // from the last, round to the first
  pressKey(window_, GDK_KEY_ISO_Left_Tab);
  EXPECT_EQ(focus(), confirm);  // Shift+Tab on the first goes to the last
  pressKey(window_, GDK_KEY_ISO_Left_Tab);
  EXPECT_EQ(focus(), cancel);
}

TEST_F(OverlayTest, EnterConfirmsFromAFieldButNotFromAButtonNorWhileBusy) {
  int confirmed = 0;
  int closed = 0;
  Gtk::Entry note;
  Dialog dialog([&] { ++closed; });
  dialog.setTitle("Poznámka");
  dialog.setContent(note);
  dialog.setOnConfirm([&] { ++confirmed; });
  dialog.setOpen(true, opener_);
  settle(dialog.box());
  // With content, the first text field takes the focus instead of the confirm button, and Return
  // there confirms.
  EXPECT_EQ(focus(), &note);  // the first text field takes the focus
  pressKey(window_, GDK_KEY_Return);
  EXPECT_EQ(confirmed, 1);

  // Return on a focused button activates that button, so the cancel button runs the close callback
  // and confirm is not called; the callback only counts, so the dialog stays up.
  dialog.cancelButton().control().grab_focus();
  pressKey(window_, GDK_KEY_Return);
  EXPECT_EQ(confirmed, 1);
  EXPECT_EQ(closed, 1);  // the cancel button was pressed

  note.grab_focus();
  // While busy, neither Return nor Escape reaches confirm or the close callback, and the dialog
  // stays shown.
  dialog.setBusy(true);
  pressKey(window_, GDK_KEY_Return);
  pressKey(window_, GDK_KEY_Escape);
  EXPECT_EQ(confirmed, 1);
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(dialog.shown());
}

TEST_F(OverlayTest, ATapBesideADialogKeepsItButBesideASheetClosesIt) {
  Dialog dialog([] {});
  dialog.setTitle("Potvrzení");
  dialog.setOnConfirm([] {});
  dialog.setOpen(true, opener_);
  settle(dialog.box());
  // A tap near the host's top-left corner, beside the dialog, leaves it open with the focus still
  // on the box or inside it.
  ASSERT_TRUE(click(host_, 10, 10));
  EXPECT_TRUE(dialog.shown());
  EXPECT_TRUE(focus() && (focus()->is_ancestor(dialog.box()) || focus() == &dialog.box()));
  dialog.close();

  std::unique_ptr<Sheet> sheet;
  // A right sheet is 480 px wide in the 1000 px window, so a tap at (100, 200) of its box lands
  // inside it and one at the host's corner lands beside it.
  sheet = std::make_unique<Sheet>([&] { sheet->setOpen(false, opener_); }, SheetSide::Right);
  sheet->setTitle("Upozornění");
  sheet->setOpen(true, opener_);
  settle(sheet->box());
  EXPECT_EQ(sheet->box().get_allocated_width(), 480);
  // Inside the sheet a tap changes nothing.
  ASSERT_TRUE(click(sheet->box(), 100, 200));
  EXPECT_TRUE(sheet->shown());
  ASSERT_TRUE(click(host_, 10, 10));
  EXPECT_FALSE(sheet->shown());
}

TEST_F(OverlayTest, ADialogTallerThanTheWindowScrollsItsContentAndKeepsTitleAndButtons) {
  Gtk::Box tall(Gtk::ORIENTATION_VERTICAL, 0);
  Gtk::Button last("Poslední");
  tall.set_size_request(-1, 1500);
  tall.pack_end(last, Gtk::PACK_SHRINK);
  tall.show_all();
  Dialog dialog([] {});
  dialog.setTitle("Dlouhý seznam");
  dialog.setContent(tall);
  dialog.setOnConfirm([] {});
  dialog.setOpen(true, opener_);
  settle(dialog.box());

  // inWindow holds when the widget's top, translated into host coordinates, is at or below 0 and
  // its bottom at or above the host's height; a failed translation counts as outside.
  const int height = host_.get_allocated_height();
  const auto inWindow = [&](Gtk::Widget& w) {
    int x = 0;
    int y = 0;
    if (!w.translate_coordinates(host_, 0, 0, x, y)) return false;
    return y >= 0 && y + w.get_allocated_height() <= height;
  };
  // 16 px free at the top and the bottom.
  EXPECT_LE(dialog.box().get_allocated_height(), height - 32);
  EXPECT_TRUE(inWindow(dialog.box()));
  EXPECT_TRUE(inWindow(const_cast<Gtk::Label&>(dialog.title())));
  EXPECT_TRUE(inWindow(dialog.confirmButton()));
  EXPECT_TRUE(inWindow(dialog.cancelButton()));
  Glib::RefPtr<Gtk::Adjustment> v = dialog.scroller().get_vadjustment();
  // Only the dialog's scroller holds the overflow: its content is taller than its page and it
  // starts at the top.
  EXPECT_GT(v->get_upper(), v->get_page_size());
  EXPECT_EQ(v->get_value(), 0);

  // Tab brings a control in the hidden part into view.
  last.grab_focus();
  // Focusing the last button, at the bottom of the 1500 px box, scrolls the scroller until the
  // button shows, ending within 1 px of the bottom.
  ASSERT_TRUE(pumpUntil([&] { return v->get_value() > 0; }));
  EXPECT_GE(v->get_value() + v->get_page_size(), v->get_upper() - 1);
}

TEST_F(OverlayTest, ASheetSlidesInOrStandsAtOnceUnderReducedMotion) {
  // WindowMedia turns the gtk-enable-animations setting into facts().reducedMotion; the setting
  // belongs to the process-wide default Gtk::Settings, so the loop waits for the fact to follow
  // each change.
  WindowMedia media(window_, host_);
  velto::fakes::VirtualExecutor clock;
  auto settings = Gtk::Settings::get_default();
  for (const bool reduced : {false, true}) {
    SCOPED_TRACE(reduced ? "reduced motion" : "motion");
    settings->property_gtk_enable_animations() = !reduced;
    ASSERT_TRUE(pumpUntil([&] { return media.facts().reducedMotion == reduced; }));
    std::unique_ptr<Sheet> sheet;
    // Built on the virtual clock, so the slide advances only when clock.advance is called and can
    // be checked at exactly half its duration.
    sheet = std::make_unique<Sheet>(clock, [&] { sheet->setOpen(false, opener_); });
    sheet->setTitle("Upozornění");
    sheet->setOpen(true, opener_);
    settle(sheet->box());
    if (!reduced) {
      ASSERT_TRUE(sheet->sliding());
      EXPECT_GT(velto::testing::framesWithin(window_, 200), 0) << "a slide draws frames";
      // At the start the sheet stands SHEET_SLIDE_PX off its place with opacity 0; at half the
      // duration both follow the GLOW easing at 0.5, as offset SHEET_SLIDE_PX * (1 - eased) and
      // opacity eased.
      EXPECT_EQ(sheet->sliding()->offset, SHEET_SLIDE_PX);
      EXPECT_EQ(sheet->sliding()->opacity, 0);
      clock.advance(SHEET_SLIDE.ms / 2);
      const double half = easeAt(easing::GLOW, 0.5);
      ASSERT_TRUE(sheet->sliding());
      EXPECT_DOUBLE_EQ(sheet->sliding()->offset, SHEET_SLIDE_PX * (1 - half));
      // GTK keeps opacity in 256 steps.
      EXPECT_TRUE(
          pumpUntil([&] { return std::abs(sheet->box().get_opacity() - half) <= 1.0 / 255; }));
      // The box stands in its place all along: a tap lands where it shows.
      EXPECT_EQ(sheet->box().get_allocated_width(), 480);
      // The second half ends the slide, so sliding() empties and opacity reaches 1; with reduced
      // motion the sheet is in that state without any slide.
      clock.advance(SHEET_SLIDE.ms / 2);
    }
    EXPECT_FALSE(sheet->sliding());
    EXPECT_EQ(sheet->box().get_opacity(), 1);
    // Standing, it draws nothing more until something changes.
    velto::testing::framesWithin(window_, 100);
    // The 100 ms before are let pass uncounted so frames still due from the slide do not count;
    // after that the standing sheet must draw nothing for 300 ms.
    EXPECT_EQ(velto::testing::framesWithin(window_, 300), 0) << "frames go on after the slide";
    pressKey(window_, GDK_KEY_Escape);
    EXPECT_FALSE(sheet->shown());
  }
  // The default Gtk::Settings is shared by the whole process, so animations are switched back on
  // for the tests that follow.
  settings->property_gtk_enable_animations() = true;
}

// The wheel turned over the widget at (x, y), through the X server.
void wheel(Gtk::Widget& widget, int x, int y, const char* button, int times) {
  // The point is moved from the widget to its toplevel because xdotool places the pointer relative
  // to the X window named by its XID.
  Gtk::Widget* top = widget.get_toplevel();
  int wx = 0;
  int wy = 0;
  ASSERT_TRUE(widget.translate_coordinates(*top, x, y, wx, wy));
  const std::string id = std::to_string(gdk_x11_window_get_xid(top->get_window()->gobj()));
  // X button 5 turns the wheel down and 4 up, and --repeat sends that many clicks at the given
  // point; the argument list goes through velto::testing::bounded before it is run.
  std::vector<std::string> args = velto::testing::bounded(
      {"xdotool", "mousemove", "--window", id, std::to_string(wx), std::to_string(wy), "click",
       "--repeat", std::to_string(times), button});
  // g_spawn_sync takes a null-terminated array of mutable char pointers; they point into args,
  // which must outlive the call.
  std::vector<gchar*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int status = 0;
  // G_SPAWN_SEARCH_PATH finds xdotool on PATH; the test fails if it cannot be spawned or ends with
  // an error status.
  ASSERT_TRUE(g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                           nullptr, nullptr, &status, nullptr));
  ASSERT_TRUE(g_spawn_check_wait_status(status, nullptr)) << "xdotool failed or did not end";
  // Syncing with the X server and then pumping the main loop for 200 ms lets the wheel events
  // arrive and be handled before the caller reads any adjustment.
  gdk_display_sync(gdk_display_get_default());
  const gint64 until = g_get_monotonic_time() + 200 * 1000;
  pumpUntil([&] { return g_get_monotonic_time() > until; }, 1000);
  drain();
}

// A sheet's body scrolls inside and never hands a scroll to the page behind,
// whether it is at its end or has nothing to scroll.
TEST_F(OverlayTest, ASheetBodyNeverHandsItsScrollingToThePage) {
  // The page gets its own 3000 px scroller in a 400 px viewport, so it would move if the sheet
  // ever passed a wheel turn on.
  Gtk::ScrolledWindow pageScroll;
  Gtk::Box tall(Gtk::ORIENTATION_VERTICAL, 0);
  tall.set_size_request(-1, 3000);
  pageScroll.set_size_request(-1, 400);
  pageScroll.add(tall);
  page_.pack_start(pageScroll, Gtk::PACK_EXPAND_WIDGET);
  pageScroll.show_all();
  Glib::RefPtr<Gtk::Adjustment> pageAt = pageScroll.get_vadjustment();
  ASSERT_TRUE(pumpUntil([&] { return pageAt->get_upper() > pageAt->get_page_size(); }));

  // 2000 px gives the body a scroll range; 50 px gives it none, so end is 0 there.
  for (const int bodyHeight : {2000, 50}) {
    SCOPED_TRACE(bodyHeight);
    Gtk::Box body(Gtk::ORIENTATION_VERTICAL, 0);
    body.set_size_request(-1, bodyHeight);
    std::unique_ptr<Sheet> sheet;
    sheet = std::make_unique<Sheet>([&] { sheet->setOpen(false, opener_); }, SheetSide::Right);
    sheet->setTitle("Upozornění");
    sheet->setContent(body);
    sheet->setOpen(true, opener_);
    settle(sheet->box());
    Glib::RefPtr<Gtk::Adjustment> bodyAt = sheet->scroller().get_vadjustment();
    // Scrolled to its end first, so the first turns down have nowhere to go inside the body.
    const double end = bodyAt->get_upper() - bodyAt->get_page_size();
    bodyAt->set_value(end);
    drain();
    Gtk::Widget& inside = sheet->scroller();
    const int x = inside.get_allocated_width() / 2;
    const int y = inside.get_allocated_height() / 2;
    // Down past its end, then up, then down again past the end.
    wheel(inside, x, y, "5", 6);
    // Six turns down past the end move neither the body nor the page.
    EXPECT_EQ(bodyAt->get_value(), end);
    EXPECT_EQ(pageAt->get_value(), 0);
    wheel(inside, x, y, "4", 2);
    // Two turns up move the body back only when it has a range; with end 0 there is nothing to
    // move.
    if (end > 0) EXPECT_LT(bodyAt->get_value(), end);
    wheel(inside, x, y, "5", 6);
    EXPECT_EQ(pageAt->get_value(), 0);
    pressKey(window_, GDK_KEY_Escape);
    EXPECT_FALSE(sheet->shown());
  }
  // The same wheel on the page itself does scroll it.
  wheel(pageScroll, 100, 100, "5", 2);
  // The same helper does scroll the page when aimed at it, so the zeroes above come from the sheet
  // and not from lost events.
  EXPECT_GT(pageAt->get_value(), 0);
}

// The keyboard's focus ring of a sheet's own box is drawn inside its edge.
TEST_F(OverlayTest, ASheetBoxWithTheKeyboardFocusShowsItsRingInsideItsEdge) {
  for (const SheetSide side : {SheetSide::Right, SheetSide::Bottom}) {
    SCOPED_TRACE(side == SheetSide::Right ? "right" : "bottom");
    std::unique_ptr<Sheet> sheet;
    sheet = std::make_unique<Sheet>([&] { sheet->setOpen(false, opener_); }, side);
    sheet->setTitle("Upozornění");
    sheet->setOpen(true, opener_);
    settle(sheet->box());
    Gtk::Box& box = sheet->box();
    // `depth` px in from the middle of the edge that faces the page.
    const auto pixel = [&](int depth) {
      const int w = box.get_allocated_width();
      const int h = box.get_allocated_height();
      // Renders the box alone onto a surface first painted magenta, then reads the pixel `depth`
      // px in from the page-facing edge: the left edge for a right sheet, the top edge for a
      // bottom one.
      auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, w, h);
      auto cr = Cairo::Context::create(surface);
      cr->set_source_rgb(1, 0, 1);  // neither the sheet nor the ring
      cr->paint();
      gtk_widget_draw(GTK_WIDGET(box.gobj()), cr->cobj());
      surface->flush();
      const int x = side == SheetSide::Right ? depth : w / 2;
      const int y = side == SheetSide::Right ? h / 2 : depth;
      // RGB24 pixels are 4-byte native-endian words; the bytes are taken as blue, green, red,
      // their order on a little-endian host.
      const unsigned char* p = surface->get_data() + y * surface->get_stride() + x * 4;
      return Rgba{p[2], p[1], p[0], 1.0};
    };
    // The focus goes to the sheet's box itself, so the ring checked is the box's own.
    box.grab_focus();
    ASSERT_TRUE(box.has_focus());
    // With the ring visible, depths 0 and 2 lie on it and depth 4 lies beyond it on the sheet's
    // face; with set_focus_visible false, even depth 1 shows the face.
    struct Case {
      bool visible;
      int depth;
      Rgba color;
    };
    // The ring is 3 px wide, from the edge inwards; the face goes on beyond.
    for (const Case& c : {Case{true, 0, focus::COLOR}, Case{true, 2, focus::COLOR},
                          Case{true, 4, color::SHEET}, Case{false, 1, color::SHEET}}) {
      SCOPED_TRACE(std::to_string(c.visible) + " at " + std::to_string(c.depth));
      window_.set_focus_visible(c.visible);
      EXPECT_EQ(pixel(c.depth), c.color);
    }
    pressKey(window_, GDK_KEY_Escape);
  }
}

// The button focused when the dialog opened is destroyed while the dialog is up; closing then must
// not move focus to opener_, even though opener_ was passed to setOpen.
TEST_F(OverlayTest, AnOpenerRemovedMeanwhileLeavesTheFocusWhereItIs) {
  auto doomed = std::make_unique<Gtk::Button>("Na chvíli");
  page_.pack_start(*doomed, Gtk::PACK_SHRINK);
  doomed->show();
  doomed->grab_focus();
  Dialog dialog([] {});
  dialog.setTitle("Otázka");
  dialog.setOnConfirm([] {});
  dialog.setOpen(true, opener_);
  settle(dialog.box());
  doomed.reset();
  dialog.close();
  EXPECT_NE(focus(), &opener_);
}

// ------------------------------------------------------------- confirm ---

TEST_F(OverlayTest, AnErrorInsideTheDialogIsAnAlertAnnouncedEachTimeItComes) {
  // Each press hands onConfirm a ConfirmSettle, kept here and called later: an exception_ptr fails
  // the work and shows its message, nullptr settles it as done.
  std::vector<ConfirmSettle> pending;
  ConfirmOptions options;
  options.title = "Odebrat zařízení?";
  options.onConfirm = [&](ConfirmSettle settle) { pending.push_back(std::move(settle)); };
  ConfirmProvider::of(opener_).confirm(options, [](bool) {});
  Dialog& dialog = provider_.dialog();
  settle(dialog.box());
  Gtk::Box& region = dialog.errorRegion();
  EXPECT_EQ(accessibleRole(region), ATK_ROLE_ALERT);
  EXPECT_EQ(accessibleAttribute(region, "live"), "assertive");

  int announced = 0;
  // Unary + turns the captureless lambda into the plain function pointer G_CALLBACK needs; only
  // changes to showing are counted.
  const auto onShowing = +[](AtkObject*, gchar*, gboolean on, gpointer count) {
    if (on) ++*static_cast<int*>(count);
  };
  AtkObject* accessible = gtk_widget_get_accessible(GTK_WIDGET(region.gobj()));
  // Counts each time the error region's accessible becomes showing; the handler holds &announced,
  // so it is disconnected at the end while that local still exists.
  const gulong handler =
      g_signal_connect(accessible, "state-change::showing", G_CALLBACK(onShowing), &announced);
  const auto press = [&] { dialog.confirmButton().control().clicked(); };
  const auto fail = [&](const char* why) {
    press();
    pending.back()(std::make_exception_ptr(std::runtime_error(why)));
    drain();
  };

  EXPECT_FALSE(accessibleState(region, ATK_STATE_SHOWING));
  // First failure counts 1; the press after it hides the region without a count; the second
  // failure counts 2; a different setError over a visible error counts 3; the same text again
  // stays at 3.
  fail("Zařízení je offline.");
  EXPECT_EQ(announced, 1);
  EXPECT_TRUE(pumpUntil([&] { return accessibleState(region, ATK_STATE_SHOWING); }));
  // Cleared while it tries again: nothing to announce.
  press();
  drain();
  EXPECT_EQ(announced, 1);
  EXPECT_TRUE(pumpUntil([&] { return !accessibleState(region, ATK_STATE_SHOWING); }));
  pending.back()(std::make_exception_ptr(std::runtime_error("Úložiště selhalo.")));
  drain();
  EXPECT_EQ(announced, 2);
  // A new sentence over one still in sight is announced too.
  dialog.setError("Zařízení už neexistuje.");
  drain();
  EXPECT_EQ(announced, 3);
  // The same sentence again says nothing new.
  dialog.setError("Zařízení už neexistuje.");
  drain();
  EXPECT_EQ(announced, 3);
  g_signal_handler_disconnect(accessible, handler);
}

TEST_F(OverlayTest, WorkThatFailsTwiceThenSucceedsShowsEachErrorInsideTheDialog) {
  std::vector<ConfirmSettle> pending;
  std::optional<bool> answer;
  ConfirmOptions options;
  options.title = "Odebrat zařízení?";
  options.tone = DialogTone::Danger;
  options.onConfirm = [&](ConfirmSettle settle) { pending.push_back(std::move(settle)); };
  ConfirmProvider::of(opener_).confirm(options, [&](bool yes) { answer = yes; });
  Dialog& dialog = provider_.dialog();
  settle(dialog.box());

  const auto press = [&] { dialog.confirmButton().control().clicked(); };
  // The first press starts the work and makes the dialog busy; a second press while busy adds no
  // new ConfirmSettle.
  press();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_TRUE(dialog.busy());
  press();  // busy: nothing runs twice
  EXPECT_EQ(pending.size(), 1u);
  pending[0](std::make_exception_ptr(std::runtime_error("Zařízení je offline.")));
  EXPECT_FALSE(dialog.busy());
  EXPECT_TRUE(dialog.errorShown());
  EXPECT_EQ(dialog.error().get_text(), "Zařízení je offline.");

  press();
  EXPECT_FALSE(dialog.errorShown());  // cleared while it tries again
  // A failure whose message is HTTP 503 shows the general server sentence rather than its raw
  // text, and the answer stays unset while the dialog remains open.
  pending[1](std::make_exception_ptr(std::runtime_error("HTTP 503")));
  EXPECT_EQ(dialog.error().get_text(), "Chyba serveru. Zkuste to znovu.");
  EXPECT_FALSE(answer.has_value());

  press();
  // nullptr settles the work as done: the answer is true, the dialog closes and focus returns to
  // opener_.
  pending[2](nullptr);
  EXPECT_EQ(answer, true);
  EXPECT_FALSE(dialog.shown());
  EXPECT_EQ(focus(), &opener_);
}

TEST_F(OverlayTest, ASecondQuestionAnswersTheFirstNoAndShowsItsOwnTitle) {
  std::optional<bool> first;
  std::optional<bool> second;
  ConfirmSettle firstWork;
  ConfirmOptions a;
  a.title = "První";
  a.onConfirm = [&](ConfirmSettle settle) { firstWork = std::move(settle); };
  provider_.confirm(a, [&](bool yes) { first = yes; });
  settle(provider_.dialog().box());
  // Pressing confirm leaves firstWork pending, so the first question is still busy when the second
  // arrives.
  provider_.dialog().confirmButton().control().clicked();
  ASSERT_TRUE(firstWork);

  ConfirmOptions b;
  b.title = "Druhá";
  // A second confirm on the same provider answers the first with false and resets the one shared
  // dialog: new title, no error, not busy.
  provider_.confirm(b, [&](bool yes) { second = yes; });
  EXPECT_EQ(first, false);
  EXPECT_EQ(provider_.dialog().title().get_text(), "Druhá");
  EXPECT_FALSE(provider_.dialog().errorShown());
  EXPECT_FALSE(provider_.dialog().busy());
  // The first work settling late touches nothing.
  firstWork(std::make_exception_ptr(std::runtime_error("pozdě")));
  // Settling the replaced question's work afterwards leaves the second question's dialog
  // untouched.
  EXPECT_FALSE(provider_.dialog().errorShown());

  // Escape answers the second question with false and closes the dialog.
  pressKey(window_, GDK_KEY_Escape);
  EXPECT_EQ(second, false);
  EXPECT_FALSE(provider_.dialog().shown());
}

TEST_F(OverlayTest, ASuspendedRegionClosesItsLayersUnconfirmed) {
  SuspendLayers region;
  Gtk::Button inside("Uvnitř");
  region.pack_start(inside, Gtk::PACK_SHRINK);
  page_.pack_start(region, Gtk::PACK_SHRINK);
  region.show_all();
  int closes = 0;
  std::unique_ptr<Dialog> dialog;
  // The close callback counts and then closes; the dialog is opened from inside, a control within
  // region, so region's suspension reaches it.
  dialog = std::make_unique<Dialog>([&] {
    ++closes;
    dialog->close();
  });
  dialog->setTitle("Otázka");
  dialog->setOnConfirm([] {});
  dialog->setOpen(true, inside);
  settle(dialog->box());
  // Suspending runs the close callback once and leaves no modal layer on the stack.
  region.setSuspended(true);
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(dialog->shown());
  EXPECT_TRUE(modalLayerStack().empty());
  // Opened while suspended, it is never shown and asked to close at once.
  dialog->setOpen(true, inside);
  // Opening while the region is suspended runs the close callback again at once instead of showing
  // the dialog.
  EXPECT_EQ(closes, 2);
  EXPECT_FALSE(dialog->shown());
}

// A region of the page that can be suspended, with a confirmation provider
// of its own and a control inside.
struct ConfirmingRegion {
  // inner sits inside region, so ConfirmProvider::of(inside) is expected to reach inner rather
  // than the fixture's provider_, and region's suspension covers inner's dialog.
  explicit ConfirmingRegion(Gtk::Box& page) {
    inner.pack_start(inside, Gtk::PACK_SHRINK);
    region.pack_start(inner, Gtk::PACK_SHRINK);
    page.pack_start(region, Gtk::PACK_SHRINK);
    region.show_all();
  }

  SuspendLayers region;
  ConfirmProvider inner;
  Gtk::Button inside{"Uvnitř"};
};

TEST_F(OverlayTest, StorageFailingWhileTheWorkRunsClosesOnlyOnceTheWorkFailed) {
  ConfirmingRegion confirming(page_);
  SuspendLayers& region = confirming.region;
  ConfirmProvider& inner = confirming.inner;
  Gtk::Button& inside = confirming.inside;
  ConfirmSettle work;
  std::optional<bool> answer;
  ConfirmOptions options;
  options.title = "Uložit?";
  options.onConfirm = [&](ConfirmSettle settle) { work = std::move(settle); };
  ConfirmProvider::of(inside).confirm(options, [&](bool yes) { answer = yes; });
  settle(inner.dialog().box());
  inner.dialog().confirmButton().control().clicked();
  ASSERT_TRUE(work);

  // Suspending while the work runs closes nothing: the dialog is busy, so inner stays open and no
  // answer is given.
  region.setSuspended(true);
  EXPECT_FALSE(answer.has_value());  // busy: nothing closes yet
  EXPECT_TRUE(inner.open());
  // Only when the work fails does the held-back close happen: the answer is false, the dialog is
  // hidden and its layer closed.
  work(std::make_exception_ptr(std::runtime_error("Úložiště selhalo.")));
  EXPECT_EQ(answer, false);
  EXPECT_FALSE(inner.dialog().shown());
  EXPECT_FALSE(inner.dialog().layer().open());
}

// A region that comes back before the work it interrupted settled shows that
// work's dialog again, still busy; a new question then is the person's to
// answer, however the old work ends.
TEST_F(OverlayTest, ARegionThatComesBackMidWorkShowsTheDialogAgainAndTakesNewQuestions) {
  ConfirmingRegion confirming(page_);
  SuspendLayers& region = confirming.region;
  ConfirmProvider& inner = confirming.inner;
  Dialog& dialog = inner.dialog();
  std::vector<ConfirmSettle> work;
  std::optional<bool> first;
  ConfirmOptions options;
  options.title = "Uložit?";
  options.onConfirm = [&](ConfirmSettle settle) { work.push_back(std::move(settle)); };
  inner.confirm(options, [&](bool yes) { first = yes; });
  settle(dialog.box());
  dialog.confirmButton().control().clicked();
  ASSERT_EQ(work.size(), 1u);

  // Suspension hides the busy dialog and marks its layer suspended rather than closing it.
  region.setSuspended(true);
  EXPECT_FALSE(dialog.shown());
  EXPECT_TRUE(dialog.layer().suspended());
  // Resuming shows it again, still busy and back on top of the modal stack, with the first
  // question still unanswered.
  region.setSuspended(false);
  EXPECT_TRUE(dialog.shown());
  EXPECT_FALSE(dialog.layer().suspended());
  EXPECT_TRUE(dialog.busy());
  EXPECT_TRUE(!modalLayerStack().empty() && modalLayerStack().back() == &dialog.layer());
  EXPECT_FALSE(first.has_value());

  // The next question replaces it and waits for the person.
  std::optional<bool> second;
  ConfirmOptions next;
  next.title = "Druhá";
  // The new question answers the old one with false and takes over the shown dialog; the old work
  // settling afterwards shows no error.
  inner.confirm(next, [&](bool yes) { second = yes; });
  EXPECT_EQ(first, false);
  EXPECT_FALSE(second.has_value());
  EXPECT_TRUE(dialog.shown());
  EXPECT_EQ(dialog.title().get_text(), "Druhá");
  work[0](std::make_exception_ptr(std::runtime_error("pozdě")));
  EXPECT_FALSE(dialog.errorShown());
  // With no onConfirm, confirming answers true at once and closes, leaving the modal stack empty.
  dialog.confirmButton().control().clicked();
  EXPECT_EQ(second, true);
  EXPECT_FALSE(dialog.shown());
  EXPECT_TRUE(modalLayerStack().empty());
}

TEST_F(OverlayTest, AskingWithoutAProviderFailsAtOnce) {
  Gtk::Button loose("Mimo");
  // Outside any ConfirmProvider, of throws std::logic_error at once.
  EXPECT_THROW(ConfirmProvider::of(loose), std::logic_error);
}

}  // namespace

namespace {

// A sheet built without a side follows the window: right in the 1000 by 700 window, bottom at 600
// by 900, where it spans the full 600 px, and right again at 480 px once the window is back.
TEST_F(OverlayTest, AnAutoSheetMovesToTheBottomWhenTheWindowTurnsUnderIt) {
  WindowMedia media(window_, host_);
  std::unique_ptr<Sheet> sheet;
  sheet = std::make_unique<Sheet>([&] { sheet->setOpen(false, opener_); });
  sheet->setTitle("Zařízení");
  sheet->setOpen(true, opener_);
  settle(sheet->box());
  EXPECT_EQ(sheet->placedSide(), SheetSide::Right);

  window_.resize(600, 900);
  ASSERT_TRUE(pumpUntil([&] { return sheet->placedSide() == SheetSide::Bottom; }));
  ASSERT_TRUE(pumpUntil([&] { return sheet->box().get_allocated_width() == 600; }));

  window_.resize(1000, 700);
  ASSERT_TRUE(pumpUntil([&] { return sheet->placedSide() == SheetSide::Right; }));
  ASSERT_TRUE(pumpUntil([&] { return sheet->box().get_allocated_width() == 480; }));
  EXPECT_TRUE(sheet->shown());
}

}  // namespace
