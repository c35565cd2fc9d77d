// Chip, Bib, Input and Select, measured in a real window.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "kit_fixture.hpp"
#include "ui/bib.hpp"
#include "ui/chip.hpp"
#include "ui/input.hpp"

using namespace velto::ui;
using velto::testing::accessibleDescription;
using velto::testing::accessibleName;
using velto::testing::accessibleRole;
using velto::testing::accessibleState;
using velto::testing::drain;

namespace {

class ControlsTest : public velto::testing::KitWindow {};

// ------------------------------------------------------------------ Chip ---

TEST_F(ControlsTest, AChipIsAPillOf32PxReadAsItsWord) {
  Chip chip(Tone::Ok, "Připojeno", Glyph::CircleCheck);
  Chip plain(Tone::Ok, "Připojeno", Glyph::CircleCheck, true);
  show(chip, plain);
  EXPECT_EQ(chip.get_allocated_height(), 32);
  EXPECT_LT(plain.get_allocated_height(), 32);
  EXPECT_EQ(accessibleName(chip), "Připojeno");
  // The icon is no part of what is read.
  EXPECT_EQ(atk_object_get_n_accessible_children(chip.get_accessible()->gobj()), 0);
}

TEST_F(ControlsTest, AChipWithoutAnIconStartsWithItsWord) {
  Chip withIcon(Tone::Info, "Slovo", Glyph::Info);
  Chip without(Tone::Info, "Slovo");
  show(withIcon, without);
  auto wordX = [](Chip& chip) {
    for (Gtk::Widget* child : chip.get_children()) {
      if (auto* label = dynamic_cast<Gtk::Label*>(child)) return label->get_allocation().get_x();
    }
    return -1;
  };
  // 12 px padding and a 1 px frame (GTK lays frames out in whole px).
  EXPECT_EQ(wordX(without) - without.get_allocation().get_x(), 13);
  EXPECT_GT(wordX(withIcon) - withIcon.get_allocation().get_x(), 13 + 8);
}

TEST_F(ControlsTest, ALongWordIsCutInAPillAndWrapsWhenPlain) {
  const char* word = "Velmi dlouhé slovo, které se nevejde do místa, kam patří";
  Chip pill(Tone::Warn, word, Glyph::TriangleAlert);
  Chip plain(Tone::Warn, word, Glyph::TriangleAlert, true);
  box_.set_halign(Gtk::ALIGN_FILL);
  window_.set_default_size(200, 400);
  window_.resize(200, 400);
  show(pill, plain);
  EXPECT_EQ(pill.get_allocated_height(), 32);
  EXPECT_GT(plain.get_allocated_height(), 40);
  EXPECT_LE(pill.get_allocated_width(), 200);
}

// The live chip's bar stands straight inside its rounded end: solid down its
// middle, and nothing of it along the curve, where a crescent would be.
TEST_F(ControlsTest, TheLiveChipsBarIsStraightNotACrescent) {
  Chip live(Tone::Live, "Na ploše", Glyph::Megaphone);
  Chip plain(Tone::Live, "Na ploše", Glyph::Megaphone, true);
  show(live, plain);
  EXPECT_FALSE(plain.liveBar().has_value());
  ASSERT_TRUE(live.liveBar().has_value());
  const Gdk::Rectangle bar = *live.liveBar();
  const int w = live.get_allocated_width();
  const int h = live.get_allocated_height();
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, w, h);
  auto cr = Cairo::Context::create(surface);
  cr->set_source_rgb(1, 0, 1);  // neither the chip nor its bar
  cr->paint();
  gtk_widget_draw(GTK_WIDGET(live.gobj()), cr->cobj());
  surface->flush();
  const auto at = [&](int x, int y) {
    const unsigned char* p = surface->get_data() + y * surface->get_stride() + x * 4;
    return Rgba{p[2], p[1], p[0], 1.0};
  };
  // Down the bar's middle, from end to end.
  for (int y = bar.get_y() + 2; y < bar.get_y() + bar.get_height() - 2; ++y) {
    EXPECT_EQ(at(bar.get_x() + bar.get_width() / 2, y), color::LIVE) << y;
  }
  // Just inside the frame along the rounded end, above and below the bar.
  const double r = h / 2.0;
  for (const double angle : {120.0, 135.0, 150.0, 210.0, 225.0, 240.0}) {
    const double rad = angle * M_PI / 180;
    const int x = static_cast<int>(std::lround(r + (r - 2.5) * std::cos(rad)));
    const int y = static_cast<int>(std::lround(r - (r - 2.5) * std::sin(rad)));
    EXPECT_NE(at(x, y), color::LIVE) << angle;
  }
}

// ------------------------------------------------------------------- Bib ---

