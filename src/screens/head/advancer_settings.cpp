/*
 * Shows and sets who advances the competition. Each client state change and each flow read change
 * calls refresh(). refresh() draws the choice from any held local choice, or else from the flow's
 * advancer, and re-arms a one-second timer while a choice is held. choose() records the new choice
 * in from_, submits panel.set_advancer in the task scope, and redraws at once.
 */
#include "screens/head/advancer_settings.hpp"

#include "screens/head/head_screen_logic.hpp"
#include "shared/live/labels.hpp"
#include "ui/a11y.hpp"
#include "ui/tokens.hpp"

namespace velto::screens {

namespace {

// How often the shown choice is looked at again while one is held, so the
// 15 s limit ends it without waiting for another event.
constexpr std::int64_t HOLD_TICK_MS = 1'000;

}  // namespace

AdvancerSettings::AdvancerSettings(platform::Executor& executor, live::LiveClient& client)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      executor_(executor),
      client_(client),
      state_(client.state()),
      read_(executor, client, state_.position),
      loading_(2),
      error_(std::string_view{}),
      section_(Gtk::ORIENTATION_VERTICAL, ui::space::S_4),
      title_("Posun soutěže", ui::TextVariant::Name),
      text_(
          "Vyberte, kdo volá další start a otevírá další kategorii. Druhý z nich průběh jen "
          "sleduje."),
      choice_(
          "Soutěž posouvá",
          {{"moderator", shared::deviceRole(std::nullopt, std::string("moderator")), std::nullopt},
           {"head_judge", shared::deviceRole(std::nullopt, std::string("head_judge")),
            std::nullopt}},
          "moderator"),
      stale_(*this) {
  set_border_width(ui::space::S_6);
  // Errors from the submit task are dropped here; the frame reports a command that was not taken.
  scope_.onError([](std::exception_ptr) {});
  title_.setElement(ui::TextElement::Heading, 2);
  title_.setSize(ui::TextSize::Xl);
  title_.set_xalign(0);
  text_.set_xalign(0);
  text_.set_line_wrap(true);
  text_.set_max_width_chars(60);
  line_.set_xalign(0);
  ui::a11y::setAttribute(line_, ui::a11y::LIVE, ui::a11y::POLITE);
  choice_.set_halign(Gtk::ALIGN_START);
  ui::a11y::setRole(section_, ATK_ROLE_PANEL);
  ui::a11y::setName(section_, "Posun soutěže");
  section_.pack_start(title_, false, false);
  section_.pack_start(text_, false, false);
  section_.pack_start(choice_, false, false);
  section_.pack_start(line_, false, false);
  section_.set_halign(Gtk::ALIGN_START);
  pack_start(loading_, false, false);
  pack_start(error_, false, false);
  pack_start(section_, false, false);
  // While refresh sets the value itself, drawing_ keeps that from counting as a new choice.
  choice_.signalChanged().connect([this](const std::string& value) {
    if (!drawing_) choose(value);
  });
  stateSub_ = client_.subscribe([this](const live::ClientState& s) {
    state_ = s;
    read_.setPosition(s.position);
    refresh();
  });
  readSub_ = read_.subscribe([this] { refresh(); });
  show_all_children();
  refresh();
}

AdvancerSettings::~AdvancerSettings() {
  if (timer_) executor_.cancelTimer(timer_);
  scope_.cancel();
}

void AdvancerSettings::refresh() {
  const auto view = read_.view();
  // An error while a view already exists only marks it stale, and the last view stays shown.
  stale_.set(view && read_.error() != nullptr);
  // Loading shows only before the first view and while there is no error.
  loading_.set_visible(!view && !read_.error());
  error_.set_visible(!view && read_.error());
  if (!view && read_.error()) error_.setError(read_.error());
  section_.set_visible(view != nullptr);
  if (!view) return;
  const auto held =
      live::advancerShown(state_.outbox, from_, view.get(), state_.lastRefusal, executor_.nowMs());
  // While a set_advancer command waits in the outbox, the choice is disabled.
  const bool saving = live::advancerSetting(state_.outbox).has_value();
  drawing_ = true;
  choice_.setValue(advancerChoice(held ? held : std::optional<std::string>(view->advancer)));
  drawing_ = false;
  choice_.setDisabled(saving);
  line_.setContent(advancerLine(saving, view->advancer));
  // When nothing is held any more, the record of the local choice is dropped.
  if (!held) from_.reset();
  if (timer_) executor_.cancelTimer(timer_);
  timer_ = 0;
  if (held) {
    timer_ = executor_.startTimer(HOLD_TICK_MS, [this] {
      // The timer is zeroed before refresh, so refresh does not cancel a timer that has already
      // fired.
      timer_ = 0;
      refresh();
    });
  }
}

void AdvancerSettings::choose(const std::string& advancer) {
  const auto view = read_.view();
  if (!view) return;
  const auto held =
      live::advancerShown(state_.outbox, from_, view.get(), state_.lastRefusal, executor_.nowMs());
  // Choosing what is already shown sends nothing.
  if (advancerChoice(held ? held : std::optional<std::string>(view->advancer)) == advancer) return;
  // Records the id of the refusal already seen, the chosen advancer and the time; these are what
  // advancerShown compares against.
  from_ = live::AdvancerFrom{
      state_.lastRefusal ? std::optional<std::string>(state_.lastRefusal->id) : std::nullopt,
      advancer, executor_.nowMs()};
  scope_.spawn(submit(advancer));
  refresh();
}

platform::Task<void> AdvancerSettings::submit(std::string advancer) {
  // A command the device failed to store was not taken: the frame says so.
  try {
    co_await client_.submit("panel.set_advancer", {{"advancer", std::move(advancer)}});
  } catch (const platform::Cancelled&) {
    throw;
  } catch (...) {
  }
  // Redraws after the submit whether it succeeded or failed, but not after cancellation.
  refresh();
}

}  // namespace velto::screens
