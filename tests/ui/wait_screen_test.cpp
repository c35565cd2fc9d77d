// The wait screen in a real window, asking a scripted server on the virtual
// clock: the roles to pick from, the banners of the last answer, a finished
// competition and the unpair confirmation.
#include "screens/wait_screen.hpp"

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <memory>
#include <string>
#include <vector>

#include "fakes/device_records.hpp"
#include "fakes/scripted_http.hpp"
#include "fakes/virtual_executor.hpp"
#include "ui/layout.hpp"
#include "ui/theme.hpp"
#include "ui_support.hpp"

using namespace velto;
using namespace velto::screens;
using nlohmann::json;
using Reply = fakes::ScriptedHttp::Reply;
using velto::testing::drain;
using velto::testing::pumpUntil;
using velto::testing::showAndWait;

using fakes::meReply;
using fakes::roleJson;

namespace {

// The fixture puts a vertical page box into a window and answers the screen's requests through a
// scripted HTTP fake on a virtual executor. It counts what the screen's three callbacks report.
class WaitScreenTest : public ::testing::Test {
 protected:
  WaitScreenTest() : page_(Gtk::ORIENTATION_VERTICAL) {
    window_.get_style_context()->add_class(ui::css::PAGE);
    window_.add(page_);
  }

  // The answers in turn; the last one is repeated.
  void answer(std::vector<Reply> replies) {
    // answer must be called before open, because open settles and so makes the first ask.
    replies_ = std::move(replies);
    http_.on("GET", "/api/live/me", [this](const platform::HttpRequest&) {
      ++asked_;
      // Ask n gets reply min(n, size) - 1. With four replies, asks 1 to 4 get indices 0 to 3, and
      // ask 5 gets index 3 again.
      return replies_[std::min<std::size_t>(asked_, replies_.size()) - 1];
    });
  }

  // The callbacks are given in the order role taken, gone, unpaired. Each one only records into
  // this fixture's counters.
  void open(live::Identity identity) {
    screen_ = std::make_unique<WaitScreen>(
        ex_, http_, std::move(identity), [this](shared::Role r) { taken_.push_back(r); },
        [this] { ++gone_; }, [this] { ++unpaired_; });
    page_.pack_start(*screen_, Gtk::PACK_EXPAND_WIDGET);
    window_.set_default_size(1280, 800);
    // An ASSERT here returns only from open, so the test body still goes on after a failed show.
    ASSERT_TRUE(showAndWait(window_));
    settle();
  }

  // The executor is run before drain, so the work it posts is done before drain runs.
  void settle() {
    ex_.runUntilIdle();
    drain();
  }

  ui::Theme theme_{Gdk::Screen::get_default(), ui::ROOT_UNIT_LARGE};
  fakes::VirtualExecutor ex_;
  // http_ takes ex_ in its constructor, so ex_ must be declared above it.
  fakes::ScriptedHttp http_{ex_};
  Gtk::Window window_;
  Gtk::Box page_;
  // media_ is constructed from window_ and page_, which are declared before it.
  ui::WindowMedia media_{window_, page_};
  std::vector<Reply> replies_;
  std::size_t asked_ = 0;
  std::vector<shared::Role> taken_;
  int gone_ = 0;
  int unpaired_ = 0;
  // Declared last, screen_ is destroyed first, while the executor, HTTP fake and window it uses
  // still exist.
  std::unique_ptr<WaitScreen> screen_;