TEST_F(ControlsTest, ABibsNumberIsASetShareOfItsPlate) {
  struct Case {
    BibSize size;
    int height, minWidth;
    double share;
  };
  const Case cases[] = {{BibSize::Xs, 26, 30, 0.57},
                        {BibSize::Sm, 36, 40, 0.57},
                        {BibSize::Md, 48, 52, 0.57},
                        {BibSize::Lg, 76, 84, 0.57},
                        {BibSize::Xl, 116, 128, 0.66}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    Bib bib(7, c.size);
    show(bib);
    EXPECT_EQ(bib.get_allocated_height(), c.height);
    EXPECT_EQ(bib.get_allocated_width(), c.minWidth);
    Pango::FontDescription face = bib.numberLayout()->get_font_description();
    EXPECT_NEAR(face.get_size() / double(PANGO_SCALE), c.share * c.height, 0.01);
    EXPECT_EQ(face.get_weight(), 800);
    box_.remove(bib);
  }
}

TEST_F(ControlsTest, ALongNumberWidensThePlateBeyondItsMinimum) {
  Bib bib("10248", BibSize::Md);
  show(bib);
  EXPECT_GT(bib.get_allocated_width(), 52);
  EXPECT_EQ(bib.get_allocated_height(), 48);
}

// The bib's picture at its size, drawn as it would be in the window.
Cairo::RefPtr<Cairo::ImageSurface> pictureOf(Bib& bib) {
  auto image = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, bib.get_allocated_width(),
                                           bib.get_allocated_height());
  auto cr = Cairo::Context::create(image);
  gtk_widget_draw(GTK_WIDGET(bib.gobj()), cr->cobj());
  image->flush();
  return image;
}

bool samePicture(const Cairo::RefPtr<Cairo::ImageSurface>& a,
                 const Cairo::RefPtr<Cairo::ImageSurface>& b) {
  if (a->get_width() != b->get_width() || a->get_height() != b->get_height()) return false;
  for (int y = 0; y < a->get_height(); ++y) {
    if (std::memcmp(a->get_data() + y * a->get_stride(), b->get_data() + y * b->get_stride(),
                    static_cast<std::size_t>(a->get_width()) * 4) != 0) {
      return false;
    }
  }
  return true;
}

// The number's layout is kept between draws: a bib given a new number or a
// new size measures and draws as one made with them.
TEST_F(ControlsTest, ABibGivenANewNumberOrSizeDrawsAsOneMadeWithThem) {
  Bib kept(7, BibSize::Md);
  Bib fresh(7, BibSize::Md);
  show(kept, fresh);
  ASSERT_TRUE(samePicture(pictureOf(kept), pictureOf(fresh)));
  kept.setNumber("10248");
  fresh.setNumber("10248");
  kept.setSize(BibSize::Lg);
  Bib made("10248", BibSize::Lg);
  box_.pack_start(made, Gtk::PACK_SHRINK);
  made.show();
  ASSERT_TRUE(velto::testing::pumpUntil([&] {
    return kept.get_allocated_height() == 76 && made.get_allocated_height() == 76 &&
           fresh.get_allocated_width() > 52;
  }));
  drain();
  EXPECT_EQ(kept.get_allocated_width(), made.get_allocated_width());
  EXPECT_TRUE(samePicture(pictureOf(kept), pictureOf(made)));
  kept.setSize(BibSize::Md);
  ASSERT_TRUE(velto::testing::pumpUntil([&] { return kept.get_allocated_height() == 48; }));
  drain();
  EXPECT_EQ(kept.get_allocated_width(), fresh.get_allocated_width());
  EXPECT_TRUE(samePicture(pictureOf(kept), pictureOf(fresh)));
}

TEST_F(ControlsTest, ABibIsReadAsItsNumberAndItsState) {
  struct Case {
    bool live, struck;
    const char* said;
  };
  const Case cases[] = {{false, false, "č. 12"},
                        {true, false, "č. 12, na ploše"},
                        {false, true, "č. 12, přeškrtnuto"},
                        {true, true, "č. 12, na ploše, přeškrtnuto"}};
  for (const Case& c : cases) {
    Bib bib(12);
    bib.setLive(c.live);
    bib.setStruck(c.struck);
    EXPECT_EQ(accessibleName(bib), c.said);
  }
}

// ----------------------------------------------------------------- Input ---

TEST_F(ControlsTest, AFieldKeepsItsErrorLineSoTheFormDoesNotJump) {
  Input field("Kód pro spárování");
  field.setHint("Osm znaků z obrazovky IT.");
  Gtk::Label below("pod polem");
  show(field, below);
  const int before = below.get_allocation().get_y();
  // At least 1.4 em of the xs step (14.875 px at 17 px).
  EXPECT_GE(field.errorLine().get_allocated_height(), std::ceil(1.4 * 0.875 * 17));
  EXPECT_GE(field.get_children()[1]->get_allocated_height(), 56);

  field.setError("Kód má osm znaků.");
  drain();
  EXPECT_EQ(below.get_allocation().get_y(), before);
  field.setError("");
  drain();
  EXPECT_EQ(below.get_allocation().get_y(), before);
}

