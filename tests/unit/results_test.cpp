/*
 * Checks the judge results helpers: wording for each status, fixed-point result text, which
 * category the screen opens, how that pick moves through approvals, refusals and reads, and the
 * lines and table cells built from a category and its view. Categories come from the local
 * category helper and rows from row. Each test compares returned values exactly. The approval
 * tests chain approveCategory, afterRead, afterRefusal and tapCategory the way a screen would,
 * feeding each returned pick into the next call.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "judge/results.hpp"

using namespace velto::judge;
using velto::shared::ResultRow;
using velto::shared::ResultsCategory;
using velto::shared::ResultsView;
using velto::shared::Tone;

namespace {

// Builds a category with unit_cp fixed at 10, so every result in these tests is shown to one
// decimal place unless a test changes the unit.
ResultsCategory category(const std::string& id, const std::string& status, std::int64_t version = 0,
                         bool changed = false) {
  ResultsCategory c;
  c.category = id;
  c.name = "Kategorie " + id;
  c.status = status;
  c.version = version;
  c.changed = changed;
  c.unit_cp = 10;
  return c;
}

TEST(Results, SaysEachStatus) {
  EXPECT_EQ(resultsStatusSaid("preliminary"), (StatusSaid{"Předběžné", Tone::Mute, "hourglass"}));
  EXPECT_EQ(resultsStatusSaid("awaiting_approval"),
            (StatusSaid{"Čeká na schválení", Tone::Warn, "triangle-alert"}));
  EXPECT_EQ(resultsStatusSaid("approved"), (StatusSaid{"Schváleno", Tone::Ok, "circle-check"}));
  // An archived category is expected to read exactly like a preliminary one.
  EXPECT_EQ(resultsStatusSaid("archived"), resultsStatusSaid("preliminary"));
}

TEST(Results, FormatsAResultOnItsUnit) {
  struct Case {
    std::int64_t cp;
    std::int64_t unit;
    std::string text;
  };
  // Results are in hundredths, and the unit sets how many digits stay: 1 keeps two decimals, 10
  // keeps one, 100 keeps none. Halves round away from zero, so 1234 on 10 is 123.4, giving "12,3",
  // and −805 on 10 is −80.5, giving −81 and "−8,1". The decimal separator is a comma and the minus
  // is U+2212, not a hyphen.
  const std::vector<Case> cases = {
      {1234, 10, "12,3"}, {-805, 10, "\u22128,1"}, {-50, 1, "\u22120,50"}, {1234, 100, "12"},
      {1250, 100, "13"},  {1234, 1, "12,34"},      {0, 10, "0,0"},         {1800, 1, "18,00"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatResult(c.cp, c.unit), c.text) << c.cp;
}

TEST(Results, FormatsTheEdgesOfSixtyFourBitsExactly) {
  constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
  struct Case {
    std::int64_t cp;
    std::int64_t unit;
    std::string text;
  };
  // The int64 minimum has no positive int64 counterpart, so these expectations require exact
  // digits at both ends. For example, min on 10 is …77580.8 tenths, which rounds away from zero to
  // …581 and reads "−92233720368547758,1".
  const std::vector<Case> cases = {
      {min, 1, "\u221292233720368547758,08"}, {min, 10, "\u221292233720368547758,1"},
      {min, 100, "\u221292233720368547758"},  {min + 1, 1, "\u221292233720368547758,07"},
      {max, 1, "92233720368547758,07"},       {max, 10, "92233720368547758,1"},
      {max, 100, "92233720368547758"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatResult(c.cp, c.unit), c.text) << c.cp << " on " << c.unit;
  }
}

TEST(Results, PicksTheCategoryToOpen) {
  const std::vector<ResultsCategory> list = {
      category("A", "approved"), category("B", "preliminary"), category("C", "awaiting_approval")};
  const std::vector<ResultsCategory> noneWaiting = {category("A", "approved"),
                                                    category("B", "preliminary")};
  struct Case {
    const char* name;
    const std::vector<ResultsCategory>* categories;
    std::optional<std::string> wanted;
    std::optional<std::string> picked;
  };
  const std::vector<ResultsCategory> empty;
  // The order of preference is: the wanted id if it is still listed, then the first
  // awaiting_approval category, then the first category of any status. An empty list gives
  // nothing, even when an id is wanted.
  const std::vector<Case> cases = {
      {"the wanted one while listed", &list, "B", "B"},
      {"a wanted one no longer listed: the first waiting", &list, "X", "C"},
      {"nothing wanted: the first waiting", &list, std::nullopt, "C"},
      {"none waiting: the first", &noneWaiting, std::nullopt, "A"},
      {"an empty list: none", &empty, "A", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(pickCategory(*c.categories, c.wanted), c.picked) << c.name;
}

TEST(Results, MovesOnAfterAnApprovalWithoutJumpingBack) {
  const std::vector<ResultsCategory> list = {
      category("A", "awaiting_approval"), category("B", "awaiting_approval"),
      category("C", "approved", 1), category("D", "awaiting_approval")};
  // After an approval, the pick moves to the next awaiting category below the approved one,
  // skipping C because it is already approved. With none below, it stays put, and an unknown id
  // comes back unchanged.
  EXPECT_EQ(afterApproval(list, "B"), "D");
  EXPECT_EQ(afterApproval(list, "D"), "D");  // A still waits, but above
  EXPECT_EQ(afterApproval(list, "gone"), "gone");
}

TEST(Results, FollowsItsOwnApprovalUntilItReadsBack) {
  std::vector<ResultsCategory> list = {
      category("A", "approved", 1), category("B", "awaiting_approval"),
      category("C", "approved", 2), category("D", "awaiting_approval")};
  ResultsPick pick = approveCategory("B");
  // In a pick, the first part is the category shown and the second is the one whose approval is
  // still awaited, so approving B sets both to B.
  EXPECT_EQ(pick, (ResultsPick{"B", "B"}));

  // A read from before the approval: the screen stays.
  pick = afterRead(pick, list);
  EXPECT_EQ(pick, (ResultsPick{"B", "B"}));

  // These two assignments stand in for the read that carries B's approval. Once it arrives, the
  // pick moves to D, the next waiting category below B, and clears the awaited part.
  list[1].status = "approved";
  list[1].version = 1;
  pick = afterRead(pick, list);
  EXPECT_EQ(pick, (ResultsPick{"D", std::nullopt}));

  // Approving the last waiting category keeps the screen on it.
  pick = afterRead(approveCategory("D"), {category("D", "approved", 1)});
  EXPECT_EQ(pick, (ResultsPick{"D", std::nullopt}));
}

TEST(Results, ARefusedApprovalIsForgotten) {
  std::vector<ResultsCategory> list = {category("B", "awaiting_approval"),
                                       category("D", "awaiting_approval")};
  ResultsPick pick = approveCategory("B");
  // Only a refusal of the approval command itself clears the awaited part. A refusal of another
  // command, such as entry.call, leaves the pick exactly as it was.
  EXPECT_EQ(afterRefusal(pick, "entry.call"), pick);
  pick = afterRefusal(pick, "category.results_approve");
  EXPECT_EQ(pick, (ResultsPick{"B", std::nullopt}));
  // Somebody else approves it later: this screen stays where it is.
  list[0].status = "approved";
  // With nothing awaited, afterRead does not follow B's approval made elsewhere, so the screen
  // does not jump to D.
  EXPECT_EQ(afterRead(pick, list), (ResultsPick{"B", std::nullopt}));
  // A tap forgets a pending approval too.
  EXPECT_EQ(tapCategory(std::nullopt), (ResultsPick{}));
}

TEST(Results, VersionLinesHeadingsAndBanners) {
  // Version 0 gives no version line. When changed is set, " · změněno po schválení" is appended to
  // the line, and the re-approval banner appears.
  EXPECT_EQ(versionLine(category("A", "preliminary")), std::nullopt);
  EXPECT_EQ(versionLine(category("A", "approved", 2)), "Verze 2");
  EXPECT_EQ(versionLine(category("A", "awaiting_approval", 3, true)),
            "Verze 3 · změněno po schválení");

  EXPECT_EQ(changedBanner(category("A", "approved", 2)), std::nullopt);
  EXPECT_EQ(changedBanner(category("A", "awaiting_approval", 3, true)),
            "Výsledky se po schválení verze 3 změnily; schvalte je znovu.");
  EXPECT_EQ(approvalWaitText(category("A", "preliminary")),
            "Schválit půjde, až celá porota kategorii potvrdí.");
  EXPECT_EQ(approvalWaitText(category("A", "awaiting_approval")), std::nullopt);

  // The heading always shows the category count. The awaiting-approval count is added only when it
  // is above zero.
  EXPECT_EQ(categoriesHeading({category("A", "approved"), category("B", "preliminary")}),
            "Kategorie · 2");
  EXPECT_EQ(categoriesHeading({category("A", "awaiting_approval"), category("B", "preliminary"),
                               category("C", "awaiting_approval")}),
            "Kategorie · 3 · ke schválení 2");
  EXPECT_EQ(categoriesHeading({}), "Kategorie · 0");
}

TEST(Results, CountsStarts) {
  struct Case {
    std::int64_t n;
    std::string text;
  };
  // Czech plural forms: 1 takes "start", 2 to 4 take "starty", and 5 and above take "startů". 22
  // still takes "startů", so the whole number decides the form, not its last digit. Zero gives an
  // empty string.
  const std::vector<Case> cases = {{0, ""},          {1, "1 start"},  {2, "2 starty"},
                                   {4, "4 starty"},  {5, "5 startů"}, {11, "11 startů"},
                                   {22, "22 startů"}};
  for (const auto& c : cases) EXPECT_EQ(startsCount(c.n), c.text);
}

ResultRow row(const std::string& entry, const std::string& panel, std::optional<std::int64_t> rank,
              std::optional<std::int64_t> result, bool dnf = false) {
  ResultRow r;
  r.entry = entry;
  r.panel = panel;
  r.rank = rank;
  r.result_cp = result;
  // dnf is assigned only when asked for, so the other rows keep the field's default.
  if (dnf) r.dnf = true;
  return r;
}

TEST(Results, DescribesADetailLine) {
  ResultsView view;
  view.panels = {{"p1", "Porota A"}, {"p2", "Porota B"}, {"p3", ""}};
  auto c = category("A", "approved", 2);
  // Panel names follow the order in which they first appear in the rows: p2 comes before p1. The
  // p3 panel, which has an empty name, and px, which is not in the view, are left out. The start
  // count still covers all five rows.
  c.rows = {row("e1", "p2", 1, 900), row("e2", "p1", 2, 800), row("e3", "p2", 3, 700),
            row("e4", "p3", std::nullopt, std::nullopt),
            row("e5", "px", std::nullopt, std::nullopt)};
  EXPECT_EQ(detailLine(c, view), "Verze 2 · Porota B, Porota A · 5 startů");
  c.version = 0;
  c.rows.resize(1);
  EXPECT_EQ(detailLine(c, view), "Porota B · 1 start");
  c.rows.clear();
  EXPECT_EQ(detailLine(c, view), "");
}

TEST(Results, FillsTheCellsOfTheTable) {
  ResultsView view;
  view.entries = {{"e1", {11, "Labutě", "TJ Sokol"}},
                  {"e2", {12, "Vlny", "Vlny"}},
                  {"e3", {13, "Hvězdy", ""}},
                  {"e4", {14, "Měsíc", "Klub"}}};
  auto c = category("A", "awaiting_approval");
  c.plus_judges = 2;
  c.tech_judges = 1;
  // Rows 1 and 2 share rank 2, so the second of them is marked tiedWithAbove. e5 and e6 have no
  // entry in the view, and e6 is a DNF.
  c.rows = {row("e1", "p", 1, 1805),
            row("e2", "p", 2, 1700),
            row("e3", "p", 2, 1700),
            row("e4", "p", 4, -50),
            row("e5", "p", std::nullopt, std::nullopt),
            row("e6", "p", std::nullopt, std::nullopt, true)};
  c.rows[0].plus = {900, 905};
  c.rows[0].deductions_cp = 0;
  c.rows[1].plus = {850, 860};
  c.rows[1].deductions_cp = 10;
  c.rows[4].plus = {std::nullopt};

  const auto cells = resultCells(c, view);
  ASSERT_EQ(cells.size(), 6u);
  struct Expect {
    std::string place;
    bool tied;
    std::string bib;
    std::string title;
    std::string team;
    std::vector<std::string> plus;
    std::optional<std::string> deductions;
    std::string result;
  };
  // Each expected cell line is traced from the rows above. Team is blank when it equals the title
  // (Vlny) or is empty. Plus marks and deductions use unit 1, so 10 deducted reads "−0,10". Rows
  // without marks get one blank per plus_judges seat (2), even e5 whose list holds one empty mark.
  // An unknown entry shows the title "Start". An unranked, unjudged row shows "Nehodnoceno". The
  // DNF row gets an en dash for place, no mark cells and no deductions cell.
  const std::vector<Expect> expected = {
      {"1.", false, "11", "Labutě", "TJ Sokol", {"9,00", "9,05"}, "0,00", "18,1"},
      {"2.", false, "12", "Vlny", "", {"8,50", "8,60"}, "\u22120,10", "17,0"},
      {"2.", true, "13", "Hvězdy", "", {"", ""}, "", "17,0"},
      {"4.", false, "14", "Měsíc", "Klub", {"", ""}, "", "\u22120,5"},
      {"", false, "", "Start", "", {"", ""}, "", "Nehodnoceno"},
      {"\u2013", false, "", "Start", "", {}, std::nullopt, ""},
  };
  for (std::size_t i = 0; i < cells.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cells[i].place, expected[i].place);
    EXPECT_EQ(cells[i].tiedWithAbove, expected[i].tied);
    EXPECT_EQ(cells[i].bib, expected[i].bib);
    EXPECT_EQ(cells[i].title, expected[i].title);
    EXPECT_EQ(cells[i].team, expected[i].team);
    EXPECT_EQ(cells[i].plus, expected[i].plus);
    EXPECT_EQ(cells[i].deductions, expected[i].deductions);
    EXPECT_EQ(cells[i].result, expected[i].result);
  }
  EXPECT_TRUE(cells[5].dnf);
  EXPECT_FALSE(cells[4].judged);
  EXPECT_TRUE(cells[0].judged);

  // Without technical seats there is no deductions column at all.
  c.tech_judges = 0;
  for (const auto& cell : resultCells(c, view)) EXPECT_EQ(cell.deductions, std::nullopt);
}

}  // namespace