  // The two identities differ in their first field, and only device_ has a fifth field. The tests
  // choose between them to get fleet or competition behaviour.
  const live::Identity fleet_{"fleet", "tok-7", "tab-7", "Tablet 7", std::nullopt, "https://is.cz"};
  const live::Identity device_{"competition", "tok-3", "dev-3",
                               "Zařízení 3",  "k1",    "https://hala.local"};
};

// With two roles the screen shows one button per role and keeps asking. Opening settles the first
// ask, so asked_ is 1 before the clock moves.
TEST_F(WaitScreenTest, SeveralRolesArePickedByThePersonWhileItGoesOnAsking) {
  answer({meReply(json::array({roleJson("Jarní pohár-id", "Jarní pohár", "draft", "checkin"),
                               roleJson("Zimní pohár-id", "Zimní pohár", "draft", "moderator")}))});
  open(fleet_);
  EXPECT_EQ(screen_->heading().title().content(), "Tablet 7 · Čeká na přidělení");
  EXPECT_EQ(screen_->heading().lead().content(),
            "Zařízení má roli ve více soutěžích. Vyberte, ve které teď pracuje.");
  EXPECT_EQ(velto::testing::accessibleAttribute(screen_->heading(), "live"), "polite");
  EXPECT_EQ(screen_->glyph().glyph(), ui::Glyph::Hourglass);
  std::vector<ui::Button*> buttons = screen_->roleButtons();
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(velto::testing::accessibleName(buttons[0]->control()), "Jarní pohár: Prezence");
  EXPECT_EQ(velto::testing::accessibleName(buttons[1]->control()), "Zimní pohár: Moderátor");
  EXPECT_TRUE(buttons[1]->get_visible());

  // Asking goes on, and an answer with the same roles keeps the same buttons.
  ex_.advance(2 * WAIT_POLL_MS);
  drain();
  // One ask comes from opening and one from each WAIT_POLL_MS advanced: 1 + 2 = 3.
  EXPECT_EQ(asked_, 3u);
  // Comparing the pointer vectors checks that an answer with the same roles leaves the existing
  // button widgets in place rather than building new ones.
  EXPECT_EQ(screen_->roleButtons(), buttons);
  EXPECT_TRUE(taken_.empty());

  // The click signal is emitted synchronously here, so the check on the next line sees the state
  // before the executor runs any posted work.
  buttons[1]->control().clicked();
  EXPECT_TRUE(taken_.empty()) << "told on a later turn, never inside the press";
  settle();
  ASSERT_EQ(taken_.size(), 1u);
  // The button at index 1 carries the second role of the answer, so the callback receives that
  // role.
  EXPECT_EQ(taken_[0].competition_name, "Zimní pohár");
}

// The four scripted answers are used one per ask: the first during open, then one per advance. The
// last answer, a success with no roles, repeats from then on.
TEST_F(WaitScreenTest, TheBannerFollowsTheLastAnswer) {
  answer({Reply::networkError(),
          Reply::json(409, R"({"code":"protocol_mismatch","message":"Server mluví verzí 4."})"),
          Reply::json(409, R"({"code":"protocol_mismatch"})"), meReply(json::array())});
  open(device_);
  ui::Banner& banner = screen_->answerBanner();
  // A network failure gives a Warn banner with the status-bar role. The protocol mismatch after it
  // turns the banner to Err with the alert role.
  ASSERT_TRUE(banner.get_visible());
  EXPECT_EQ(banner.tone(), ui::Tone::Warn);
  EXPECT_EQ(banner.titleLabel().get_text(), "Server neodpovídá.");
  EXPECT_EQ(banner.textLabel().get_text(), "Zařízení se ptá znovu samo.");
  EXPECT_EQ(velto::testing::accessibleRole(banner), ATK_ROLE_STATUSBAR);
  EXPECT_EQ(screen_->heading().lead().content(),
            "Zařízení federace. Roli přidělí organizátor soutěže na stránce Zařízení nebo IT v "
            "hale.")
      << "no answer has told it its competition yet";

  ex_.advance(WAIT_POLL_MS);
  drain();
  EXPECT_EQ(banner.tone(), ui::Tone::Err);
  EXPECT_EQ(banner.titleLabel().get_text(), "Aplikace v zařízení je jiné verze než server.");
  // When the 409 body carries a message, the banner's text is that message.
  EXPECT_EQ(banner.textLabel().get_text(), "Server mluví verzí 4.");
  EXPECT_EQ(velto::testing::accessibleRole(banner), ATK_ROLE_ALERT);

  ex_.advance(WAIT_POLL_MS);
  drain();
  // The next 409 has no message, so a fixed text replaces the previous server message.
  EXPECT_EQ(banner.textLabel().get_text(), "Aktualizujte ji.");

  ex_.advance(WAIT_POLL_MS);
  drain();
  // The fourth answer succeeds, which hides the banner. Its empty role list leaves no buttons.
  EXPECT_FALSE(banner.get_visible()) << "an answer takes the banner away";
  EXPECT_TRUE(screen_->roleButtons().empty());
}

// A finished competition changes the heading and glyph, shows the unpair button and ends the
// asking.
TEST_F(WaitScreenTest, AFinishedCompetitionStopsAskingAndOffersUnpairing) {
  answer({meReply(json::array({roleJson("Jarní pohár-id", "Jarní pohár", "finished", "it")}),
                  "finished")});
  open(device_);
  EXPECT_EQ(screen_->heading().title().content(), "Tablet 7 · Soutěž skončila");
  EXPECT_EQ(screen_->heading().lead().content(),
            "Soutěž Jarní pohár skončila. Zrušte spárování. Pro další soutěž zařízení spárujte "
            "novým kódem.");
  EXPECT_EQ(screen_->glyph().glyph(), ui::Glyph::CalendarCheck);
  EXPECT_EQ(screen_->frame().sub().content(), "Tablet 7");
  EXPECT_TRUE(screen_->unpairButton().get_visible());
  EXPECT_FALSE(screen_->asking().asking());
  // Ten poll periods pass with asking stopped, so the handler counter stays at the single ask made
  // while opening.
  ex_.advance(10 * WAIT_POLL_MS);
  EXPECT_EQ(asked_, 1u);
  EXPECT_TRUE(taken_.empty());
}

// Pressing unpair swaps the button for a confirmation banner. Keeping restores the button.
// Confirming reports the unpairing only on a later executor turn.
TEST_F(WaitScreenTest, UnpairingIsConfirmedInPlace) {
  answer({meReply(json::array())});
  open(fleet_);
  EXPECT_TRUE(screen_->frame().hasSide());
  EXPECT_FALSE(screen_->frame().compact());
  ui::Button& unpair = screen_->unpairButton();
  EXPECT_EQ(velto::testing::accessibleName(unpair.control()), "Zrušit spárování");
  EXPECT_FALSE(screen_->confirmBanner().get_visible());

  unpair.control().clicked();
  drain();
  // The confirmation takes the unpair button's place, so the button is hidden while the banner
  // shows.
  EXPECT_FALSE(unpair.get_visible()) << "the banner opens in its place";
  ui::Banner& confirm = screen_->confirmBanner();
  ASSERT_TRUE(confirm.get_visible());
  EXPECT_EQ(confirm.tone(), ui::Tone::Warn);
  EXPECT_EQ(confirm.titleLabel().get_text(), "Zrušit spárování?");
  EXPECT_TRUE(screen_->keepButton().control().is_focus()) << "the focus stays on the choice";
  // Side by side where they fit, the danger first.
  ui::Button& danger = screen_->confirmButton();
  ui::Button& keep = screen_->keepButton();
  // Allocations are read only after a layout pass has given the keep button a real width. Reading
  // them earlier would compare sizes that were never laid out.
  ASSERT_TRUE(pumpUntil([&] { return keep.get_allocated_width() > 1; }));
  EXPECT_EQ(keep.get_allocation().get_y(), danger.get_allocation().get_y());
  // For example, if the danger button sits at x = 20 and is 180 wide, the keep button must start
  // at 200 + S_3.
  EXPECT_EQ(keep.get_allocation().get_x(),
            danger.get_allocation().get_x() + danger.get_allocated_width() + ui::space::S_3);
  EXPECT_EQ(velto::testing::accessibleName(screen_->confirmButton().control()), "Zrušit spárování");

  screen_->keepButton().control().clicked();
  drain();
  EXPECT_FALSE(confirm.get_visible());
  EXPECT_TRUE(unpair.get_visible());
  // Closing the confirmation puts focus back on the unpair button, so keyboard focus is not lost
  // when the banner hides.
  EXPECT_TRUE(unpair.control().is_focus());
  settle();
  EXPECT_EQ(unpaired_, 0);

  // Both presses happen without draining in between, so the confirm button is pressed as soon as
  // the banner opens.
  unpair.control().clicked();
  screen_->confirmButton().control().clicked();
  EXPECT_EQ(unpaired_, 0) << "told on a later turn, never inside the press";
  settle();
  EXPECT_EQ(unpaired_, 1);
}

// The confirmation text depends on the identity's kind. Each case builds a new screen for its
// identity.
TEST_F(WaitScreenTest, TheConfirmationOfAFleetTabletNamesTheAdministration) {
  struct Case {
    const char* name;
    bool fleet;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"a fleet tablet", true,
       "Zařízení federace pak znovu spárujete jen novým kódem z administrace."},
      {"a device of a competition", false, "Zařízení pak znovu spárujete jen novým kódem."},
  };
  // One answer is set for both cases. The handler and asked_ carry over between the screens, and
  // asked_ keeps counting.
  answer({meReply(json::array())});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous screen is destroyed before open packs a new one into the same page box.
    screen_.reset();
    open(c.fleet ? fleet_ : device_);
    screen_->unpairButton().control().clicked();
    drain();
    ui::Banner& confirm = screen_->confirmBanner();
    ASSERT_TRUE(confirm.get_visible());
    EXPECT_TRUE(screen_->confirmText().get_visible());
    EXPECT_EQ(screen_->confirmText().get_text(), c.text);
  }
}