TEST_F(ControlsTest, AFieldIsNamedDescribedAndInvalidWhileItsErrorStands) {
  Input field("Kód pro spárování");
  field.setHint("Osm znaků.");
  auto& entry = field.entry();
  EXPECT_EQ(accessibleName(entry), "Kód pro spárování");
  EXPECT_EQ(accessibleDescription(entry), "Osm znaků.");
  EXPECT_FALSE(accessibleState(entry, ATK_STATE_INVALID_ENTRY));
  EXPECT_EQ(velto::testing::relationTargets(entry, ATK_RELATION_LABELLED_BY).size(), 1u);

  field.setError("Kód má osm znaků.");
  EXPECT_EQ(accessibleDescription(entry), "Osm znaků. Kód má osm znaků.");
  EXPECT_TRUE(accessibleState(entry, ATK_STATE_INVALID_ENTRY));
  EXPECT_EQ(velto::testing::relationTargets(entry, ATK_RELATION_DESCRIBED_BY).size(), 2u);

  field.setError("");
  EXPECT_FALSE(accessibleState(entry, ATK_STATE_INVALID_ENTRY));

  // Where the context shows the name, it is only read.
  Input cell("Technika", InputVariant::Cell);
  EXPECT_EQ(accessibleName(cell.entry()), "Technika");
  EXPECT_FALSE(cell.labelLine().get_visible());
}

TEST_F(ControlsTest, ACellIsExactly56PxWithOrWithoutItsError) {
  Input cell("Technika", InputVariant::Cell);
  cell.entry().set_text("12,5");
  show(cell);
  EXPECT_EQ(cell.get_allocated_height(), 56);
  cell.setError("Max 10");
  ASSERT_TRUE(
      velto::testing::pumpUntil([&] { return cell.cellError().get_allocated_height() > 1; }));
  drain();
  EXPECT_EQ(cell.get_allocated_height(), 56);
  // Drawn inside the cell along its bottom edge, 1 px up.
  int errorBottom = 0, x = 0;
  auto& error = const_cast<Gtk::Label&>(cell.cellError());
  ASSERT_TRUE(error.translate_coordinates(cell, 0, error.get_allocated_height(), x, errorBottom));
  EXPECT_EQ(cell.get_allocated_height() - errorBottom, 1);
}

// ---------------------------------------------------------------- Select ---

TEST_F(ControlsTest, ASelectOffersOnlyOptionsNotTheNamesOfItsGroups) {
  Select select("Role zařízení");
  select.setGroups({{"Funkce", {{"moderator", "Moderátor"}, {"it", "IT"}}},
                    {"Místa u stolů", {{"station:1:plus:1", "Stůl 1 · Plusový porotce 1"}}}});
  std::vector<std::string> changes;
  select.signalChanged().connect([&](std::string v) { changes.push_back(v); });
  show(select);
  EXPECT_GE(select.combo().get_allocated_height(), 56);

  select.setValue("Funkce");
  EXPECT_EQ(select.value(), "");
  select.setValue("it");
  EXPECT_EQ(select.value(), "it");
  EXPECT_TRUE(changes.empty());  // a value set by the screen is no choice

  // A person choosing the place.
  select.combo().set_active(4);
  EXPECT_EQ(select.value(), "station:1:plus:1");
  EXPECT_EQ(changes, std::vector<std::string>{"station:1:plus:1"});
  EXPECT_EQ(accessibleName(select.combo()), "Role zařízení");
  EXPECT_EQ(accessibleRole(select.combo()), ATK_ROLE_COMBO_BOX);
}

// A screen refills its lists on every read; the same rows leave the list as
// it is (a list a person holds open neither closes nor jumps), new rows keep
// the choice when they still offer it.
TEST_F(ControlsTest, ASelectGivenTheSameRowsAgainLeavesItsListAlone) {
  Select select("Zařízení");
  const std::vector<SelectGroup> groups{{"Zařízení soutěže", {{"d:1", "Tablet 1"}}},
                                        {"Zařízení federace", {{"f:9", "Tablet F9"}}}};
  select.setGroups(groups);
  select.setValue("f:9");
  show(select);
  int removed = 0;
  int changed = 0;
  select.combo().get_model()->signal_row_deleted().connect(
      [&](const Gtk::TreeModel::Path&) { ++removed; });
  select.combo().signal_changed().connect([&] { ++changed; });
  select.setGroups(groups);
  select.setValue("f:9");
  EXPECT_EQ(removed, 0);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(select.value(), "f:9");

  // A new device: the list is made anew and the choice stays.
  select.setGroups({{"Zařízení soutěže", {{"d:1", "Tablet 1"}, {"d:2", "Tablet 2"}}},
                    {"Zařízení federace", {{"f:9", "Tablet F9"}}}});
  EXPECT_GT(removed, 0);
  EXPECT_EQ(select.value(), "f:9");
  // The same options as plain options are other rows: no group names.
  select.setOptions({{"d:1", "Tablet 1"}, {"f:9", "Tablet F9"}});
  EXPECT_EQ(select.combo().get_model()->children().size(), 2u);
  EXPECT_EQ(select.value(), "f:9");
}

}  // namespace
