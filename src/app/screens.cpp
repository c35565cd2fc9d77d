#include "app/screens.hpp"

#include <string>
#include <utility>

#include "screens/checkin/checkin_screen.hpp"
#include "screens/head/advancer_settings.hpp"
#include "screens/head/head_judge_screen.hpp"
#include "screens/head/results_screen.hpp"
#include "screens/it/it_screen.hpp"
#include "screens/moderator/moderator_screen.hpp"
#include "screens/plus/plus_judge_screen.hpp"
#include "screens/tech/tech_judge_screen.hpp"

namespace velto::app {

namespace {

// The check-in desk's screen with what it needs around it: its commands
// handed to the outbox, and every client state. The prezence desk runs it,
// and IT shows the same screen as its "Prezence".
class CheckInDesk : public Gtk::Box {
 public:
  CheckInDesk(platform::Executor& executor, live::LiveClient& client)
      : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    set_vexpand(true);
    submitting_.onError([](std::exception_ptr) {});
    auto send = [this, &client](std::string type, nlohmann::json data) {
      submitting_.spawn(
          [](live::LiveClient& c, std::string t, nlohmann::json d) -> platform::Task<void> {
            co_await c.submit(std::move(t), std::move(d));
          }(client, std::move(type), std::move(data)));
    };
    screen_ =
        std::make_unique<screens::checkin::CheckInScreen>(executor, client, send, client.state());
    auto* shown = screen_.get();
    state_ = client.subscribe([shown](const live::ClientState& state) { shown->setState(state); });
    pack_start(*screen_, Gtk::PACK_EXPAND_WIDGET);
    screen_->show();
  }
  ~CheckInDesk() override {
    state_.reset();
    screen_.reset();
  }

 private:
  // Commands the screen handed over, until the outbox took them. A command
  // that could not be stored is the status frame's to tell, not the screen's.
  platform::TaskScope submitting_;
  live::Subscription state_;
  std::unique_ptr<screens::checkin::CheckInScreen> screen_;
};

}  // namespace

Screens::Screens(platform::Executor& executor, live::LiveClient& client,
                 const live::Pairing& pairing)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  set_vexpand(true);
  if (pairing.function == "checkin") {
    screen_ = std::make_unique<CheckInDesk>(executor, client);
  }
  if (!pairing.station && pairing.function == "moderator") {
    preferences_ =
        std::make_unique<platform::KeyFilePreferences>(platform::defaultPreferencesPath());
    screen_ = std::make_unique<screens::ModeratorScreen>(executor, client, pairing.function,
                                                         *preferences_);
  }
  if (!pairing.station && pairing.function == "head_judge") {
    preferences_ =
        std::make_unique<platform::KeyFilePreferences>(platform::defaultPreferencesPath());
    screen_ = std::make_unique<screens::head::HeadJudgeScreen>(executor, client, *preferences_);
  }
  if (pairing.station && pairing.station->seat_kind == "plus") {
    screen_ = std::make_unique<screens::plus::PlusJudgeScreen>(executor, client);
  }
  if (pairing.station && pairing.station->seat_kind == "tech") {
    screen_ = std::make_unique<screens::tech::TechJudgeScreen>(executor, client);
  }
  if (!pairing.station && pairing.function == "it") {
    // IT's further sections are the other roles' own screens.
    screen_ = std::make_unique<screens::it::ItScreen>(
        executor, client, pairing,
        [&executor, &client](screens::it::ItSection section) -> std::unique_ptr<Gtk::Widget> {
          switch (section) {
            case screens::it::ItSection::Checkin:
              return std::make_unique<CheckInDesk>(executor, client);
            case screens::it::ItSection::Results:
              return std::make_unique<screens::ResultsScreen>(executor, client);
            case screens::it::ItSection::Settings:
              return std::make_unique<screens::AdvancerSettings>(executor, client);
            default:
              return nullptr;
          }
        },
        std::vector<screens::it::ItSection>{screens::it::ItSection::Checkin,
                                            screens::it::ItSection::Results,
                                            screens::it::ItSection::Settings});
  }
  // Other roles run in the frame with an empty working surface until their
  // screens arrive.
  if (screen_) {
    pack_start(*screen_, Gtk::PACK_EXPAND_WIDGET);
    screen_->show();
  }
}

Screens::~Screens() {
  // The screen goes before the preferences it writes to.
  screen_.reset();
}

}  // namespace velto::app
