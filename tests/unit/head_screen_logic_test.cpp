#include "screens/head/head_screen_logic.hpp"

#include <gtest/gtest.h>

using namespace velto;
using namespace velto::screens;

namespace {

shared::ResultsCategory category(const std::string& status, bool changed = false) {
  shared::ResultsCategory c;
  c.status = status;
  c.changed = changed;
  return c;
}

MapPlace place(PlaceWorkKind kind, const std::string& word, std::optional<PlaceDevice> device) {
  MapPlace p;
  p.station = {1, "plus", 2};
  p.work = {word, shared::Tone::Info, kind};
  p.device = device;
  return p;
}

TEST(HeadScreenLogic, TheCountToApprove) {
  EXPECT_EQ(waitingApproval(nullptr), 0);
  shared::ResultsView view;
  EXPECT_EQ(waitingApproval(&view), 0);
  // Two waiting and one changed after approval: 3.
  view.categories = {category("awaiting_approval"), category("approved"),
                     category("awaiting_approval"), category("preliminary"),
                     category("approved", true)};
  EXPECT_EQ(waitingApproval(&view), 3);
  EXPECT_EQ(badgeSpoken(3), ", ke schválení 3");
  EXPECT_EQ(badgeSpoken(0), "");
}

TEST(HeadScreenLogic, PlaceCardsAndTheirTints) {
  MapTable table;
  table.table = 2;
  EXPECT_EQ(tableTitle(table), "Stůl 2");
  table.panels = "Porota A, Porota B";
  EXPECT_EQ(tableTitle(table), "Stůl 2 · Porota A, Porota B");

  const auto judging = place(PlaceWorkKind::Judging, "Hodnotí č. 24", PlaceDevice::Online);
  EXPECT_EQ(placeCardName(judging), "Stůl 1 · Plusový porotce 2: Hodnotí č. 24, Připojeno");
  EXPECT_EQ(placeCardName(place(PlaceWorkKind::Idle, "Volno", std::nullopt)),
            "Stůl 1 · Plusový porotce 2: Volno");

  struct Case {
    PlaceWorkKind kind;
    std::optional<PlaceDevice> device;
    std::string_view tint;
    std::string_view glyph;
    bool attention;
  };
  const std::vector<Case> cases = {
      {PlaceWorkKind::Done, PlaceDevice::Online, "done", "circle-check", false},
      {PlaceWorkKind::Judging, PlaceDevice::Online, "judging", "hourglass", false},
      {PlaceWorkKind::Unconfirmed, PlaceDevice::Online, "unconfirmed", "triangle-alert", true},
      {PlaceWorkKind::Idle, std::nullopt, "idle", "circle-dashed", false},
      {PlaceWorkKind::Unseated, PlaceDevice::Online, "idle", "circle-dashed", false},
      {PlaceWorkKind::Done, PlaceDevice::None, "nodevice", "circle-check", true},
      {PlaceWorkKind::Judging, PlaceDevice::Offline, "judging", "hourglass", true},
  };
  for (const auto& c : cases) {
    const auto p = place(c.kind, "x", c.device);
    EXPECT_EQ(cardTint(p), c.tint);
    EXPECT_EQ(workGlyph(c.kind), c.glyph);
    EXPECT_EQ(needsAttention(p), c.attention);
  }
}

TEST(HeadScreenLogic, ThePhoneLine) {
  EXPECT_EQ(phoneLine(place(PlaceWorkKind::Judging, "Hodnotí č. 24", PlaceDevice::Offline)),
            "Nepřipojeno · hodnotí č. 24");
  EXPECT_EQ(phoneLine(place(PlaceWorkKind::Idle, "Kategorii nehodnotí", PlaceDevice::None)),
            "Bez zařízení · kategorii nehodnotí");
  EXPECT_EQ(phoneLine(place(PlaceWorkKind::Done, "Hotovo", PlaceDevice::Online)), "Hotovo");
}

TEST(HeadScreenLogic, PosunSouteze) {
  EXPECT_EQ(advancerChoice(std::string("head_judge")), "head_judge");
  EXPECT_EQ(advancerChoice(std::string("moderator")), "moderator");
  EXPECT_EQ(advancerChoice(std::nullopt), "moderator");
  EXPECT_EQ(advancerLine(true, "moderator"), "Ukládá se…");
  EXPECT_EQ(advancerLine(false, "moderator"), "Soutěž teď posouvá moderátor.");
  EXPECT_EQ(advancerLine(false, "head_judge"), "Soutěž teď posouvá předseda poroty.");
}

}  // namespace
