// A label that may wrap, measured from its words on one line, asks for the
// room GTK's own measuring gives it.

#include "ui/wrap_width.hpp"

#include <gtest/gtest.h>
#include <gtkmm/cssprovider.h>

#include <functional>
#include <string>
#include <utility>

#include "kit_fixture.hpp"
#include "ui/text.hpp"
#include "ui_support.hpp"

using namespace velto::ui;

namespace {

// widthChars of -1 leaves the label's character width unset.
struct Case {
  const char* name;
  const char* words;
  Pango::WrapMode mode;
  int widthChars;
  bool boxed;  // margin, border, padding and a least size from the style sheet
};

// The cases cover word, word-char and char wrapping. They include a word longer than any line,
// explicit newlines, an empty text, a forced width in characters and a styled box.
const Case CASES[] = {
    {"words", "Porota A ještě hodnotí Plusový porotce 2. Chybí Technický porotce 1.",
     Pango::WRAP_WORD, -1, false},
    {"one long word", "Nejnepravděpodobnější", Pango::WRAP_WORD, -1, false},
    {"lines of their own", "Stůl 1\nPlusový porotce 2 · Čeká se", Pango::WRAP_WORD, -1, false},
    {"in a box", "Na řadě · č. 15 · Sólo baton", Pango::WRAP_WORD, -1, true},
    {"no words", "", Pango::WRAP_WORD, -1, false},
    {"breaking in words, three letters", "Porota A ještě hodnotí Plusový porotce 2",
     Pango::WRAP_WORD_CHAR, 3, false},
    {"breaking in words, a few letters", "Na řadě", Pango::WRAP_WORD_CHAR, 3, true},
    {"breaking anywhere", "Žďár nad Sázavou", Pango::WRAP_CHAR, -1, false},
};

// heightAt300 is the height asked for when the label is given 300 px of width.
struct Sizes {
  int minWidth, natWidth, minHeight, natHeight, baseline, heightAt300;
};

// Heights and baseline are asked with no width given (-1). The baseline is the minimum one, left
// at -1 if none is reported.
Sizes sizesOf(Gtk::Label& l) {
  Sizes s{};
  l.get_preferred_width(s.minWidth, s.natWidth);
  int minBase = -1, natBase = -1;
  gtk_widget_get_preferred_height_and_baseline_for_width(GTK_WIDGET(l.gobj()), -1, &s.minHeight,
                                                         &s.natHeight, &minBase, &natBase);
  s.baseline = minBase;
  int unused = 0;
  l.get_preferred_height_for_width(300, s.heightAt300, unused);
  return s;
}

// The fixture installs a style sheet for the .boxed class on the default screen. The destructor
// removes it so other tests on the same screen are not affected.
class WrapWidthTest : public velto::testing::KitWindow {
 protected:
  WrapWidthTest() {
    // Horizontally, boxed adds 5 + 2 + 7 px on each side, 28 px in total. Vertically it adds 3 + 2
    // + 4 px on each side, 18 px. min-height 40 can raise a short label's height.
    css_->load_from_data(
        ".boxed { margin: 3px 5px; border: 2px solid black; padding: 4px 7px; "
        "min-width: 2px; min-height: 40px; }");
    Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), css_,
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  ~WrapWidthTest() override {
    Gtk::StyleContext::remove_provider_for_screen(Gdk::Screen::get_default(), css_);
  }

  // Both labels are set up through dress, so the measuring is the only thing that differs between
  // them.
  static void dress(Gtk::Label& l, const Case& c) {
    l.set_text(c.words);
    l.set_line_wrap(true);
    l.set_line_wrap_mode(c.mode);
    l.set_width_chars(c.widthChars);
    if (c.boxed) l.get_style_context()->add_class("boxed");
  }