// A portrait window switches the frame to one column. The rail area then spans the full width and
// takes between 40 % and half of the height.
TEST_F(WaitScreenTest, InATallPortraitWindowTheStageFillsTheDarkHalf) {
  answer({meReply(json::array())});
  open(device_);
  SetupFrame& frame = screen_->frame();
  window_.resize(800, 1280);
  ASSERT_TRUE(pumpUntil([&] {
    return frame.oneColumn() && frame.railArea().get_width() == 800 &&
           frame.railArea().get_height() >= 512;  // 40 % of the height
  }));
  drain();
  // The upper bound is half of 1280, so the rail stays in the top part of the window.
  EXPECT_LT(frame.railArea().get_height(), 640);
  // The glyph stands in the middle of what the brand leaves.
  int x = 0, y = 0;
  ASSERT_TRUE(screen_->glyph().translate_coordinates(frame, 0, 0, x, y));
  // For a rail 512 high, the glyph's top must lie below 128 and its bottom, top plus
  // WAIT_GLYPH_SIZE, above 512.
  EXPECT_GT(y, frame.railArea().get_height() / 4);
  EXPECT_LT(y + WAIT_GLYPH_SIZE, frame.railArea().get_height());
}

// A 401 with device_revoked calls the gone callback once and stops asking: after ten more poll
// periods only the opening ask was made.
TEST_F(WaitScreenTest, ADeviceTheServerForgotIsGone) {
  answer({Reply::json(401, R"({"code":"device_revoked"})")});
  open(device_);
  EXPECT_EQ(gone_, 1);
  ex_.advance(10 * WAIT_POLL_MS);
  EXPECT_EQ(asked_, 1u);
}

// The role press posts its report. The screen is destroyed before that turn runs, so the report is
// dropped and no further ask is made.
TEST_F(WaitScreenTest, DestroyedWithAPressToldItTellsNobody) {
  answer({meReply(json::array({roleJson("Jarní pohár-id", "Jarní pohár", "draft", "checkin"),
                               roleJson("Zimní pohár-id", "Zimní pohár", "draft", "moderator")}))});
  open(fleet_);
  screen_->roleButtons()[0]->control().clicked();
  screen_.reset();
  ex_.advance(10 * WAIT_POLL_MS);
  EXPECT_TRUE(taken_.empty());
  EXPECT_EQ(asked_, 1u);
}

}  // namespace
