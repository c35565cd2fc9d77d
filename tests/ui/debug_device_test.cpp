// The debug device's choice of whom it acts as, against a scripted server on
// the virtual clock: read back from the store, sent as X-Act-As, kept for the
// next run, and shown below the bar as that role's own screen, made anew for
// every choice.
#include "screens/debug/debug_device.hpp"

#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "live/act_as.hpp"
#include "live/client_fixture.hpp"
#include "ui/layout.hpp"
#include "ui/theme.hpp"
#include "ui_support.hpp"

using namespace velto;
using namespace velto::screens::debug;
using nlohmann::json;
using velto::testing::ClientHarness;
using velto::testing::drain;
using velto::testing::header;
using velto::testing::showAndWait;
using Reply = fakes::ScriptedHttp::Reply;

namespace {

// Each test builds a DebugDevice over a ClientHarness whose flow reply the fixture scripts, then
// checks what was stored, sent, announced in who_ and built.
class DebugDeviceTest : public ::testing::Test {
 protected:
  DebugDeviceTest() {
    window_.get_style_context()->add_class(ui::css::PAGE);
    window_.add(page_);
    pairing_.server = "http://localhost:8080/";
    pairing_.device_id = "dev1";
    pairing_.competition_id = "c1";
    pairing_.function = "debug";
    // The reply dumps flow_ when each request arrives, not now, so a test that sets
    // flow_["panels"] before open() is served those panels.
    h_.http.on("GET", ClientHarness::path("flow"),
               [this](const platform::HttpRequest&) { return Reply::json(200, flow_.dump()); });
  }

  ~DebugDeviceTest() override {
    // The surface the device made is dropped before the device, and drain() then runs whatever GTK
    // work their teardown left queued.
    surface_.reset();
    device_.reset();
    drain();
  }

  // `beforeDevice` runs once the client is loaded and before the device reads.
  void open(const std::function<void()>& beforeDevice = {}) {
    h_.start();
    // AStoreThatCannotBeReadStartsAsNobody calls h_.kv.failNext(1) here, so the failure lands on
    // the device's read and not on anything h_.start() did.
    if (beforeDevice) beforeDevice();
    // Both builders log into built_ before returning a placeholder label: a station role logs its
    // X-Act-As string, e.g. station:1:tech:1, any other role its function, and the nobody builder
    // logs "nobody". One entry per screen made lets a test see that a choice rebuilt it.
    device_ = std::make_unique<DebugDevice>(
        h_.ex, h_.kv, *h_.client, pairing_,
        [this](const live::Pairing& acted) -> std::unique_ptr<Gtk::Widget> {
          built_.push_back(acted.station ? live::stationActAs(*acted.station) : acted.function);
          return std::make_unique<Gtk::Label>("role");
        },
        [this]() -> std::unique_ptr<Gtk::Widget> {
          built_.push_back("nobody");
          return std::make_unique<Gtk::Label>("nobody");
        });
    device_->setOnWho([this](const std::string& who) { who_ = who; });
    surface_ = device_->makeSurface();
    page_.pack_start(*surface_, Gtk::PACK_EXPAND_WIDGET);
    page_.pack_start(device_->picker(), Gtk::PACK_SHRINK);
    window_.set_default_size(1280, 800);
    ASSERT_TRUE(showAndWait(window_));
    settle();
  }

  void settle() {
    // Four rounds of h_.ex.runUntilIdle() and drain(), so work one side queues for the other also
    // runs, up to that depth; it does not loop until both are idle.
    for (int i = 0; i < 4; ++i) {
      h_.ex.runUntilIdle();
      drain();
    }
  }

  // The X-Act-As of the newest command sent.
  std::optional<std::string> lastCommandActAs() {
    std::optional<std::string> actAs;
    // Each POST overwrites actAs, so the last one's header wins; with no POST at all the result
    // stays empty.
    for (const auto& request : h_.http.requests()) {
      if (request.method == "POST") actAs = header(request, "X-Act-As");
    }
    return actAs;
  }

  // One table with two plus seats and one technical seat.
  static json onePanel() {
    // Table 1 with plus_judges 2 and tech_judges 1 gives the picker the seats "Stůl 1 · Plusový
    // porotce 2" and "Stůl 1 · Technický porotce 1" that the tests click.
    return json::array({json{{"panel", "p1"},
                             {"name", "Porota A"},
                             {"table", 1},
                             {"categories", json::array()},
                             {"open_category", nullptr},
                             {"current", nullptr},
                             {"waiting_on", json::array()},
                             {"category_waiting_on", json::array()},
                             {"remaining", 0},
                             {"plus_judges", 2},
                             {"tech_judges", 1},
                             {"most_plus_judges", 0},
                             {"most_tech_judges", 0},
                             {"places", json::array()}}});
  }

  ui::Button* option(const std::string& label) {
    // Matches by accessible name and returns the first hit, or nullptr, so tests ASSERT_NE before
    // clicking through it.
    for (ui::Button* button : device_->picker().options()) {
      if (velto::testing::accessibleName(button->control()) == label) return button;
    }
    return nullptr;
  }

