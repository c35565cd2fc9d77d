// The plus judge's screen in a real window, reading scripted seat views
// through a live client on the virtual clock: the table with its keys and
// keypad, sending and correcting, the phone's one-area flow, the frame's
// states and the window turning between them.
#include "screens/plus/plus_judge_screen.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "judge/progress.hpp"
#include "live/client_fixture.hpp"
#include "live/store.hpp"
#include "ui/overlay.hpp"
#include "ui/theme.hpp"
#include "ui_support.hpp"

using namespace velto;
using namespace velto::screens::plus;
using nlohmann::json;
using Reply = fakes::ScriptedHttp::Reply;
using shared::SeatEntry;
using shared::SeatView;
using velto::testing::accessibleName;
using velto::testing::drain;
using velto::testing::pressKey;
using velto::testing::pumpUntil;
using velto::testing::showAndWait;

namespace {

// Drives the plus judge's screen inside a real GTK window against a client whose HTTP, store and
// event stream are scripted fakes running on a virtual clock. The fixture builds window, layer
// host and page box, registers a seat-view handler that serves whatever `view_` holds when it is
// asked, and starts the harness. Each test then opens the screen at a size, waits for the window
// to report that size and settles both the executor and the GTK loop before it inspects widgets.
// Later view changes reach the screen only through `serve`, and sent commands leave the outbox
// only through `logged`. `AT` is the base call time in milliseconds from which every start's
// `called_at_ms` is offset.
constexpr std::int64_t AT = 1'780'000'100'000;

// Five starts numbered 21–25, each with three areas. Marks are stored at 100 per point, so 850
// reads as "8,5" and the 2550 total as "25,5 b". The tech area's 1000 matches the "Nejvýš 10 b."
// error that KeysInACell expects.
SeatView categoryView() {
  SeatView view;
  view.station = {1, "plus", 2};
  view.panel = "p1";
  view.category = "c1";
  view.panel_name = "Porota A";
  view.category_name = "Mini sólo";
  view.seated = true;
  view.areas = {{"tech", "Technika", "Provedení prvků", 1000, 10},
                {"art", "Dojem", "Výraz a hudba", 1000, 50},
                {"chor", "Choreografie", "Stavba sestavy", 1000, 10}};
  const std::vector<std::string> titles = {"Labutí jezero", "Hvězdička", "Bouře", "Kočičí tanec",
                                           "Jaro"};
  for (std::size_t i = 0; i < titles.size(); ++i) {
    SeatEntry e;
    e.entry = "e" + std::to_string(i + 1);
    e.panel = "p1";
    e.category = "c1";
    view.entries.push_back(e);
    // Start numbers run 21 upward with the index, so e1 is č. 21 and e2 is č. 22, as the expected
    // texts read.
    view.names[e.entry] = {static_cast<std::int64_t>(21 + i), titles[i], "TJ Sokol Hodonín"};
  }
  // 21 scored, 22 on the floor, 23 DNF, 24 set aside, 25 not called.
  view.entries[0].called_at_ms = AT;
  // The total 2550 is the three marks summed (850 + 900 + 800), and the later expected totals
  // repeat this arithmetic.
  view.entries[0].score = shared::SeatScore{{{"tech", 850}, {"art", 900}, {"chor", 800}}, 2550, AT};
  view.entries[1].called_at_ms = AT + 60'000;
  // Only e2 is current. The phone opens on it and the table's Down key lands on it.
  view.entries[1].current = true;
  view.entries[2].called_at_ms = AT + 30'000;
  view.entries[2].dnf = true;
  view.entries[3].set_aside = true;
  view.entries[3].set_aside_reason = "Chybí členka";
  return view;
}

class PlusJudgeScreenTest : public ::testing::Test {
 protected:
  // The page box sits inside the layer host, which sits inside the window. `media_` watches this
  // same window and page, and `open` polls it for the size.
  PlusJudgeScreenTest() : page_(Gtk::ORIENTATION_VERTICAL) {
    window_.get_style_context()->add_class(ui::css::PAGE);
    host_.add(page_);
    window_.add(host_);
    // The handler reads `view_` and `seatStatus_` when each request arrives, not when it is
    // registered, so a test can change either before the next fetch. Every requested URL is kept
    // so the acting tests can check the query.
    h_.http.on("GET", velto::testing::ClientHarness::path("seat"),
               [this](const platform::HttpRequest& r) {
                 seatPaths_.push_back(r.url);
                 if (seatStatus_ != 200)
                   return Reply::json(seatStatus_, json{{"error", "Nejde to."}}.dump());
                 return Reply::json(200, json(view_).dump());
               });
    // The harness starts only after the seat route exists, so the client's first fetch already
    // meets the handler.
    h_.start();
  }
  ~PlusJudgeScreenTest() override {
    // The screen goes before the window is hidden and the loop drained, so its widgets are gone
    // before the window's own teardown.
    screen_.reset();
    window_.hide();
    drain();
  }

  // Waits for the window to reach the exact size before building the screen, so the screen's first
  // layout already sees the final size. An ASSERT here returns only from this helper; callers that
  // must stop wrap it in ASSERT_NO_FATAL_FAILURE.
  void open(int width, int height, std::optional<judge::Acting> acting = std::nullopt) {
    window_.set_default_size(width, height);
    window_.resize(width, height);
    ASSERT_TRUE(showAndWait(window_));
    ASSERT_TRUE(pumpUntil([&] {
      // Before a screen exists, the size is read through the page, which is inside the watched
      // window.
      const auto* media = ui::WindowMedia::of(page_);
      return media && media->facts().width == width && media->facts().height == height;
    })) << "the window never reached "
        << width << "x" << height;
    // `acting` is moved in. A present value makes the screen fetch and send for that station
    // instead of this device's own seat.
    screen_ = std::make_unique<PlusJudgeScreen>(h_.ex, *h_.client, std::move(acting));
    page_.pack_start(*screen_, Gtk::PACK_EXPAND_WIDGET);
    screen_->show();
    settle();
  }