  Glib::RefPtr<Gtk::CssProvider> css_ = Gtk::CssProvider::create();
};

TEST_F(WrapWidthTest, AsksForTheRoomGtkWouldGiveIt) {
  Gtk::Label anchor("·");
  show(anchor);
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.name);
    Gtk::Label gtk;
    WrapLabel ours;
    dress(gtk, c);
    dress(ours, c);
    // The cast gives the braced list one element type, since WrapLabel is measured through its
    // Gtk::Label base.
    for (Gtk::Label* l : {&gtk, static_cast<Gtk::Label*>(&ours)}) {
      box_.pack_start(*l, Gtk::PACK_SHRINK);
      l->show();
    }
    const Sizes want = sizesOf(gtk), got = sizesOf(ours);
    EXPECT_EQ(got.natWidth, want.natWidth);
    // Only WRAP_WORD is held to an exact minimum width. The other modes accept got.minWidth in
    // [want - 8, want].
    if (c.mode == Pango::WRAP_WORD) {
      EXPECT_EQ(got.minWidth, want.minWidth);
    } else {
      // GTK's narrowest lines carry a hyphen; they are held to the same
      // characters a line, a hyphen's width apart at most.
      EXPECT_LE(got.minWidth, want.minWidth);
      EXPECT_GE(got.minWidth, want.minWidth - 8);
    }
    EXPECT_EQ(got.minHeight, want.minHeight);
    EXPECT_EQ(got.natHeight, want.natHeight);
    EXPECT_EQ(got.baseline, want.baseline);
    EXPECT_EQ(got.heightAt300, want.heightAt300);
    // Both labels are removed so each case measures in a box without the previous case's labels.
    box_.remove(gtk);
    box_.remove(ours);
  }
}

// Each change is made after a first measurement. The label is then compared with a fresh label
// that had the same change before it was first measured.
TEST_F(WrapWidthTest, AskedAgainAfterAChangeItAsksForTheRoomOfWhatItShowsNow) {
  // Measured once, then changed: the room asked is that of a label made so.
  Gtk::Label anchor("·");
  show(anchor);
  const auto css = Gtk::CssProvider::create();
  css->load_from_data(".big { font-size: 30px; }");
  Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), css,
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  const std::pair<const char*, std::function<void(Gtk::Label&)>> changes[] = {
      {"words", [](Gtk::Label& l) { l.set_text("Porota B ještě nepotvrdila připravenost"); }},
      {"wrap mode", [](Gtk::Label& l) { l.set_line_wrap_mode(Pango::WRAP_CHAR); }},
      {"characters at least", [](Gtk::Label& l) { l.set_width_chars(120); }},
      {"style", [](Gtk::Label& l) { l.get_style_context()->add_class("big"); }},
  };
  // Each change gets a new label, so the earlier changes do not build up.
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    WrapLabel changed;
    dress(changed, CASES[0]);
    box_.pack_start(changed, Gtk::PACK_SHRINK);
    changed.show();
    const Sizes before = sizesOf(changed);
    change(changed);
    // A style takes effect, as every change a frame shows, with the frame's layout.
    ASSERT_TRUE(velto::testing::oneFrame(window_));
    const Sizes got = sizesOf(changed);
    WrapLabel fresh;
    dress(fresh, CASES[0]);
    change(fresh);
    box_.pack_start(fresh, Gtk::PACK_SHRINK);
    fresh.show();
    const Sizes want = sizesOf(fresh);
    // If the change left both widths as they were, matching the fresh label would not show that
    // the earlier measurement was dropped.
    EXPECT_TRUE(before.minWidth != want.minWidth || before.natWidth != want.natWidth)
        << "the change changes nothing";
    // The changed label, measured before and after, must match the fresh one. A result kept from
    // the first measurement would fail here.
    EXPECT_EQ(got.minWidth, want.minWidth);
    EXPECT_EQ(got.natWidth, want.natWidth);
    EXPECT_EQ(got.minHeight, want.minHeight);
    EXPECT_EQ(got.baseline, want.baseline);
    box_.remove(changed);
    box_.remove(fresh);
  }
  Gtk::StyleContext::remove_provider_for_screen(Gdk::Screen::get_default(), css);
}

}  // namespace
