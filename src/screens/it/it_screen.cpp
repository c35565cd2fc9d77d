/*
 * Shows the IT screen as tabs over the overview, the operations, the log and the sections `build_`
 * makes on demand. Client state changes and read changes both lead to `refresh`, which updates
 * only the open section and the tab bar; a section is brought up to date again when `show` opens
 * it. On a phone the tabs sit at the bottom and the sections beyond the bar are offered in the
 * "Další" sheet. Starting a day is submitted as a task in `scope_`, and the overview's
 * confirmation is settled from its outcome.
 */
#include "screens/it/it_screen.hpp"

#include <algorithm>
#include <utility>

#include <gtkmm/viewport.h>

#include "ui/a11y.hpp"
#include "ui/icons.hpp"
#include "ui/tokens.hpp"

namespace velto::screens::it {

namespace {

// Sections not owned here; each is offered only while `build_` exists and `others` lists it.
constexpr std::array<ItSection, 3> OTHER_SECTIONS{ItSection::Checkin, ItSection::Results,
                                                  ItSection::Settings};

}  // namespace

ItScreen::ItScreen(platform::Executor& executor, live::LiveClient& client,
                   const live::Pairing& pairing, SectionBuilder section,
                   std::vector<ItSection> others)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      client_(client),
      pairing_(pairing),
      build_(std::move(section)),
      others_(others.begin(), others.end()),
      state_(client.state()),
      reads_(std::make_unique<ItReads>(executor, client, state_.position)),
      issuer_(client, pairing.server, executor),
      style_(*this),
      tabs_("IT", {}, "overview"),
      overview_(
          executor, pairing.device_id, [this](ItSection s) { open(s); },
          [this](std::string day, ui::ConfirmSettle settle) {
            startDay(std::move(day), std::move(settle));
          }),
      operations_(executor, client, pairing, issuer_),
      log_(reads_->log(), [this](live::LogFilter filter) { reads_->setFilter(std::move(filter)); }),
      settings_(Gtk::ORIENTATION_VERTICAL, 0),
      settingsContext_(settings_, sectionContext(ItSection::Settings)),
      more_(
          executor, [this] { more_.setOpen(false, *this); }, ui::SheetSide::Bottom),
      moreGroup_(Gtk::ORIENTATION_VERTICAL, ui::space::S_3),
      phone_(*this) {
  set_vexpand(true);
  host_.pack_start(tabs_, Gtk::PACK_EXPAND_WIDGET);
  // With no horizontal scrollbar and no width forced from the content, the window can narrow below
  // the tablet layout's least width, so the phone layout can take over.
  fit_.set_policy(Gtk::POLICY_EXTERNAL, Gtk::POLICY_NEVER);
  fit_.set_shadow_type(Gtk::SHADOW_NONE);
  fit_.add(host_);
  // A child that cannot scroll is placed in a viewport by `add`; its frame is removed too.
  if (auto* viewport = dynamic_cast<Gtk::Viewport*>(fit_.get_child())) {
    viewport->set_shadow_type(Gtk::SHADOW_NONE);
  }
  pack_start(fit_, Gtk::PACK_EXPAND_WIDGET);
  tabs_.signalChanged().connect([this](const std::string& id) {
    // "more" names no section: it opens the sheet, and `refreshTabs` then keeps "more" selected
    // while the sheet is shown. Ids that are not sections are otherwise ignored.
    if (id == "more") {
      more_.setOpen(true, tabs_);
      refreshTabs();
      return;
    }
    if (auto section = sectionOf(id)) open(*section);
  });
  more_.setTitle("Další");
  ui::a11y::setName(moreGroup_, "Další části");
  more_.setContent(moreGroup_);
  // Crossing the phone width swaps the bottom bar and the top tabs.
  phone_.signalChanged().connect([this](bool) { refreshTabs(); });
  stateSub_ = client_.subscribe([this](const live::ClientState& state) {
    state_ = state;
    // The new position reaches the reads before `refresh` reads them.
    reads_->setPosition(state.position);
    refresh();
  });
  readsSub_ = reads_->subscribe([this] { refresh(); });
  show_all();
  show(ItSection::Overview);
  refresh();
}

ItScreen::~ItScreen() {
  // Subscriptions end first, so no callback reaches `refresh` while members are being torn down;
  // the task scope goes last.
  readsSub_ = {};
  stateSub_ = {};
  scope_.reset();
}

void ItScreen::open(ItSection section) {
  // Opening from the sheet or the overview also closes the sheet.
  more_.setOpen(false, *this);
  show(section);
}

void ItScreen::show(ItSection section) {
  Gtk::Widget* content = nullptr;
  // A built section packed inside `settings_` is unpacked before it is dropped.
  if (other_ && other_->get_parent() == &settings_) settings_.remove(*other_);
  other_.reset();
  switch (section) {
    case ItSection::Overview:
      content = &overview_;
      break;
    case ItSection::Ops:
      content = &operations_;
      break;
    case ItSection::Log:
      content = &log_;
      break;
    default:
      if (build_) other_ = build_(section);
      // If the builder yields nothing, `section_` keeps the section that was open.
      if (!other_) return;
      content = other_.get();
      // Settings is wrapped in `settings_`, which carries `settingsContext_`.
      if (section == ItSection::Settings) {
        settings_.pack_start(*other_, Gtk::PACK_EXPAND_WIDGET);
        other_->show();
        content = &settings_;
      }
      break;
  }
  // Set before the refreshes so the tab value and the pressed "Další" button follow the new
  // section.
  section_ = section;
  refreshSection(section);
  tabs_.setContent(*content);
  content->show();
  refreshTabs();
}

void ItScreen::startDay(std::string day, ui::ConfirmSettle settle) {
  // Settles with null on success or with the failure otherwise; the task runs in `scope_`, so it
  // ends with the screen.
  scope_->spawn([](live::LiveClient& client, std::string day,
                   ui::ConfirmSettle settle) -> platform::Task<void> {
    try {
      co_await client.submit("day.start", {{"day", day}});
    } catch (const platform::Cancelled&) {
      // Cancellation is passed on without settling.
      throw;
    } catch (...) {
      settle(std::current_exception());
      co_return;
    }
    settle(nullptr);
  }(client_, std::move(day), std::move(settle)));
}

void ItScreen::refresh() {
  // A section out of sight is brought up to date when it is opened.
  refreshSection(section_);
  refreshTabs();
}

void ItScreen::refreshSection(ItSection section) {
  switch (section) {
    case ItSection::Overview:
      overview_.refresh(*reads_);
      break;
    case ItSection::Ops:
      operations_.refresh(*reads_, state_);
      break;
    case ItSection::Log:
      log_.refresh(reads_->it().view.get(), reads_->itStale());
      break;
    default:
      break;
  }
}

void ItScreen::refreshTabs() {
  const auto it = reads_->it();
  const TabCounts counts = tabCounts(reads_->overview(), it.view.get(), pairing_.device_id);
  const bool broken = chainState(reads_->chain()) == ChainState::Broken;
  const bool phone = phone_.matches();
  // Ids that name no section, such as "more", are always available; only the sections in
  // `OTHER_SECTIONS` depend on the builder and `others`.
  auto available = [this](std::string_view id) {
    auto section = sectionOf(id);
    if (!section) return true;
    const bool other =
        std::find(OTHER_SECTIONS.begin(), OTHER_SECTIONS.end(), *section) != OTHER_SECTIONS.end();
    return !other || (build_ && others_.contains(*section));
  };
  std::vector<TabWords> words;
  std::vector<ui::TabItem> items;
  if (phone) {
    bool anyMore = false;
    for (ItSection other : OTHER_SECTIONS) anyMore = anyMore || available(sectionText(other));
    for (auto& cell : phoneBar(counts, broken)) {
      // The phone's "more" cell is left out while no other section is available.
      if (cell.id == "more" && !anyMore) continue;
      words.push_back(cell);
    }
  } else {
    for (auto& tab : tabletTabs(counts, broken)) {
      if (available(tab.id)) words.push_back(tab);
    }
  }
  // A phone with the sheet shown selects "more"; otherwise its cell for `section_`, while a tablet
  // selects the section's own id.
  const std::string value = phone ? (more_.shown() ? "more" : std::string(phoneCell(section_)))
                                  : std::string(sectionText(section_));
  std::vector<TabWords> more;
  for (const auto& word : it::moreButtons(counts)) {
    if (sectionOf(word.id) && available(word.id)) more.push_back(word);
  }
  TabsShows shows{phone, words, value, more, section_};
  // Equal `TabsShows` means nothing to rebuild.
  if (tabsShown_ == shows) {
    // A tab pressed for a section that did not open goes back to the open one.
    if (tabs_.value() != value) tabs_.setValue(value);
    return;
  }
  tabsShown_ = std::move(shows);
  for (const auto& word : words) {
    ui::TabItem item(word.id, word.label);
    if (!word.icon.empty()) item.icon = ui::glyphNamed(word.icon);
    item.badge = word.badge.value_or(0);
    item.badgeTone = word.badgeTone;
    item.alert = word.chainBroken;
    // Only the tablet's tabs carry the broken-chain words.
    if (!phone) item.alertWords = std::string(CHAIN_BROKEN_WORDS);
    item.spoken = word.spoken;
    items.push_back(std::move(item));
  }
  tabs_.setPlacement(phone ? ui::TabsPlacement::Bottom : ui::TabsPlacement::Top);
  tabs_.setItems(std::move(items));
  tabs_.setValue(value);

  // The "Další" sheet.
  for (auto& button : moreButtons_) moreGroup_.remove(*button);
  moreButtons_.clear();
  for (const auto& word : more) {
    auto section = sectionOf(word.id);
    auto button =
        std::make_unique<ui::Button>(word.label, ui::ButtonVariant::Secondary, ui::ButtonSize::Lg);
    button->setIcon(ui::glyphNamed(word.icon));
    button->setBlock(true);
    // The open section's button is shown pressed.
    button->setPressed(section_ == *section);
    const ItSection target = *section;
    button->signalPress().connect([this, target] { open(target); });
    moreGroup_.pack_start(*button, Gtk::PACK_SHRINK);
    button->show();
    moreButtons_.push_back(std::move(button));
  }
}

}  // namespace velto::screens::it