  // The server's view changes, and the device reads it again.
  void serve(const SeatView& view) {
    view_ = view;
    // Advancing the virtual clock by one refresh period makes the client fetch the seat view
    // again, and the handler then returns the new `view_`.
    h_.ex.advance(live::REFRESH_MS);
    settle();
  }

  void settle() {
    // Four rounds, because executor tasks can queue GTK work and GTK handlers can queue executor
    // tasks. One pass of each would leave the later links of such a chain unrun.
    for (int i = 0; i < 4; ++i) {
      h_.ex.runUntilIdle();
      drain();
    }
  }

  void turn(int width, int height) {
    window_.resize(width, height);
    ASSERT_TRUE(pumpUntil([&] {
      // After `open` the screen exists, so its own media facts are read, and those are what its
      // layout follows.
      const auto* media = ui::WindowMedia::of(*screen_);
      return media && media->facts().width == width && media->facts().height == height;
    })) << "the window never reached "
        << width << "x" << height;
    settle();
  }

  void type(std::initializer_list<unsigned> keys) {
    // Each key goes through the window, so it reaches whichever widget holds focus, just as a real
    // keyboard would.
    for (unsigned k : keys) pressKey(window_, k);
    settle();
  }

  ScoreSheet& table() { return *screen_->scoreSheet(); }
  ScoreSheet::Row& row(const std::string& entry) { return *table().row(entry); }
  // `at` throws on a bad area index instead of reading past the row's cells.
  Gtk::Entry& cell(const std::string& entry, std::size_t area) {
    return row(entry).cells.at(area)->input.entry();
  }
  void focusCell(const std::string& entry, std::size_t area) {
    cell(entry, area).grab_focus();
    settle();
  }

  live::Outbox outbox() { return h_.client->state().outbox; }

  // The last command the server was sent.
  json lastCommand() {
    // Walks from the newest request back to the first POST with a body. This skips later seat
    // GETs, and a null json comes back when nothing was posted.
    const auto& requests = h_.http.requests();
    for (auto it = requests.rbegin(); it != requests.rend(); ++it)
      if (it->method == "POST" && it->body) return json::parse(it->body->text);
    return json();
  }

  // The server's log shows the last command: it leaves the outbox.
  void logged() {
    // The event carries the harness's next sequence number and the id of the last command sent. A
    // command must have been sent first, since `back()` needs a non-empty list.
    h_.stream().push(velto::testing::eventMsg(1, h_.nextSeq, h_.sentIds.back(), "score.submitted"));
    settle();
  }

  // With VELTO_SHOTS set, the window as a PNG there, for looking at.
  void shot(const std::string& name) {
    // Without the variable nothing is drawn or saved, so ordinary runs pay nothing for it.
    const char* dir = std::getenv("VELTO_SHOTS");
    if (!dir) return;
    settle();
    // Let the window draw what it shows now.
    window_.queue_draw();
    // A predicate that never holds turns `pumpUntil` into a plain wait of 300, during which the
    // queued redraw can run.
    pumpUntil([] { return false; }, 300);
    auto window = window_.get_window();
    // Grabs the whole window from its origin, so the image covers every layer the host shows.
    auto pixbuf = Gdk::Pixbuf::create(window, 0, 0, window->get_width(), window->get_height());
    pixbuf->save(std::string(dir) + "/" + name + ".png", "png");
  }