  ui::Theme theme_{Gdk::Screen::get_default(), ui::ROOT_UNIT_LARGE};
  ClientHarness h_;
  live::Pairing pairing_;
  // No panels by default, so the picker has no places until a test fills "panels" before open().
  json flow_ = json{{"advancer", "moderator"},
                    {"next", json::array()},
                    {"set_aside", json::array()},
                    {"last", json::array()},
                    {"done", false},
                    {"panels", json::array()},
                    {"categories", json::object()},
                    {"entries", json::object()}};
  Gtk::Window window_;
  Gtk::Box page_{Gtk::ORIENTATION_VERTICAL};
  ui::WindowMedia media_{window_, page_};
  std::unique_ptr<DebugDevice> device_;
  std::unique_ptr<Gtk::Widget> surface_;
  std::vector<std::string> built_;
  std::string who_;
};

TEST_F(DebugDeviceTest, GoesOnAsWhomItLastActedAs) {
  // The value is stored before open(), so the device starts from it: acting as checkin, naming it
  // in who_, building its screen and pressing its option.
  fakes::drive(h_.ex, h_.kv.set(live::actAsKey(pairing_), "checkin"));
  open();
  EXPECT_EQ(device_->acting(), (ActingAs{true, "checkin"}));
  EXPECT_EQ(who_, "Debug · jedná jako Prezence");
  EXPECT_EQ(built_.back(), "checkin");
  ASSERT_NE(option("Prezence"), nullptr);
  EXPECT_TRUE(velto::testing::accessibleState(option("Prezence")->control(), ATK_STATE_PRESSED));
}

TEST_F(DebugDeviceTest, AStoreThatCannotBeReadStartsAsNobody) {
  open([this] { h_.kv.failNext(1); });
  EXPECT_EQ(device_->acting(), (ActingAs{true, std::nullopt}));
  EXPECT_EQ(who_, "Debug · jen čte");
  // Exactly one entry: a failed read builds only the nobody screen, never a role screen first.
  EXPECT_EQ(built_, (std::vector<std::string>{"nobody"}));
  // Without panels there are no places to act for.
  EXPECT_TRUE(device_->picker().noPlaces().get_visible());
}

TEST_F(DebugDeviceTest, EveryChoiceActsAtOnceIsKeptAndMakesItsScreenAnew) {
  flow_["panels"] = onePanel();
  open();
  ASSERT_NE(option("Stůl 1 · Technický porotce 1"), nullptr);
  option("Stůl 1 · Technický porotce 1")->control().clicked();
  settle();
  // One click both stores the seat's string under the act-as key and rebuilds the screen; the next
  // command then carries that string as X-Act-As.
  EXPECT_EQ(h_.kv.contents().at(live::actAsKey(pairing_)), "station:1:tech:1");
  EXPECT_EQ(who_, "Debug · jedná jako Stůl 1 · Technický porotce 1");
  EXPECT_EQ(built_.back(), "station:1:tech:1");
  h_.submit("start.confirm", {{"entry", "e1"}});
  settle();
  EXPECT_EQ(lastCommandActAs(), "station:1:tech:1");

  // Another place: the screen is made anew.
  option("Stůl 1 · Plusový porotce 2")->control().clicked();
  settle();
  EXPECT_EQ(built_.back(), "station:1:plus:2");

  // Choosing nobody erases the key rather than storing a value, and later commands go without the
  // header.
  option("Nikdo (jen čte)")->control().clicked();
  settle();
  EXPECT_EQ(h_.kv.contents().count(live::actAsKey(pairing_)), 0u);
  EXPECT_EQ(built_.back(), "nobody");
  h_.submit("start.confirm", {{"entry", "e1"}});
  settle();
  EXPECT_EQ(lastCommandActAs(), std::nullopt);
}

// Columns of at least 220 px, as many as the panel holds: three across a
// tablet's width and one on a phone, the picker never wider than the window,
// however the window turns while it is open.
TEST_F(DebugDeviceTest, ThePickersColumnsFollowTheWidthItIsGiven) {
  flow_["panels"] = onePanel();
  open();
  auto& picker = device_->picker();
  ASSERT_NE(option("Moderátor"), nullptr);
  // The functions' list: four options.
  const auto columns = [&] {
    std::set<int> xs;
    for (const char* name : {"Moderátor", "Předseda poroty", "Prezence", "IT"}) {
      int x = 0, y = 0;
      option(name)->translate_coordinates(picker, 0, 0, x, y);
      xs.insert(x);
    }
    return static_cast<int>(xs.size());
  };
  struct Case {
    int width, height, columns;
  };
  // Tablet, phone, then tablet again to check the columns come back after a shrink. At 800 px
  // three 220 px columns take 660 px and a fourth would need 880; at 390 px even two would need
  // 440.
  for (const Case c : {Case{800, 1280, 3}, Case{390, 844, 1}, Case{800, 1280, 3}}) {
    SCOPED_TRACE(c.width);
    window_.resize(c.width, c.height);
    // A resize is not applied at once, so this pumps until both the width bound and the column
    // count hold.
    EXPECT_TRUE(velto::testing::pumpUntil([&] {
      return picker.get_allocated_width() <= c.width && columns() == c.columns;
    })) << picker.get_allocated_width()
        << " px, " << columns() << " columns";
    for (ui::Button* button : picker.options()) {
      EXPECT_GE(button->get_allocated_width(), 220);
      EXPECT_LE(button->get_allocated_width(), c.width);
    }
  }
}

}  // namespace