  velto::testing::ClientHarness h_;
  ui::Theme theme_{Gdk::Screen::get_default(), ui::ROOT_UNIT_LARGE};
  Gtk::Window window_;
  ui::LayerHost host_;
  Gtk::Box page_;
  // Declared after `window_` and `page_`, so both exist when it is constructed.
  ui::WindowMedia media_{window_, page_};
  SeatView view_ = categoryView();
  int seatStatus_ = 200;
  std::vector<std::string> seatPaths_;
  std::unique_ptr<PlusJudgeScreen> screen_;
};

TEST_F(PlusJudgeScreenTest, TheTableShowsEachStartAsTheViewSays) {
  open(1280, 800);
  ASSERT_NE(screen_->scoreSheet(), nullptr);
  // The table's accessible name joins the fixed "Hodnocení" with the view's category name.
  EXPECT_EQ(accessibleName(table().table()), "Hodnocení: Mini sólo");
  EXPECT_EQ(screen_->header()->heading().content(), "Mini sólo");
  // Done counts e1 (scored) and e3 (DNF), giving 2 of the 5 starts.
  EXPECT_EQ(screen_->header()->progress().words().get_text(), "Hotovo 2 z 5");
  EXPECT_EQ(row("e1").kind, RowKind::Open);
  EXPECT_EQ(row("e3").kind, RowKind::Dnf);
  EXPECT_EQ(row("e4").kind, RowKind::Idle);
  EXPECT_EQ(row("e4").idleWords->content(), "Odloženo · Chybí členka");
  EXPECT_EQ(row("e5").idleWords->content(), "Ještě neproběhl");
  // The stored score reads back in the judge's own figures, at rest.
  EXPECT_EQ(cell("e1", 0).get_text(), "8,5");
  EXPECT_EQ(row("e1").total.content(), "25,5 b");
  EXPECT_EQ(row("e1").rank.content(), "1.");
  EXPECT_EQ(row("e1").state.words()->word, "Odesláno");
  EXPECT_FALSE(row("e1").send.get_visible());
  // A cell's accessible name pairs the area title with the start's number and title, so each of
  // the fifteen cells reads apart.
  EXPECT_EQ(accessibleName(cell("e2", 1)), "Dojem, č. 22 Hvězdička");
  // A mouse and a keyboard here: the system keyboard may offer digits.
  EXPECT_EQ(cell("e2", 1).get_input_purpose(), Gtk::INPUT_PURPOSE_NUMBER);
  EXPECT_TRUE(cell("e2", 1).get_input_hints() & Gtk::INPUT_HINT_NO_SPELLCHECK);
  EXPECT_EQ(row("e2").total.content(), "0 b");
  EXPECT_TRUE(row("e2").send.get_visible());
  EXPECT_EQ(accessibleName(row("e2").send.control()), "Odeslat");
  EXPECT_EQ(accessibleName(row("e1").state), "Odesláno");
  // The keypad waits for a cell.
  EXPECT_EQ(table().keypad().caption().get_text(), "Ťukněte na buňku oblasti");
  EXPECT_FALSE(table().keypad().key("8")->get_sensitive());
  // At 1280×800 the keypad takes a column 256 wide beside the table.
  EXPECT_EQ(table().widths().keypad, 256);
  // The reason lists the starts still open: e2 on the floor, e4 set aside and e5 not called. e1
  // counts as scored and e3 as DNF.
  EXPECT_EQ(screen_->header()->confirm().button().reasonLine().get_text(), "Zbývá č. 22, 24, 25");
}

TEST_F(PlusJudgeScreenTest, TypedCommaMarksAreSentExactlyAndComeBackAtRest) {
  open(1280, 800);
  focusCell("e2", 0);
  EXPECT_EQ(table().keypad().caption().get_text(), "Píšete: č. 22 · Technika");
  type({GDK_KEY_8, GDK_KEY_comma, GDK_KEY_5});
  EXPECT_EQ(cell("e2", 0).get_text(), "8,5");
  EXPECT_EQ(row("e2").state.words()->word, "Rozepsáno");
  EXPECT_EQ(row("e2").total.content(), "8,5 b");
  // Enter moves on; a point types the comma.
  type({GDK_KEY_Return, GDK_KEY_9, GDK_KEY_period, GDK_KEY_5, GDK_KEY_Return});
  EXPECT_TRUE(cell("e2", 2).has_focus());
  type({GDK_KEY_7, GDK_KEY_Return});
  EXPECT_EQ(cell("e2", 1).get_text(), "9,5");
  // Return from the last area moves focus to the row's send control, and the state line then
  // invites Enter.
  EXPECT_TRUE(row("e2").send.control().has_focus());
  EXPECT_EQ(row("e2").state.words()->word, "Enter odešle");
  EXPECT_EQ(table().keypad().caption().get_text(), "Píšete: č. 22 · Odeslat");
  // 8,5 + 9,5 + 7 = 25, and a whole total shows without a decimal comma.
  EXPECT_EQ(row("e2").total.content(), "25 b");

  type({GDK_KEY_Return});
  ASSERT_EQ(h_.sentIds.size(), 1u);
  EXPECT_EQ(row("e2").state.words()->word, "Odesílá se");
  const json sent = lastCommand();
  EXPECT_EQ(sent["type"], "score.submit");
  // Typed figures go out as stored units: 8,5 → 850, 9,5 → 950, 7 → 700.
  EXPECT_EQ(sent["data"],
            (json{{"entry", "e2"}, {"areas", {{"tech", 850}, {"art", 950}, {"chor", 700}}}}));
  // A second Enter while nothing changed sends nothing.
  type({GDK_KEY_Return});
  EXPECT_EQ(h_.sentIds.size(), 1u);

  SeatView after = categoryView();
  after.entries[1].score =
      shared::SeatScore{{{"tech", 850}, {"art", 950}, {"chor", 700}}, 2500, AT + 90'000};
  view_ = after;
  // The new view is set before the event, so the refetch the event triggers already carries e2's
  // stored score.
  logged();
  EXPECT_TRUE(outbox().empty());
  EXPECT_EQ(row("e2").state.words()->word, "Odesláno");
  EXPECT_FALSE(row("e2").send.get_visible());
  EXPECT_EQ(row("e1").rank.content(), "1.");
  // Rank follows the totals: e1's 2550 above e2's 2500.
  EXPECT_EQ(row("e2").rank.content(), "2.");

  // A correction: 9 over 8,5 reads as one, and is sent as the new mark.
  focusCell("e2", 0);
  // The first key in a cell that holds a stored value replaces the whole text instead of appending
  // to it, so the correction reads 9 and not 8,59.
  type({GDK_KEY_9});
  EXPECT_EQ(cell("e2", 0).get_text(), "9");
  EXPECT_EQ(row("e2").state.words()->word, "Rozepsaná oprava");
  EXPECT_EQ(accessibleName(row("e2").send.control()), "Odeslat opravu");
  row("e2").send.control().clicked();
  settle();
  const json corrected = lastCommand();
  // Only tech changed, yet the command carries the new 900 for it.
  EXPECT_EQ(corrected["data"]["areas"]["tech"], 900);
}

TEST_F(PlusJudgeScreenTest, KeysInACell) {
  open(1280, 800);
  focusCell("e1", 0);
  // Typing over 8,5 replaces it; Escape puts it back and the next key replaces again.
  type({GDK_KEY_9});
  EXPECT_EQ(cell("e1", 0).get_text(), "9");
  type({GDK_KEY_Escape});
  EXPECT_EQ(cell("e1", 0).get_text(), "8,5");
  type({GDK_KEY_7});
  EXPECT_EQ(cell("e1", 0).get_text(), "7");
  // Backspace as the first key of a fresh cell empties it; the comma first gives 0,.
  type({GDK_KEY_Right, GDK_KEY_BackSpace});
  EXPECT_EQ(cell("e1", 1).get_text(), "");
  type({GDK_KEY_Right, GDK_KEY_comma});
  EXPECT_EQ(cell("e1", 2).get_text(), "0,");
  // Tech 7, art empty and chor "0," sum to 7.
  EXPECT_EQ(row("e1").total.content(), "7 b");
  // A seventh character is refused; 85 typed is 85 points, far too many.
  type({GDK_KEY_Left, GDK_KEY_8, GDK_KEY_5});
  EXPECT_EQ(cell("e1", 1).get_text(), "85");
  EXPECT_EQ(row("e1").cells[1]->input.cellError().get_text(), "Nejvýš 10 b.");
  EXPECT_EQ(row("e1").total.content(), "");
  EXPECT_TRUE(row("e1").send.get_visible());
  EXPECT_FALSE(row("e1").send.control().get_sensitive());
  type({GDK_KEY_comma, GDK_KEY_2, GDK_KEY_5, GDK_KEY_1, GDK_KEY_1});
  // "85,251" is six characters, so a seventh is refused below.
  EXPECT_EQ(cell("e1", 1).get_text(), "85,251");
  type({GDK_KEY_1});
  EXPECT_EQ(cell("e1", 1).get_text(), "85,251");
  // Left from the first area stays; Up and Down skip the DNF and the idle starts.
  type({GDK_KEY_Left, GDK_KEY_Left});
  EXPECT_TRUE(cell("e1", 0).has_focus());
  type({GDK_KEY_Up});
  EXPECT_TRUE(cell("e1", 0).has_focus());
  type({GDK_KEY_Down});
  EXPECT_TRUE(cell("e2", 0).has_focus());
  // e3 is DNF and e4 and e5 show idle words, so no editable row lies below e2 and Down leaves
  // focus where it is.
  type({GDK_KEY_Down});
  EXPECT_TRUE(cell("e2", 0).has_focus());
}

TEST_F(PlusJudgeScreenTest, TheKeypadTypesIntoTheCellItLastHad) {
  open(1280, 800);
  focusCell("e2", 1);
  table().keypad().key("9")->clicked();
  table().keypad().key(",")->clicked();
  table().keypad().key("5")->clicked();
  settle();
  EXPECT_EQ(cell("e2", 1).get_text(), "9,5");
  // A keypad click types into the cell and leaves focus in it.
  EXPECT_TRUE(cell("e2", 1).has_focus());
  // The wide key moves on.
  table().keypad().key("action")->clicked();
  settle();
  EXPECT_TRUE(cell("e2", 2).has_focus());
  // Focus gone elsewhere: a key gives it back to the cell and keeps its edit.
  screen_->header()->confirm().button().control().set_can_focus(true);
  screen_->header()->confirm().button().control().grab_focus();
  settle();
  table().keypad().key("4")->clicked();
  settle();
  EXPECT_TRUE(cell("e2", 2).has_focus());
  // The key goes to the cell that last had focus, chor of e2, and focus returns there.
  EXPECT_EQ(cell("e2", 2).get_text(), "4");
}

TEST_F(PlusJudgeScreenTest, AStoringFailureIsToldAndTheRowMaySendAgain) {
  open(1280, 800);
  focusCell("e2", 0);
  type({GDK_KEY_8, GDK_KEY_Return, GDK_KEY_9, GDK_KEY_Return, GDK_KEY_7});
  // The next write to the device store fails, and this send is that write.
  h_.kv.failNext(1, fakes::MemoryKV::Ops::Writes);
  row("e2").send.control().clicked();
  settle();
  EXPECT_TRUE(table().failedBanner().get_visible());
  EXPECT_EQ(table().failedBanner().titleLabel().get_text(),
            "Hodnocení se v zařízení nepodařilo uložit; zkuste to znovu.");
  EXPECT_EQ(row("e2").state.words()->word, "Neuloženo");
  // A command the device could not store is not sent either.
  EXPECT_TRUE(h_.sentIds.empty());
  shot("tablet-refused");
  row("e2").send.control().clicked();
  settle();
  EXPECT_FALSE(table().failedBanner().get_visible());
  // The retry stores and sends, and the banner clears.
  EXPECT_EQ(h_.sentIds.size(), 1u);
}

TEST_F(PlusJudgeScreenTest, ARowHeldInTheOutboxSaysSo) {
  // The first command gets no answer, so it stays in the outbox and the row stays in its sending
  // state.
  h_.commandReplies.push_back(Reply::noAnswer());
  open(1280, 800);
  focusCell("e2", 0);
  // Three marks, Return onto the send control, and Return again sends it.
  type({GDK_KEY_8, GDK_KEY_Return, GDK_KEY_9, GDK_KEY_Return, GDK_KEY_7, GDK_KEY_Return,
        GDK_KEY_Return});
  ASSERT_EQ(outbox().size(), 1u);
  EXPECT_EQ(row("e2").state.words()->word, "Odesílá se");
  EXPECT_TRUE(row("e2").send.loading());
  EXPECT_FALSE(table().rows().empty());
  // Typing on while it is on its way is allowed, and nothing is sent twice.
  focusCell("e2", 0);
  type({GDK_KEY_9});
  row("e2").send.control().clicked();
  settle();
  // A second send while the first is still in the outbox adds nothing to it.
  EXPECT_EQ(outbox().size(), 1u);
}

TEST_F(PlusJudgeScreenTest, AConfirmedCategoryIsLockedAndTheHeadJudgeMayStillType) {
  view_.confirmed = true;
  open(1280, 800);
  // A confirmed category disables the cells on this device's own seat.
  EXPECT_FALSE(cell("e2", 0).get_sensitive());
  EXPECT_EQ(row("e2").state.words()->word, "Zamčeno");
  EXPECT_FALSE(row("e2").send.get_visible());
  EXPECT_TRUE(screen_->header()->confirm().chip().get_visible());
  EXPECT_EQ(screen_->header()->banners().shown().at(0).title,
            "Kategorie je za toto místo potvrzená; změnit hodnocení může jen předseda poroty.");
  shot("tablet-confirmed");
}

TEST_F(PlusJudgeScreenTest, ActingForAPlaceReadsItsViewAndSendsInItsName) {
  view_.confirmed = true;
  judge::Acting acting;
  acting.station = {1, "plus", 2};
  acting.note = "Tablet selhal";
  acting.stop = [] {};
  open(1280, 800, acting);
  ASSERT_FALSE(seatPaths_.empty());
  // Acting for a station puts its table, kind and position in the seat query.
  EXPECT_NE(seatPaths_.back().find("seat?table=1&kind=plus&position=2"), std::string::npos);
  ASSERT_NE(screen_->frame().band(), nullptr);
  EXPECT_EQ(screen_->frame().band()->title().content(), "Jednáte za Stůl 1 · Plusový porotce 2");
  // The view says confirmed, yet acting leaves the cells editable.
  EXPECT_TRUE(cell("e2", 0).get_sensitive());
  focusCell("e2", 0);
  type({GDK_KEY_8, GDK_KEY_Return, GDK_KEY_9, GDK_KEY_Return, GDK_KEY_7, GDK_KEY_Return,
        GDK_KEY_Return});
  ASSERT_EQ(h_.sentIds.size(), 1u);
  const json sent = lastCommand();
  // A command sent while acting names the seat it speaks for and carries the acting note.
  EXPECT_EQ(sent["data"]["seat"], (json{{"kind", "plus"}, {"position", 2}}));
  EXPECT_EQ(sent["data"]["note"], "Tablet selhal");
}

TEST_F(PlusJudgeScreenTest, ConfirmingTheCategoryAsksAndSendsOnce) {
  // Every start is called and none set aside, and each start not DNF is scored. Together with
  // `can_confirm` this leaves nothing for the reason line to list.
  for (auto& e : view_.entries) {
    e.called_at_ms = AT;
    e.set_aside.reset();
    if (!e.dnf.value_or(false))
      e.score = shared::SeatScore{{{"tech", 800}, {"art", 800}, {"chor", 800}}, 2400, AT};
  }
  view_.can_confirm = true;
  open(1280, 800);
  auto& button = screen_->header()->confirm().button();
  EXPECT_TRUE(button.control().get_sensitive());
  EXPECT_EQ(button.reasonLine().get_text(), "");
  // The click only opens a dialog. Nothing is sent until the dialog's own confirm button is
  // pressed.
  button.control().clicked();
  settle();
  auto& dialog = screen_->frame().dialog();
  ASSERT_TRUE(dialog.shown());
  EXPECT_EQ(dialog.title().get_text(), "Potvrdit kategorii?");
  dialog.confirmButton().control().clicked();
  settle();
  EXPECT_FALSE(dialog.shown());
  ASSERT_EQ(h_.sentIds.size(), 1u);
  const json sent = lastCommand();
  EXPECT_EQ(sent["type"], "category.confirm");
  // The confirm command names the view's category and panel.
  EXPECT_EQ(sent["data"], (json{{"category", "c1"}, {"panel", "p1"}}));
  SeatView confirmed = view_;
  confirmed.confirmed = true;
  serve(confirmed);
  EXPECT_TRUE(screen_->header()->confirm().chip().get_visible());
}

TEST_F(PlusJudgeScreenTest, TheFramesStates) {
  // The first seat fetch fails with 500, so the frame opens on its error state.
  seatStatus_ = 500;
  open(1280, 800);
  EXPECT_EQ(screen_->frame().shows(), screens::judging::FrameShows::Error);
  seatStatus_ = 200;
  // With no category in the view the frame shows its empty state.
  view_.category.reset();
  serve(view_);
  EXPECT_EQ(screen_->frame().shows(), screens::judging::FrameShows::Empty);
  view_ = categoryView();
  // Seated false still shows content, but without the table, progress or confirm, and with a
  // banner saying this place does not score here.
  view_.seated = false;
  serve(view_);
  EXPECT_EQ(screen_->frame().shows(), screens::judging::FrameShows::Content);
  EXPECT_EQ(screen_->scoreSheet(), nullptr);
  EXPECT_FALSE(screen_->header()->progress().get_visible());
  EXPECT_FALSE(screen_->header()->confirm().get_visible());
  EXPECT_EQ(screen_->header()->banners().shown().at(0).title,
            "V této kategorii toto místo nehodnotí. Blok potřebuje méně porotců.");
}

TEST_F(PlusJudgeScreenTest, AnotherCategoryStartsFromNothingTyped) {
  open(1280, 800);
  focusCell("e2", 0);
  type({GDK_KEY_8});
  SeatView next = categoryView();
  next.category = "c2";
  next.category_name = "Děti sólo";
  serve(next);
  // A new category id clears what was typed under the old one, even though entry ids repeat.
  EXPECT_EQ(cell("e2", 0).get_text(), "");
  EXPECT_EQ(screen_->header()->heading().content(), "Děti sólo");
}

TEST_F(PlusJudgeScreenTest, TurningKeepsWhatWasTypedAndSwitchesLayouts) {
  open(1280, 800);
  focusCell("e2", 0);
  type({GDK_KEY_8, GDK_KEY_comma, GDK_KEY_5});
  shot("tablet-landscape");
  turn(800, 1280);
  ASSERT_NE(screen_->scoreSheet(), nullptr);
  // Portrait tablet at 800×1280 docks the keypad and narrows the row column to 64.
  EXPECT_EQ(table().keypad().layout(), ui::KeypadLayout::Dock);
  EXPECT_EQ(table().widths().row, 64);
  EXPECT_EQ(cell("e2", 0).get_text(), "8,5");
  shot("tablet-portrait");
  // At 390×844 the table gives way to the phone layout, and the draft typed in the table carries
  // over.
  turn(390, 844);
  ASSERT_NE(screen_->phone(), nullptr);
  EXPECT_EQ(screen_->scoreSheet(), nullptr);
  auto& phone = *screen_->phone();
  EXPECT_EQ(phone.shown(), "e2");  // the start on the floor
  // With area 0 already holding 8,5, the phone opens on area 1 of e2.
  EXPECT_EQ(phone.step(), PhoneStep::areaStep(1));
  EXPECT_EQ(accessibleName(phone.band()), "č. 22 Hvězdička. Starty kategorie");
  EXPECT_EQ(phone.band().figure().content(), "8,5");
  shot("phone-area");
  // Turning back rebuilds the table, and the draft is still there.
  turn(1280, 800);
  ASSERT_NE(screen_->scoreSheet(), nullptr);
  EXPECT_EQ(cell("e2", 0).get_text(), "8,5");
}

TEST_F(PlusJudgeScreenTest, ThePhoneTakesOneAreaAtATimeThenAReview) {
  open(390, 844);
  ASSERT_NE(screen_->phone(), nullptr);
  auto& phone = *screen_->phone();
  EXPECT_EQ(phone.shown(), "e2");
  EXPECT_EQ(phone.step(), PhoneStep::areaStep(0));
  EXPECT_TRUE(phone.keypadOut());
  // The `const_cast` is needed because `value()` hands back a const label while `accessibleName`
  // takes a mutable one.
  EXPECT_EQ(accessibleName(const_cast<Gtk::Label&>(phone.value())), "Technika: bez hodnoty");
  phone.keypad().key("8")->clicked();
  phone.keypad().key(",")->clicked();
  phone.keypad().key("5")->clicked();
  settle();
  EXPECT_EQ(phone.value().get_text(), "8,5");
  EXPECT_EQ(accessibleName(*phone.tiles()[0]), "Technika: 8,5");
  // The primary button moves from one area to the next.
  phone.primary().control().clicked();
  settle();
  EXPECT_EQ(phone.step(), PhoneStep::areaStep(1));
  // The steps instead of the keypad.
  phone.toggle().control().clicked();
  settle();
  EXPECT_FALSE(phone.keypadOut());
  EXPECT_EQ(accessibleName(phone.toggle().control()), "Klávesnice");
  // In the art area one press of steps()[1] takes away 0,5, and an empty cell stops at 0 instead
  // of going negative.
  phone.steps()[1]->control().clicked();  // −0,5 on an empty cell gives 0
  settle();
  EXPECT_EQ(phone.value().get_text(), "0");
  // Two presses of steps()[3] take the art value from 0 to 2, as checked below.
  phone.steps()[3]->control().clicked();
  phone.steps()[3]->control().clicked();
  settle();
  {
    // Whatever the dock shows, the phone fits a phone: it never widens the window.
    int minimum = 0, natural = 0;
    // The minimum width is read after the step buttons are shown, so the check covers the stepper
    // layout.
    screen_->get_preferred_width(minimum, natural);
    EXPECT_LE(minimum, 390);
  }

  EXPECT_EQ(phone.value().get_text(), "2");
  phone.primary().control().clicked();
  settle();
  phone.keypad().key("7")->clicked();
  // The primary button from the last area leads to the review step.
  phone.primary().control().clicked();
  settle();
  EXPECT_TRUE(phone.step().review);
  EXPECT_EQ(phone.reviewLine().content(), "Odešle se celé hodnocení startu.");
  EXPECT_EQ(accessibleName(*phone.reviewRows()[0]), "Technika: 8,5. Upravit");
  shot("phone-review");
  // Sending from the review.
  screen_->phone()->back().control().clicked();
  settle();
  EXPECT_EQ(phone.step(), PhoneStep::areaStep(2));
  phone.primary().control().clicked();
  settle();
  ASSERT_TRUE(phone.step().review);
  phone.sendButton().control().clicked();
  settle();
  ASSERT_EQ(h_.sentIds.size(), 1u);
  const json sent = lastCommand();
  // Art went out as 200, the 2 set with the step buttons, between tech's typed 8,5 and chor's 7.
  EXPECT_EQ(sent["data"]["areas"], (json{{"tech", 850}, {"art", 200}, {"chor", 700}}));
}

TEST_F(PlusJudgeScreenTest, ThePhoneShowsAStartThatTakesNoMarks) {
  open(390, 844);
  auto& phone = *screen_->phone();
  // A picked start that takes no marks shows idle texts, and its band figure is a dash.
  phone.pick("e4");
  settle();
  EXPECT_EQ(phone.shown(), "e4");
  EXPECT_EQ(phone.idleTitle().content(), "Odloženo");
  EXPECT_EQ(phone.idleText().content(), "Moderátor start odložil: Chybí členka.");
  EXPECT_EQ(phone.band().figure().content(), "–");
  phone.pick("e3");
  settle();
  EXPECT_EQ(phone.idleTitle().content(), "Nedokončeno (DNF)");
  EXPECT_EQ(phone.idleText().content(), "Start se nehodnotí.");
  // The moderator calling another start drops the pick.
  SeatView called = categoryView();
  called.entries[1].current = false;
  called.entries[4].called_at_ms = AT + 120'000;
  called.entries[4].current = true;
  // Calling e5 moves `current` off e2, and the phone follows the new current start instead of
  // keeping the pick.
  serve(called);
  EXPECT_EQ(phone.shown(), "e5");
  // A start whose every area holds a text opens on the review.
  phone.pick("e1");
  settle();
  // Every area of e1 holds a stored mark, so picking it opens the review step directly.
  EXPECT_TRUE(phone.step().review);
  EXPECT_EQ(phone.reviewLine().content().substr(0, 9), "Odesláno ");
}

TEST_F(PlusJudgeScreenTest, ThePhonesListOfStartsPicksAStart) {
  open(390, 844);
  auto& phone = *screen_->phone();
  // Clicking the band opens the sheet listing every start of the category.
  phone.band().clicked();
  settle();
  ASSERT_TRUE(phone.starts().sheet().shown());
  auto& rows = phone.starts().list().rows();
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(accessibleName(phone.starts().list()), "Starty kategorie");
  // Row order follows the view's entries. The scored start's chip adds the clock time of its
  // stored score.
  EXPECT_EQ(rows[0]->chip.word(), "Odesláno " + judge::clockTime(AT));
  EXPECT_EQ(rows[1]->chip.word(), "Na ploše");
  EXPECT_EQ(rows[2]->chip.word(), "Nedokončeno (DNF)");
  EXPECT_EQ(rows[3]->chip.word(), "Odloženo");
  EXPECT_EQ(rows[4]->chip.word(), "Ještě neproběhl");
  // The row of the start the phone shows, e2, carries the selected style.
  EXPECT_TRUE(rows[1]->button.get_style_context()->has_class("velto-judge-selected"));
  rows[0]->button.clicked();
  settle();
  // Picking a row closes the sheet and shows that start. e1 is fully scored, so it opens on its
  // review.
  EXPECT_FALSE(phone.starts().sheet().shown());
  EXPECT_EQ(phone.shown(), "e1");
  EXPECT_TRUE(phone.step().review);
  EXPECT_EQ(accessibleName(phone.band()), "č. 21 Labutí jezero. Starty kategorie");
}

TEST_F(PlusJudgeScreenTest, APhoneOnItsSidePutsTheDockBeside) {
  open(844, 390);
  ASSERT_NE(screen_->phone(), nullptr);
  auto& phone = *screen_->phone();
  phone.keypad().key("7")->clicked();
  settle();
  EXPECT_EQ(phone.value().get_text(), "7");
  int x = 0, y = 0;
  ASSERT_TRUE(phone.keypad().translate_coordinates(phone, 0, 0, x, y));
  // On an 844-wide landscape phone the keypad's left edge must sit at x ≥ 402, the middle less 20.
  EXPECT_GE(x, 844 / 2 - 20) << "the keypad stands in the right half";
  shot("phone-side");
}

TEST_F(PlusJudgeScreenTest, ActingForAnEarlierCategory) {
  std::vector<std::optional<std::string>> opened;
  std::vector<std::string> notes;
  judge::Acting acting;
  acting.station = {1, "plus", 2};
  // Acting for an earlier category makes the seat query name it, here c0.
  acting.category = "c0";
  acting.openCategory = [&](std::optional<std::string> c) { opened.push_back(c); };
  acting.setNote = [&](std::string n) { notes.push_back(n); };
  acting.stop = [] {};
  // `behind` holds one start of c0 still unscored, together with the name and category title that
  // its banner button reads out.
  view_.behind = {shared::FlowEntry{"e9", "p1", "c0"}};
  view_.names["e9"] = {9, "Labutě", "TJ"};
  view_.categories["c0"] = "Junioři";
  open(1280, 800, acting);
  ASSERT_FALSE(seatPaths_.empty());
  EXPECT_NE(seatPaths_.back().find("&category=c0"), std::string::npos);
  auto& banners = screen_->header()->banners();
  // Two banners: one saying the judge is finishing an earlier category, and one with the button
  // for the start left behind.
  ASSERT_EQ(banners.shown().size(), 2u);
  EXPECT_EQ(banners.shown()[0].title, "Dohodnocujete předchozí kategorii.");
  ASSERT_EQ(banners.buttons().size(), 2u);
  EXPECT_EQ(accessibleName(banners.buttons()[1]->control()), "Dohodnotit č. 9 Labutě (Junioři)");
  banners.buttons()[0]->control().clicked();
  banners.buttons()[1]->control().clicked();
  // The first button asks to open no particular category, and the second opens c0.
  EXPECT_EQ(opened, (std::vector<std::optional<std::string>>{std::nullopt, "c0"}));
  auto* band = screen_->frame().band();
  ASSERT_NE(band, nullptr);
  EXPECT_EQ(accessibleName(band->note()), "Poznámka (nepovinná)");
  band->note().set_text("Tablet selhal");
  // Text typed into the band's note reaches the acting's `setNote`.
  EXPECT_EQ(notes.back(), "Tablet selhal");
  shot("laptop-acting");
}

TEST_F(PlusJudgeScreenTest, AConfirmationTheDeviceCannotStoreStaysInItsDialog) {
  for (auto& e : view_.entries) {
    e.called_at_ms = AT;
    e.set_aside.reset();
    if (!e.dnf.value_or(false))
      e.score = shared::SeatScore{{{"tech", 800}, {"art", 800}, {"chor", 800}}, 2400, AT};
  }
  view_.can_confirm = true;
  open(1280, 800);
  screen_->header()->confirm().button().control().clicked();
  settle();
  auto& dialog = screen_->frame().dialog();
  ASSERT_TRUE(dialog.shown());
  // The confirm command's store write is made to fail.
  h_.kv.failNext(1, fakes::MemoryKV::Ops::Writes);
  dialog.confirmButton().control().clicked();
  settle();
  EXPECT_TRUE(dialog.shown());
  EXPECT_TRUE(dialog.errorShown());
  EXPECT_FALSE(dialog.busy());
  // The dialog stays open showing its error and no longer busy, and nothing was sent.
  EXPECT_TRUE(h_.sentIds.empty());
  dialog.close();
  settle();
}

// The states a judge meets, at the three sizes, for looking at.
TEST_F(PlusJudgeScreenTest, EachSizeShowsTheCategorysStates) {
  struct Size {
    const char* name;
    int width, height;
    bool phone;
  };
  // The same steps run at three sizes. Only the phone size should produce the phone layout.
  for (const Size size : {Size{"laptop", 1280, 800, false}, Size{"portrait", 800, 1280, false},
                          Size{"phone", 390, 844, true}}) {
    SCOPED_TRACE(size.name);
    // Each pass starts from no screen and a fresh view, so nothing from the previous size carries
    // over.
    screen_.reset();
    view_ = categoryView();
    // The panel's averages are in for 21, and one area is far off.
    view_.entries[0].panel_avg =
        std::map<std::string, std::int64_t>{{"tech", 812}, {"art", 700}, {"chor", 795}};
    view_.entries[0].off_areas = std::vector<std::string>{"art"};
    // `open` asserts inside a helper, so the wrapper is what stops this test when the window never
    // reaches the size.
    ASSERT_NO_FATAL_FAILURE(open(size.width, size.height));
    EXPECT_EQ(screen_->phone() != nullptr, size.phone);
    const std::string n = size.name;
    if (size.phone) {
      auto& phone = *screen_->phone();
      phone.keypad().key("8")->clicked();
      phone.keypad().key(",")->clicked();
      phone.keypad().key("5")->clicked();
      settle();
      shot(n + "-half-scored");
      // 21 differs from the server: a correction typed over its stored score.
      phone.pick("e1");
      settle();
      // `goTo` jumps straight to a step, here art of e1, where typing starts a correction.
      phone.goTo(PhoneStep::areaStep(1));
      phone.keypad().key("7")->clicked();
      settle();
      EXPECT_EQ(phone.value().get_text(), "7");
      shot(n + "-differs");
      phone.goTo(PhoneStep::reviewStep());
      // The next store write fails, so the send from the review is refused and the review line
      // asks to try again.
      h_.kv.failNext(1, fakes::MemoryKV::Ops::Writes);
      phone.sendButton().control().clicked();
      settle();
      EXPECT_EQ(phone.reviewLine().content(), "Neuloženo; zkuste to znovu.");
      shot(n + "-refused");
    } else {
      focusCell("e2", 0);
      type({GDK_KEY_8, GDK_KEY_comma, GDK_KEY_5, GDK_KEY_Return});
      shot(n + "-half-scored");
      focusCell("e1", 1);
      type({GDK_KEY_7});
      EXPECT_EQ(row("e1").state.words()->word, "Rozepsaná oprava");
      shot(n + "-differs");
      // Same refusal on the table: the failed store write shows the banner above the table.
      h_.kv.failNext(1, fakes::MemoryKV::Ops::Writes);
      row("e1").send.control().clicked();
      settle();
      EXPECT_TRUE(table().failedBanner().get_visible());
      shot(n + "-refused");
    }
    SeatView confirmed = categoryView();
    for (auto& e : confirmed.entries) {
      // DNF starts stay unscored; every other start is called, unset aside and scored, so the
      // category can read as complete and confirmed.
      if (e.dnf.value_or(false)) continue;
      e.called_at_ms = AT;
      e.set_aside.reset();
      e.score = shared::SeatScore{{{"tech", 800}, {"art", 850}, {"chor", 790}}, 2440, AT + 300'000};
    }
    confirmed.confirmed = true;
    // A new screen: what the judge meets after the category was confirmed.
    screen_.reset();
    view_ = confirmed;
    ASSERT_NO_FATAL_FAILURE(open(size.width, size.height));
    if (size.phone) {
      // On the phone a confirmed category shows in the review line; on the table, e2's row reads
      // "Zamčeno".
      EXPECT_EQ(screen_->phone()->reviewLine().content(), "Kategorie je za toto místo potvrzená.");
    } else {
      EXPECT_EQ(row("e2").state.words()->word, "Zamčeno");
    }
    shot(n + "-confirmed");
  }
}

}  // namespace
