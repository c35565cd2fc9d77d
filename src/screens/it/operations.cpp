/*
 * Runs the IT screen's operations view: a strip of competition facts, the list of paired devices,
 * and a side column for assigning roles and issuing pairing codes. Each read comes in through
 * Operations::refresh, which redraws the strip, hands the view to AssignRole and PairDevice, lists
 * the unused codes and ends in layout(), which rebuilds the device rows. Changes in the
 * PairingCodeIssuer reach PairDevice through a subscription and start revealTicket, which waits
 * for the ticket's next allocation and then glides the column's scroller with timer steps until
 * the ticket is in sight. Device commands (device.assign, device.unassign, device.revoke) are sent
 * as tasks on task scopes.
 */
#include "screens/it/operations.hpp"

#include <gdkmm/pixbuf.h>
#include <glibmm/main.h>
#include <gtkmm/viewport.h>

#include <algorithm>
#include <utility>

#include "live/holds.hpp"
#include "screens/it/it_style.hpp"
#include "ui/a11y.hpp"
#include "ui/confirm.hpp"
#include "ui/icons.hpp"
#include "ui/loading.hpp"
#include "ui/tokens.hpp"

namespace velto::screens::it {

namespace {

// Side in pixels of the square the QR bitmap is scaled to, whatever the module count of the image
// behind it.
constexpr int QR_PX = 176;
// The ticket glides into sight over this long, a step a frame.
constexpr int REVEAL_MS = 240;
// Delay between glide steps, so a 240 ms glide takes about 15 steps.
constexpr int FRAME_MS = 16;
// Width of the side column in landscape; the narrow width applies to windows up to 1100 px wide.
constexpr int COLUMN_PX = 400;
constexpr int COLUMN_NARROW_PX = 360;
// The state, last-seen and actions widths are shared by the column header cells and by each
// desktop row's cells, so both line up.
constexpr int STATE_PX = 140;
constexpr int LAST_PX = 110;
// Room for "Uvolnit" and "Odvolat" side by side.
constexpr int ACTIONS_PX = 340;

// Keeps the choices' order and maps each one to a select option as value, then label.
std::vector<ui::SelectOption> options(const std::vector<Choice>& choices) {
  std::vector<ui::SelectOption> out;
  for (const auto& choice : choices) out.push_back({choice.value, choice.label});
  return out;
}

// An icon name that names no known glyph falls back to the given glyph instead of leaving the chip
// without an icon.
ui::Glyph glyphOr(std::string_view name, ui::Glyph fallback) {
  return ui::glyphNamed(name).value_or(fallback);
}

// Styles a section title as a level-2 heading in the label variant, aligned left.
void heading(ui::Text& text) {
  text.setVariant(ui::TextVariant::Label);
  text.setElement(ui::TextElement::Heading, 2);
  text.set_xalign(0);
}

}  // namespace

// -------------------------------------------------------------- AssignRole ---

AssignRole::AssignRole(live::LiveClient& client, platform::TaskScope& scope)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, ui::space::S_3),
      client_(client),
      scope_(scope),
      assignee_("Zařízení"),
      role_("Role"),
      replaced_(ui::Tone::Warn, "Místo už má zařízení"),
      refused_(ui::Tone::Err, "Roli se nepodařilo přidělit."),
      assign_("Přidělit", ui::ButtonVariant::Primary, ui::ButtonSize::Lg) {
  role_.setHint("Tablet porotce patří ke stolu.");
  shrinkable(assignee_);
  shrinkable(role_);
  assign_.setIcon(ui::Glyph::UserCog);
  assign_.setBlock(true);
  assign_.setLoadingLabel("Přiděluje se");
  pack_start(assignee_, Gtk::PACK_SHRINK);
  pack_start(role_, Gtk::PACK_SHRINK);
  replaced_.set_no_show_all(true);
  refused_.set_no_show_all(true);
  pack_start(replaced_, Gtk::PACK_SHRINK);
  pack_start(refused_, Gtk::PACK_SHRINK);
  pack_start(assign_, Gtk::PACK_SHRINK);
  // filling_ is raised while the code itself sets groups or values; without the check, a fill
  // would fire signalChanged and overwrite the user's stored choice.
  assignee_.signalChanged().connect([this](const std::string& value) {
    if (filling_) return;
    assigneeValue_ = value;
    update();
  });
  role_.signalChanged().connect([this](const std::string& value) {
    if (filling_) return;
    roleValue_ = value;
    update();
  });
  // Stations are worked out from the tables at press time. When the choice is incomplete,
  // assignData returns nothing and nothing is sent.
  assign_.signalPress().connect([this] {
    if (!it_) return;
    const auto stations = live::seatsOfTables(it_->tables);
    if (auto data = assignData(assigneeValue_, roleValue_, stations)) scope_.spawn(send(*data));
  });
}

// Sends the assignment and, once it has a command id, keeps that id so update() can show the wait
// and any refusal that belongs to it. It clears only the role, so the chosen device stays selected
// for the next role. Cancellation is rethrown so the scope can end the task.
platform::Task<void> AssignRole::send(nlohmann::json data) {
  std::optional<std::string> id;
  try {
    id = co_await client_.submit("device.assign", std::move(data));
  } catch (const platform::Cancelled&) {
    throw;
  } catch (...) {
    // Not stored: the status frame reports it; the form stays as it was.
    co_return;
  }
  // Without an id there is no command to follow, so the form keeps its state.
  if (!id) co_return;
  lastId_ = id;
  roleValue_.clear();
  update();
}

// Rebuilds the option groups only when devices, fleet or tables change, so a select the user has
// open is not replaced on every read. The first group holds a single empty value, which stands for
// nothing chosen.
void AssignRole::refresh(const shared::ItView& it, const live::ClientState& state) {
  const bool changed =
      !it_ || it_->devices != it.devices || it_->fleet != it.fleet || it_->tables != it.tables;
  it_ = it;
  state_ = state;
  if (changed) {
    filling_ = true;
    const Assignees people = assignees(it.devices, it.fleet);
    std::vector<ui::SelectGroup> groups;
    groups.push_back({"", {{"", "Vyberte"}}});
    if (!people.devices.empty()) groups.push_back({"Zařízení soutěže", options(people.devices)});
    if (!people.fleet.empty()) groups.push_back({"Zařízení federace", options(people.fleet)});
    assignee_.setGroups(groups);
    // The pairing hint shows only when both the event's devices and the federation devices are
    // empty.
    assignee_.setHint(
        people.devices.empty() && people.fleet.empty() ? "Nejdřív zařízení spárujte kódem." : "");
    const auto stations = live::seatsOfTables(it.tables);
    role_.setGroups({{"", {{"", "Vyberte"}}},
                     {"Funkce", options(roleFunctions())},
                     {"Místa u stolů", options(rolePlaces(stations))}});
    filling_ = false;
  }
  update();
}

// Pushes the stored choices back into both selects under the filling_ guard, then derives the
// replacement warning, the refusal and the button's state from the same values.
void AssignRole::update() {
  if (!it_) return;
  filling_ = true;
  assignee_.setValue(assigneeValue_);
  role_.setValue(roleValue_);
  filling_ = false;
  const auto stations = live::seatsOfTables(it_->tables);
  const auto replacedBy = replacedText(assigneeValue_, roleValue_, stations, it_->devices);
  replaced_.setText(replacedBy.value_or(""));
  replaced_.set_visible(replacedBy.has_value());
  if (replacedBy) replaced_.show_all();
  // A refusal is shown only when it refers to the command this form last sent; a refusal of some
  // other command leaves the form quiet. Its text falls back to the refusal code when the message
  // is empty.
  const bool refused = lastId_ && live::commandRefused(state_.lastRefusal, *lastId_);
  if (refused) {
    refused_.setText(state_.lastRefusal->message.empty() ? state_.lastRefusal->code
                                                         : state_.lastRefusal->message);
    refused_.show_all();
  }
  refused_.set_visible(refused);
  // The button is enabled exactly when assignData would build a command, so pressing it always
  // sends something.
  const bool ready = assignData(assigneeValue_, roleValue_, stations).has_value();
  assign_.setDisabled(!ready);
  assign_.setReason(ready ? "" : "Nejdřív vyberte zařízení a roli.");
  // The button spins while the sent command is still waiting in the outbox.
  assign_.setLoading(lastId_ && live::commandWaiting(state_.outbox, *lastId_));
}

// -------------------------------------------------------------- PairDevice ---

PairDevice::PairDevice(PairingCodeIssuer& issuer, platform::TaskScope& scope)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, ui::space::S_3),
      issuer_(issuer),
      scope_(scope),
      form_(Gtk::ORIENTATION_VERTICAL, ui::space::S_3),
      intro_(
          "Zařízení se spáruje bez role. Tu mu pak přidělíte výše. Zařízení federace kód "
          "nepotřebuje."),
      failed_(ui::Tone::Err, "Kód se nepodařilo vystavit.", "Zkuste to znovu."),
      issue_("Vystavit kód", ui::ButtonVariant::Primary, ui::ButtonSize::Lg),
      ticket_(Gtk::ORIENTATION_VERTICAL, ui::space::S_3),
      banner_(ui::Tone::Info, ""),
      valid_(Gtk::ORIENTATION_VERTICAL, ui::space::S_3),
      codeColumn_(Gtk::ORIENTATION_VERTICAL, ui::space::S_2),
      codeHeading_("Kód pro spárování"),
      another_("Vystavit další kód", ui::ButtonVariant::Secondary),
      phone_(*this),
      portrait_(*this, ui::PORTRAIT_QUERY) {
  // Form and ticket are separate boxes; refresh() shows one or the other, never both.
  intro_.set_line_wrap(true);
  intro_.set_xalign(0);
  intro_.setTone(ui::TextTone::Ink2);
  issue_.setIcon(ui::Glyph::KeyRound);
  issue_.setBlock(true);
  form_.pack_start(intro_, Gtk::PACK_SHRINK);
  failed_.set_no_show_all(true);
  form_.pack_start(failed_, Gtk::PACK_SHRINK);
  form_.pack_start(issue_, Gtk::PACK_SHRINK);
  pack_start(form_, Gtk::PACK_SHRINK);

  ui::a11y::setName(valid_, "Kód pro spárování");
  heading(codeHeading_);
  valid_.pack_start(codeHeading_, Gtk::PACK_SHRINK);
  auto* qrRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_4);
  addClass(qr_, QR_FRAME);
  qr_.set_halign(Gtk::ALIGN_START);
  qr_.set_valign(Gtk::ALIGN_START);
  ui::a11y::setName(qr_, "QR kód pro spárování");
  qrRow->pack_start(qr_, Gtk::PACK_SHRINK);
  addClass(code_, ui::css::MONO);
  addClass(code_, CODE);
  code_.set_xalign(0);
  codeColumn_.pack_start(code_, Gtk::PACK_SHRINK);
  left_.setTone(ui::TextTone::Ink2);
  left_.set_xalign(0);
  codeColumn_.pack_start(left_, Gtk::PACK_SHRINK);
  valid_.pack_start(*qrRow, Gtk::PACK_SHRINK);
  valid_.pack_start(codeColumn_, Gtk::PACK_SHRINK);
  ticket_.pack_start(banner_, Gtk::PACK_SHRINK);
  ticket_.pack_start(valid_, Gtk::PACK_SHRINK);
  another_.setBlock(true);
  ticket_.pack_start(another_, Gtk::PACK_SHRINK);
  pack_start(ticket_, Gtk::PACK_SHRINK);

  // The issuer is passed as a coroutine parameter, so the reference is stored in the coroutine
  // frame rather than in the lambda, which is gone once spawn has its task.
  issue_.signalPress().connect([this] {
    scope_.spawn([](PairingCodeIssuer& issuer) -> platform::Task<void> {
      co_await issuer.issue();
    }(issuer_));
  });
  // Clears the issued code; the next refresh then sees no code and brings the form back.
  another_.signalPress().connect([this] { issuer_.clear(); });
  // Moves codeColumn_ between valid_ and the QR row. It checks the current parent first, so
  // repeated signals neither pack twice nor remove a child from the wrong box.
  auto relayout = [this](bool) {
    // In portrait the QR stands on the left and the rest beside it.
    auto* row = dynamic_cast<Gtk::Box*>(qr_.get_parent());
    if (!row) return;
    const bool beside = portrait_.matches() && !phone_.matches();
    if (beside && codeColumn_.get_parent() == &valid_) {
      valid_.remove(codeColumn_);
      row->pack_start(codeColumn_, Gtk::PACK_EXPAND_WIDGET);
    } else if (!beside && codeColumn_.get_parent() == row) {
      row->remove(codeColumn_);
      valid_.pack_start(codeColumn_, Gtk::PACK_SHRINK);
    }
  };
  phone_.signalChanged().connect(relayout);
  portrait_.signalChanged().connect(relayout);
  show_all();
  // A first refresh with an empty client state makes the initial visibility follow the issuer.
  refresh({});
}

// Either the form (no code issued) or the ticket is shown. Forgetting shownCode_ when no code is
// issued makes the QR redraw even if a later code has the same text.
void PairDevice::refresh(const live::ClientState& state) {
  state_ = state;
  const auto& issued = issuer_.issued();
  form_.set_visible(!issued);
  ticket_.set_visible(issued.has_value());
  issue_.setLoading(issuer_.issuing());
  failed_.set_visible(issuer_.failed());
  if (issuer_.failed()) failed_.show_all();
  if (!issued) {
    shownCode_.reset();
    return;
  }
  // While a code is issued, the issuer's state is read as always present. Valid shows the QR and
  // code, the other three show a banner, and "another" is hidden only while the code is still
  // being sent.
  const IssuedState now = *issuer_.state(state);
  valid_.set_visible(now == IssuedState::Valid);
  banner_.set_visible(now != IssuedState::Valid);
  another_.set_visible(now != IssuedState::Sending);
  switch (now) {
    case IssuedState::Refused: {
      banner_.setTone(ui::Tone::Err);
      banner_.setTitle("Kód se nepodařilo vystavit.");
      const auto& refusal = state.lastRefusal;
      // The refusal text prefers the message and falls back to its code; with no refusal in the
      // state, the banner has a title only.
      banner_.setText(refusal ? (refusal->message.empty() ? refusal->code : refusal->message) : "");
      break;
    }
    case IssuedState::Sending:
      banner_.setTone(ui::Tone::Info);
      banner_.setTitle("Odesílá se kód pro spárování.");
      banner_.setText("Ukáže se, jakmile ho server přijme.");
      break;
    case IssuedState::Expired:
      banner_.setTone(ui::Tone::Warn);
      banner_.setTitle("Kód vypršel.");
      banner_.setText("Nikdo ho nepoužil; vystavte nový.");
      break;
    case IssuedState::Valid:
      break;
  }
  if (now != IssuedState::Valid) banner_.show_all();
  code_.setContent(issued->code);
  ui::a11y::setName(code_, "Kód " + issued->code);
  left_.setContent(validLeft(issuer_.secondsLeft()));
  // The QR is converted only when the code changes. The RGBA buffer has 4 bytes a pixel with
  // alpha, so an image 33 modules wide has rows of 132 bytes.
  if (shownCode_ != issued->code) {
    shownCode_ = issued->code;
    const QrImage& image = issued->qr;
    auto pixbuf = Gdk::Pixbuf::create_from_data(image.rgba.data(), Gdk::COLORSPACE_RGB, true, 8,
                                                image.size, image.size, image.size * 4);
    // Scaled without smoothing: a QR's modules must stay sharp.
    qr_.set(pixbuf->scale_simple(QR_PX, QR_PX, Gdk::INTERP_NEAREST));
  }
}

// -------------------------------------------------------------- Operations ---

void Operations::setChainChip(ui::Chip& chip, ChainState chain) {
  // Only Broken and Ok get an icon; any other chain state clears it, since setIcon receives an
  // empty optional.
  std::optional<ui::Glyph> icon;
  if (chain == ChainState::Broken) icon = ui::Glyph::CircleX;
  if (chain == ChainState::Ok) icon = ui::Glyph::CircleCheck;
  chip.setTone(chainTone(chain));
  chip.setWord(std::string(chainLabel(chain)));
  chip.setIcon(icon);
}

Operations::Operations(platform::Executor& executor, live::LiveClient& client,
                       const live::Pairing& pairing, PairingCodeIssuer& issuer)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      executor_(executor),
      client_(client),
      issuer_(issuer),
      self_(pairing.device_id),
      main_(Gtk::ORIENTATION_VERTICAL, 0),
      devicesHead_(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_3),
      devicesTitle_("Zařízení"),
      devices_(Gtk::ORIENTATION_VERTICAL, 0),
      columnHead_(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_3),
      list_(Gtk::ORIENTATION_VERTICAL, 0),
      holder_(Gtk::ORIENTATION_VERTICAL, 0),
      column_(Gtk::ORIENTATION_VERTICAL, ui::space::S_4),
      assignHeading_("Přidělit roli"),
      assign_(client, *scope_),
      pairHeading_("Spárovat zařízení"),
      notRunning_(ui::Tone::Info, "Soutěž neprobíhá"),
      notRunningText_(
          "Než soutěž začne, párujte zařízení v administraci soutěže na stránce "
          "Zařízení. Tady to půjde až během soutěže."),
      pair_(issuer, *scope_),
      unused_("", ui::ButtonVariant::Quiet),
      unusedSheet_(executor, [this] { unusedSheet_.setOpen(false, *this); }),
      unusedList_(Gtk::ORIENTATION_VERTICAL, ui::space::S_3),
      dock_("Spárovat zařízení", ui::ButtonVariant::Primary, ui::ButtonSize::Lg),
      sheet_(
          executor, [this] { sheet_.setOpen(false, *this); }, ui::SheetSide::Bottom),
      body_(Gtk::ORIENTATION_HORIZONTAL, 0),
      phone_(*this),
      portrait_(*this, ui::PORTRAIT_QUERY),
      context_(*this, sectionContext(ItSection::Ops)),
      notice_(*this) {
  // The view fills the height it is given so the device list can take the rest.
  set_vexpand(true);
  // The strip.
  ui::a11y::setName(strip_, "Stav soutěže");
  strip_.set_selection_mode(Gtk::SELECTION_NONE);
  strip_.set_column_spacing(ui::space::S_6);
  strip_.set_row_spacing(ui::space::S_2);
  strip_.set_homogeneous(false);
  addClass(strip_, PAD);
  addClass(strip_, RULED);
  main_.pack_start(strip_, Gtk::PACK_SHRINK);

  // The devices.
  heading(devicesTitle_);
  devicesSummary_.setTone(ui::TextTone::Ink2);
  devicesHead_.pack_start(devicesTitle_, Gtk::PACK_SHRINK);
  devicesHead_.pack_start(devicesSummary_, Gtk::PACK_SHRINK);
  addClass(devicesHead_, PAD);
  main_.pack_start(devicesHead_, Gtk::PACK_SHRINK);
  addClass(columnHead_, PAD);
  addClass(columnHead_, RULED);
  addClass(columnHead_, HEAD_ROW);
  // A width of zero or less makes the expanding name column. A spoken cell keeps its text only as
  // an accessible name and shows nothing, so "Akce" is read aloud but not drawn.
  auto headCell = [this](const char* text, int width, bool spoken) {
    auto* label = Gtk::make_managed<ui::Text>(text);
    label->set_xalign(0);
    if (width > 0) {
      label->set_size_request(width, -1);
      columnHead_.pack_start(*label, Gtk::PACK_SHRINK);
    } else {
      label->set_hexpand(true);
      columnHead_.pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
    }
    if (spoken) {
      ui::a11y::setName(*label, text);
      label->setContent("");
    }
  };
  headCell("Zařízení", -1, false);
  headCell("Stav", STATE_PX, false);
  headCell("Naposledy", LAST_PX, false);
  headCell("Akce", ACTIONS_PX, true);
  devices_.pack_start(columnHead_, Gtk::PACK_SHRINK);
  // The list scrolls only vertically; its width follows the window.
  listScroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  listScroller_.set_vexpand(true);
  ui::a11y::setName(listScroller_, "Seznam zařízení");
  listScroller_.add(list_);
  devices_.pack_start(listScroller_, Gtk::PACK_EXPAND_WIDGET);
  main_.pack_start(devices_, Gtk::PACK_EXPAND_WIDGET);

  // The pairing column.
  heading(assignHeading_);
  heading(pairHeading_);
  notRunningText_.set_line_wrap(true);
  notRunningText_.set_xalign(0);
  column_.pack_start(assignHeading_, Gtk::PACK_SHRINK);
  column_.pack_start(assign_, Gtk::PACK_SHRINK);
  column_.pack_start(pairHeading_, Gtk::PACK_SHRINK);
  column_.pack_start(notRunning_, Gtk::PACK_SHRINK);
  column_.pack_start(notRunningText_, Gtk::PACK_SHRINK);
  column_.pack_start(pair_, Gtk::PACK_SHRINK);
  unused_.setBlock(true);
  column_.pack_start(unused_, Gtk::PACK_SHRINK);
  addClass(column_, PAD);
  holder_.pack_start(column_, Gtk::PACK_SHRINK);
  columnScroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  columnScroller_.add(holder_);
  addClass(columnScroller_, RULED_LEFT);

  unusedSheet_.setTitle("Nevyužité kódy");
  unusedSheet_.setContent(unusedList_);
  unused_.signalPress().connect([this] { unusedSheet_.setOpen(true, unused_); });

  dock_.setIcon(ui::Glyph::QrCode);
  dock_.setBlock(true);
  dock_.set_margin_start(ui::space::S_4);
  dock_.set_margin_end(ui::space::S_4);
  dock_.set_margin_bottom(ui::space::S_3);
  dock_.set_margin_top(ui::space::S_3);
  // With no_show_all, the show_all at the end leaves the dock hidden; layout() alone decides when
  // it shows.
  dock_.set_no_show_all(true);
  sheet_.setTitle("Spárovat a přidělit");
  dock_.signalPress().connect([this] { sheet_.setOpen(true, dock_); });

  body_.pack_start(main_, Gtk::PACK_EXPAND_WIDGET);
  body_.pack_start(columnScroller_, Gtk::PACK_SHRINK);
  pack_start(body_, Gtk::PACK_EXPAND_WIDGET);
  pack_start(dock_, Gtk::PACK_SHRINK);

  // On each issuer change the ticket is refreshed with the last client state and, if its code or
  // validity changed, revealed.
  issued_ = issuer.subscribe([this] {
    pair_.refresh(state_);
    revealTicket();
  });
  // This handler has two jobs. After revealTicket, it schedules the reveal for after this
  // allocation. After a finished glide, it re-aims when the ticket's size changed, but only if the
  // view still stands where the glide left it. Example: landed 500, upper 900, page 600 gives a
  // clamped end of 300, so a value of 300 still counts as untouched.
  ticketAllocated_ = pair_.ticket().signal_size_allocate().connect([this](Gtk::Allocation&) {
    if (!revealPending_) {
      // A glide that ended on a size the ticket then left (its code's first
      // style comes a layout late) lands again, unless the view was moved:
      // where it landed, or at the end where a shorter column pulled it.
      const auto& adjustment = scroll_.adjustment;
      if (scroll_.scroller && !scrollTimer_ && !revealTimer_ &&
          adjustment->get_value() ==
              std::min(scroll_.landed,
                       std::max(0.0, adjustment->get_upper() - adjustment->get_page_size()))) {
        // The zero-delay timer runs after the current allocation, when the ticket's new size can
        // be measured.
        revealTimer_ = executor_.startTimer(0, [this] {
          revealTimer_ = 0;
          const auto aim = ticketTarget(*scroll_.scroller, scroll_.from);
          if (aim && *aim != scroll_.to) {
            scroll_.to = *aim;
            scroll_.adjustment->set_value(*aim);
            scroll_.landed = scroll_.adjustment->get_value();
          }
        });
      }
      return;
    }
    revealPending_ = false;
    // Scrolled outside the allocation that placed it.
    if (revealTimer_) executor_.cancelTimer(revealTimer_);
    revealTimer_ = executor_.startTimer(0, [this] {
      revealTimer_ = 0;
      revealTicketNow();
    });
  });
  phone_.signalChanged().connect([this](bool) { layout(); });
  portrait_.signalChanged().connect([this](bool) { layout(); });
  // Sizes the side column from the window unless on a phone. Examples: a width of 1000 gives 360,
  // 1280 gives 400, and a portrait height of 800 gives a column 360 tall.
  signal_size_allocate().connect([this](Gtk::Allocation& allocation) {
    if (phone_.matches()) return;
    // Landscape: 400 px wide, 360 px up to a window of 1100 px; portrait: at
    // most 45 % of the height.
    int width = -1;
    int height = -1;
    if (portrait_.matches()) {
      height = allocation.get_height() * 45 / 100;
    } else {
      width = allocation.get_width() <= 1100 ? COLUMN_NARROW_PX : COLUMN_PX;
    }
    int currentWidth = 0;
    int currentHeight = 0;
    columnScroller_.get_size_request(currentWidth, currentHeight);
    // An unchanged request returns early, so a resize does not keep scheduling new ones on every
    // allocation.
    if (currentWidth == width && currentHeight == height) return;
    // A new request takes effect only outside the allocation that found it.
    resize_.disconnect();
    // Disconnecting first drops any request still waiting, so only the latest size is applied.
    resize_ = Glib::signal_idle().connect([this, width, height] {
      columnScroller_.set_size_request(width, height);
      return false;
    });
  });
  show_all();
  layout();
}

// Timers and signal connections are cut before anything else so none can call back into a
// half-destroyed view. scope_ is reset in the body, before the members it was handed to (assign_,
// pair_) are destroyed.
Operations::~Operations() {
  resize_.disconnect();
  ticketAllocated_.disconnect();
  if (scrollTimer_) executor_.cancelTimer(scrollTimer_);
  if (revealTimer_) executor_.cancelTimer(revealTimer_);
  scope_.reset();
}

// On a phone, column_ moves into the bottom sheet and the dock button opens it. Otherwise the
// sheet is closed and column_ goes back into holder_. In portrait the body stacks vertically and
// the column's rule moves from its left edge to its top.
void Operations::layout() {
  const bool phone = phone_.matches();
  const bool portrait = portrait_.matches() && !phone;
  if (phone) {
    if (column_.get_parent() == &holder_) {
      holder_.remove(column_);
      sheet_.setContent(column_);
    }
    columnScroller_.hide();
    dock_.show();
  } else {
    if (column_.get_parent() != &holder_) {
      sheet_.setOpen(false, *this);
      if (auto* parent = dynamic_cast<Gtk::Container*>(column_.get_parent()))
        parent->remove(column_);
      holder_.pack_start(column_, Gtk::PACK_SHRINK);
    }
    dock_.hide();
    columnScroller_.show();
    body_.set_orientation(portrait ? Gtk::ORIENTATION_VERTICAL : Gtk::ORIENTATION_HORIZONTAL);
    if (portrait) {
      columnScroller_.get_style_context()->remove_class(RULED_LEFT);
      addClass(columnScroller_, RULED);
    } else {
      columnScroller_.get_style_context()->remove_class(RULED);
      addClass(columnScroller_, RULED_LEFT);
    }
  }
  // The column header shows only off the phone and with at least one device; rebuildDevices may
  // hide it again.
  columnHead_.set_visible(!phone && it_ && !it_->devices.empty());
  rebuildDevices();
}

// The order matters: the state and view are stored first, then the strip, the column, the unused
// codes, and finally layout(), which also rebuilds the devices. it_ is reset before copying, so a
// read with no view clears the list.
void Operations::refresh(const ItReads& reads, const live::ClientState& state) {
  const auto it = reads.it();
  state_ = state;
  itError_ = it.error;
  chain_ = reads.chain();
  it_.reset();
  if (it.view) it_ = *it.view;
  // The notice shows when either the IT read or the log read is stale.
  notice_.set(reads.itStale() || reads.logStale());

  // The strip: its cells stay and change their words while the terms hold.
  std::optional<StripShows> strip;
  if (it_) strip = StripShows{stateStrip(it_->state), chainState(chain_)};
  // When the strip's contents equal what is already drawn, nothing is touched.
  if (strip != stripShown_) {
    auto sameTerms = [](const std::vector<StripItem>& a, const std::vector<StripItem>& b) {
      return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.term == y.term && x.mono == y.mono && x.strong == y.strong;
      });
    };
    // When the terms and their styling are unchanged, only the values, tooltips and chain chip are
    // updated and the cells stay; for example, a clock value changing keeps its widgets, while an
    // added term rebuilds them all.
    if (strip && stripShown_ && stripChain_ && sameTerms(strip->items, stripShown_->items)) {
      for (std::size_t i = 0; i < strip->items.size(); ++i) {
        const StripItem& item = strip->items[i];
        stripValues_[i]->setContent(item.value);
        if (item.title.empty()) {
          stripValues_[i]->set_has_tooltip(false);
        } else {
          stripValues_[i]->set_tooltip_text(item.title);
        }
      }
      setChainChip(*stripChain_, strip->chain);
    } else {
      // stripCells_ owns the cell widgets, so they are taken out of the flow box before the owners
      // are cleared.
      for (auto* child : strip_.get_children()) strip_.remove(*child);
      stripValues_.clear();
      stripChain_ = nullptr;
      stripCells_.clear();
      if (strip) {
        auto term = [this](const std::string& name, Gtk::Widget& value) {
          auto box = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
          box->set_valign(Gtk::ALIGN_START);
          auto label = std::make_unique<ui::Text>(name, ui::TextVariant::Eyebrow);
          label->setTone(ui::TextTone::Ink3);
          label->set_xalign(0);
          box->pack_start(*label, Gtk::PACK_SHRINK);
          box->pack_start(value, Gtk::PACK_SHRINK);
          strip_.add(*box);
          box->show_all();
          stripCells_.push_back(std::move(label));
          stripCells_.push_back(std::move(box));
        };
        for (const auto& item : strip->items) {
          auto value = std::make_unique<ui::Text>(item.value);
          value->set_xalign(0);
          value->set_ellipsize(Pango::ELLIPSIZE_END);
          // Long values are cut at 18 characters with an ellipsis so one term cannot widen the
          // strip.
          value->set_max_width_chars(18);
          if (item.mono) addClass(*value, ui::css::MONO);
          if (item.strong) value->setVariant(ui::TextVariant::Label);
          if (!item.title.empty()) value->set_tooltip_text(item.title);
          term(item.term, *value);
          stripValues_.push_back(value.get());
          stripCells_.push_back(std::move(value));
        }
        auto chip = std::make_unique<ui::Chip>(ui::Tone::Mute, "");
        setChainChip(*chip, strip->chain);
        chip->set_halign(Gtk::ALIGN_START);
        term("Řetěz logu", *chip);
        stripChain_ = chip.get();
        stripCells_.push_back(std::move(chip));
      }
    }
    stripShown_ = std::move(strip);
  }
  strip_.set_visible(it_.has_value());
  // A phone lays the strip out 3 terms to a line; otherwise 6.
  strip_.set_max_children_per_line(phone_.matches() ? 3 : 6);

  // Only a status equal to "running" counts; any other status, including an unknown one, shows the
  // "not running" notice.
  const bool running = it_ && it_->state.status == "running";
  assignHeading_.set_visible(running);
  assign_.set_visible(running);
  notRunning_.set_visible(it_ && !running);
  notRunningText_.set_visible(it_ && !running);
  // AssignRole is refreshed only while running; while hidden it keeps its last view.
  if (it_ && running) assign_.refresh(*it_, state);
  pair_.set_visible(it_.has_value() && running);
  // PairDevice is refreshed even while hidden, so its form and ticket follow the issuer's state.
  pair_.refresh(state);
  dock_.setLabel(running ? "Spárovat a přidělit" : "Spárovat zařízení");
  revealTicket();

  // The unused-code rows are rebuilt only when the list of validity texts changes. The button
  // shows only when at least one code exists.
  const std::size_t unused = it_ ? it_->pairings.size() : 0;
  unused_.set_visible(unused > 0);
  unused_.setLabel(unusedCodes(unused));
  std::vector<std::string> validity;
  if (it_) {
    for (const auto& code : it_->pairings) validity.push_back(validUntil(code.expires_at_ms));
  }
  if (validity != unusedShown_) {
    for (auto& row : unusedRows_) unusedList_.remove(*row);
    unusedRows_.clear();
    unusedShown_ = std::move(validity);
    for (const auto& words : unusedShown_) {
      auto line = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_3);
      auto name = std::make_unique<ui::Text>("Kód pro spárování");
      auto valid = std::make_unique<ui::Text>(words);
      valid->setTone(ui::TextTone::Ink2);
      line->pack_start(*name, Gtk::PACK_EXPAND_WIDGET);
      line->pack_start(*valid, Gtk::PACK_SHRINK);
      line->show_all();
      unusedList_.pack_start(*line, Gtk::PACK_SHRINK);
      unusedRows_.push_back(std::move(name));
      unusedRows_.push_back(std::move(valid));
      unusedRows_.push_back(std::move(line));
    }
  }
  layout();
}

// Computes what the list would show. Each device adds two holds, unassigning and then revoking, so
// updateRows finds row i's holds at 2i and 2i+1.
void Operations::rebuildDevices() {
  const bool phone = phone_.matches();
  // What the list would show; rows are made anew only when it changed, so a
  // row under a finger (or a screen reader) is not swapped at every read.
  Shown shown;
  shown.phone = phone;
  shown.view = it_.has_value();
  shown.failed = static_cast<bool>(itError_);
  if (it_) {
    const bool running = it_->state.status == "running";
    for (const auto& device : devicesInOrder(it_->devices, self_)) {
      shown.rows.push_back(deviceRow(device, self_, it_->state.server_time_ms, running));
      shown.holds.push_back(live::deviceUnassigning(state_.outbox, device.id));
      shown.holds.push_back(live::deviceRevoking(state_.outbox, device.id));
    }
  }
  // Identical content does nothing. The same structure updates rows in place. Anything else tears
  // the list down and builds it again.
  if (shown_ && *shown_ == shown) return;
  if (sameRows(shown)) {
    updateRows(shown);
    shown_ = shown;
    return;
  }
  shown_ = shown;

  for (auto& row : rows_) list_.remove(*row.box);
  rows_.clear();
  if (devicesState_) devices_.remove(*devicesState_);
  devicesState_.reset();

  // Without a view, the list is replaced by an error state if the read failed, otherwise by a
  // loading placeholder.
  if (!it_) {
    devicesSummary_.hide();
    columnHead_.hide();
    listScroller_.hide();
    if (itError_) {
      devicesState_ = std::make_unique<ui::ErrorState>(itError_);
    } else {
      devicesState_ = std::make_unique<ui::Loading>(6);
    }
    devices_.pack_start(*devicesState_, Gtk::PACK_EXPAND_WIDGET);
    devicesState_->show_all();
    return;
  }
  const bool running = it_->state.status == "running";
  // An empty list explains where devices are paired, which depends on whether the competition is
  // running.
  if (it_->devices.empty()) {
    devicesSummary_.hide();
    columnHead_.hide();
    listScroller_.hide();
    devicesState_ = std::make_unique<ui::Empty>(
        "Žádné zařízení",
        running ? "Spárujte první zařízení." : "Zařízení se párují v administraci soutěže.",
        ui::Glyph::TabletSmartphone);
    devices_.pack_start(*devicesState_, Gtk::PACK_EXPAND_WIDGET);
    devicesState_->show_all();
    return;
  }
  devicesSummary_.setContent(devicesSummary(it_->devices));
  devicesSummary_.show();
  columnHead_.set_visible(!phone);
  listScroller_.show();

  // On a phone, each row stacks name with chip, then last seen, then actions. On desktop it lines
  // up fixed-width cells matching the column header.
  for (const auto& device : devicesInOrder(it_->devices, self_)) {
    const DeviceRow words = deviceRow(device, self_, it_->state.server_time_ms, running);
    Row row;
    row.id = device.id;
    row.box = std::make_unique<Gtk::Box>(
        phone ? Gtk::ORIENTATION_VERTICAL : Gtk::ORIENTATION_HORIZONTAL, ui::space::S_3);
    addClass(*row.box, PAD);
    addClass(*row.box, RULED);
    if (words.revoked) addClass(*row.box, MUTED_ROW);
    if (words.self) addClass(*row.box, SELF_ROW);

    auto* name = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    auto* role = Gtk::make_managed<ui::Text>(words.role, ui::TextVariant::Name);
    row.role = role;
    role->set_xalign(0);
    role->set_line_wrap(true);
    name->pack_start(*role, Gtk::PACK_SHRINK);
    if (!words.label.empty()) {
      auto* label = Gtk::make_managed<ui::Text>(words.label);
      label->setSize(ui::TextSize::Sm);
      label->setTone(ui::TextTone::Ink2);
      label->set_xalign(0);
      name->pack_start(*label, Gtk::PACK_SHRINK);
      row.label = label;
    }
    row.state = std::make_unique<ui::Chip>(words.state.tone, words.state.word,
                                           glyphOr(words.state.icon, ui::Glyph::Wifi));
    row.state->set_halign(Gtk::ALIGN_START);
    row.state->set_valign(Gtk::ALIGN_CENTER);
    // The pulse is green-toned (Ok) for an online device and Err otherwise.
    row.pulse = std::make_unique<ui::Attention>(
        *row.state, device.online ? ui::AttentionKind::Ok : ui::AttentionKind::Err,
        ui::AttentionShape::Pop, executor_);
    auto* last = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    auto* ago =
        Gtk::make_managed<ui::Text>(phone ? words.last + " · " + words.version : words.last);
    ago->set_xalign(0);
    ago->setSize(ui::TextSize::Sm);
    row.last = ago;
    last->pack_start(*ago, Gtk::PACK_SHRINK);
    if (!phone) {
      auto* version = Gtk::make_managed<ui::Text>(words.version);
      version->setSize(ui::TextSize::Xs);
      version->setTone(ui::TextTone::Ink3);
      version->set_xalign(0);
      last->pack_start(*version, Gtk::PACK_SHRINK);
      row.version = version;
    }
    auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_2);
    if (words.self) {
      auto* selfWords = Gtk::make_managed<ui::Text>(std::string(SELF_WORDS));
      selfWords->setTone(ui::TextTone::Ink3);
      actions->pack_start(*selfWords, Gtk::PACK_SHRINK);
    }
    const auto& outbox = state_.outbox;
    if (words.unassign) {
      row.unassign =
          std::make_unique<ui::Button>("Uvolnit", ui::ButtonVariant::Secondary, ui::ButtonSize::Sm);
      row.unassign->setLoadingLabel("Uvolňuje se");
      row.unassign->setLoading(live::deviceUnassigning(outbox, device.id));
      // Buttons capture the device id, not the row; ask() looks the device up again in the current
      // view.
      row.unassign->signalPress().connect([this, id = device.id] { ask(id, false); });
      actions->pack_start(*row.unassign, phone ? Gtk::PACK_EXPAND_WIDGET : Gtk::PACK_SHRINK);
    }
    if (words.revoke) {
      row.revoke =
          std::make_unique<ui::Button>("Odvolat", ui::ButtonVariant::Danger, ui::ButtonSize::Sm);
      row.revoke->setLoadingLabel("Odvolává se");
      row.revoke->setLoading(live::deviceRevoking(outbox, device.id));
      row.revoke->signalPress().connect([this, id = device.id] { ask(id, true); });
      actions->pack_start(*row.revoke, phone ? Gtk::PACK_EXPAND_WIDGET : Gtk::PACK_SHRINK);
    }
    if (phone) {
      actions->set_homogeneous(true);
      auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_3);
      top->pack_start(*name, Gtk::PACK_EXPAND_WIDGET);
      top->pack_start(*row.state, Gtk::PACK_SHRINK);
      row.box->pack_start(*top, Gtk::PACK_SHRINK);
      row.box->pack_start(*last, Gtk::PACK_SHRINK);
      // On a phone, an empty actions box is not packed, so it takes no space.
      if (!actions->get_children().empty()) row.box->pack_start(*actions, Gtk::PACK_SHRINK);
    } else {
      name->set_hexpand(true);
      row.state->set_size_request(-1, -1);
      auto* stateCell = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
      stateCell->set_size_request(STATE_PX, -1);
      stateCell->pack_start(*row.state, Gtk::PACK_SHRINK);
      last->set_size_request(LAST_PX, -1);
      actions->set_size_request(ACTIONS_PX, -1);
      row.box->pack_start(*name, Gtk::PACK_EXPAND_WIDGET);
      row.box->pack_start(*stateCell, Gtk::PACK_SHRINK);
      row.box->pack_start(*last, Gtk::PACK_SHRINK);
      row.box->pack_start(*actions, Gtk::PACK_SHRINK);
    }
    row.box->show_all();
    list_.pack_start(*row.box, Gtk::PACK_SHRINK);
    // The row is new, the chip too: it pulses when the state differs from
    // the one drawn before, never on the list's first drawing.
    const auto before = drawnStates_.find(device.id);
    // drawnStates_ keeps the last drawn word for each device id across rebuilds; feeding the old
    // word then the new one is what lets a changed state pulse on a freshly built chip.
    if (before != drawnStates_.end()) row.pulse->setTrigger(before->second);
    row.pulse->setTrigger(words.state.word);
    drawnStates_[device.id] = words.state.word;
    rows_.push_back(std::move(row));
  }
}

// Reveals the ticket once for each code and validity. The key adds ":valid" when the code becomes
// Valid, so a code "ABC" reveals while sending under "ABC" and again under "ABC:valid", once the
// QR makes the ticket taller.
void Operations::revealTicket() {
  const auto& issued = issuer_.issued();
  if (!issued) {
    revealed_.reset();
    // No ticket to keep in sight.
    scroll_.scroller = nullptr;
    return;
  }
  const auto state = issuer_.state(state_);
  const std::string key = issued->code + (state && *state == IssuedState::Valid ? ":valid" : "");
  if (revealed_ == key) return;
  revealed_ = key;
  // Where the ticket lands is known once it has been laid out.
  revealPending_ = true;
  // Forces an allocation of the ticket so the handler in the constructor runs and measures it.
  pair_.ticket().queue_resize();
}

// Scrolls the scroller that holds the column: the sheet's on a phone, otherwise the side column's.
void Operations::revealTicketNow() {
  Gtk::ScrolledWindow& scroller = phone_.matches() ? sheet_.scroller() : columnScroller_;
  const double value = scroller.get_vadjustment()->get_value();
  const auto target = ticketTarget(scroller, value);
  if (target && *target != value) scrollTo(scroller, *target);
}

// Works out the scroll value that brings the whole ticket into view. Example: value 100, page 400,
// ticket top 450 and height 120 end at 570, past 500, so the target is 170. A top of 50 gives 50,
// and a ticket taller than the page gives its top.
std::optional<double> Operations::ticketTarget(Gtk::ScrolledWindow& scroller, double value) {
  // Measured in the scrolled content: the viewport itself stands still, so
  // a place taken against it moves with the scroll.
  Gtk::Widget* content = scroller.get_child();
  if (auto* viewport = dynamic_cast<Gtk::Viewport*>(content)) content = viewport->get_child();
  Gtk::Widget& ticket = pair_.ticket();
  // An unmapped ticket, or a scroller with no content, has no place to aim at.
  if (!content || !ticket.get_mapped()) return std::nullopt;
  int x = 0;
  int top = 0;
  // If the ticket cannot be placed in the content's coordinates, there is no target.
  if (!ticket.translate_coordinates(*content, 0, 0, x, top)) return std::nullopt;
  const double page = scroller.get_vadjustment()->get_page_size();
  const double height = ticket.get_allocated_height();
  // The least movement that shows the whole ticket, or its top when it is
  // taller than the view.
  if (top < value || height > page) return top;
  if (top + height > value + page) return top + height - page;
  return value;
}

// Starts a glide from the current value and cancels any glide already running. With reduced motion
// it jumps straight to the target. landed is read back because the adjustment may clamp the value
// it was given.
void Operations::scrollTo(Gtk::ScrolledWindow& scroller, double target) {
  if (scrollTimer_) executor_.cancelTimer(scrollTimer_);
  scrollTimer_ = 0;
  const double value = scroller.get_vadjustment()->get_value();
  scroll_ = {&scroller, scroller.get_vadjustment(), value, target, value, executor_.monotonicMs()};
  const ui::WindowMedia* media = ui::WindowMedia::of(*this);
  if (media && media->facts().reducedMotion) {
    scroll_.adjustment->set_value(target);
    scroll_.landed = scroll_.adjustment->get_value();
    return;
  }
  scrollStep();
}

// Each step places the view by the eased fraction of time elapsed. Example: 120 ms after the
// start, t is 0.5. The aim is measured from the start value, so a ticket that keeps growing
// changes where the glide ends.
void Operations::scrollStep() {
  scrollTimer_ = 0;
  // Aimed again at each step: the ticket's parts may still be settling
  // their size (its code's first style comes a layout late).
  if (const auto aim = ticketTarget(*scroll_.scroller, scroll_.from)) scroll_.to = *aim;
  const double t =
      std::min(1.0, static_cast<double>(executor_.monotonicMs() - scroll_.startMs) / REVEAL_MS);
  scroll_.adjustment->set_value(scroll_.from +
                                (scroll_.to - scroll_.from) * ui::easeAt(ui::easing::EASE, t));
  // Where the adjustment let it stand: a view moved from there is the user's.
  scroll_.landed = scroll_.adjustment->get_value();
  // One step a frame until the ticket stands in sight.
  if (t < 1.0) scrollTimer_ = executor_.startTimer(FRAME_MS, [this] { scrollStep(); });
}

// Rows can be updated in place when the phone flag, the view and failure flags and the row count
// match, and each device, found by id, keeps its self, revoked and button flags and whether it has
// a label. Texts and order may differ.
bool Operations::sameRows(const Shown& shown) const {
  if (!shown_ || shown_->phone != shown.phone || shown_->view != shown.view ||
      shown_->failed != shown.failed || rows_.size() != shown.rows.size() ||
      shown_->rows.size() != shown.rows.size()) {
    return false;
  }
  // The same devices with the same cells and buttons, in any order.
  for (const DeviceRow& now : shown.rows) {
    const auto was = std::find_if(shown_->rows.begin(), shown_->rows.end(),
                                  [&](const DeviceRow& row) { return row.id == now.id; });
    if (was == shown_->rows.end() || was->self != now.self || was->revoked != now.revoked ||
        was->unassign != now.unassign || was->revoke != now.revoke ||
        was->label.empty() != now.label.empty()) {
      return false;
    }
  }
  return true;
}

// Relies on sameRows: every id in shown is found in rows_. Rows are moved into the shown order and
// their boxes are reordered to match, so the widgets stay while their words change.
void Operations::updateRows(const Shown& shown) {
  const bool phone = shown.phone;
  std::vector<Row> ordered;
  for (std::size_t i = 0; i < shown.rows.size(); ++i) {
    const DeviceRow& words = shown.rows[i];
    const auto found = std::find_if(rows_.begin(), rows_.end(),
                                    [&](const Row& row) { return row.id == words.id; });
    Row row = std::move(*found);
    row.role->setContent(words.role);
    if (row.label) row.label->setContent(words.label);
    row.state->setTone(words.state.tone);
    row.state->setWord(words.state.word);
    row.state->setIcon(glyphOr(words.state.icon, ui::Glyph::Wifi));
    // The chip stays; it pulses once when its state changed, ok when the
    // device came online, else err.
    std::string& drawn = drawnStates_[words.id];
    if (drawn != words.state.word) {
      const bool online = std::any_of(it_->devices.begin(), it_->devices.end(),
                                      [&](const auto& d) { return d.id == words.id && d.online; });
      // A changed state gets a new Attention whose kind follows whether the device is online now.
      // Its trigger is fed the old word and then the new one.
      row.pulse = std::make_unique<ui::Attention>(
          *row.state, online ? ui::AttentionKind::Ok : ui::AttentionKind::Err,
          ui::AttentionShape::Pop, executor_);
      row.pulse->setTrigger(drawn);
      row.pulse->setTrigger(words.state.word);
      drawn = words.state.word;
    }
    row.last->setContent(phone ? words.last + " · " + words.version : words.last);
    if (row.version) row.version->setContent(words.version);
    // The holds sit in pairs for each device: unassigning at 2i, revoking at 2i+1.
    if (row.unassign) row.unassign->setLoading(shown.holds[2 * i]);
    if (row.revoke) row.revoke->setLoading(shown.holds[2 * i + 1]);
    list_.reorder_child(*row.box, static_cast<int>(i));
    ordered.push_back(std::move(row));
  }
  rows_ = std::move(ordered);
}

// A device no longer in the view opens no dialog. On confirm, the command is sent as a task, and
// settle receives the exception on failure or nullptr on success, so the dialog can show the
// outcome. The type, id and settle are passed by value, so the coroutine frame owns copies.
void Operations::ask(const std::string& deviceId, bool revoke) {
  // The device as the view now names it: a row outlives the reads that
  // change its words.
  if (!it_) return;
  const auto found = std::find_if(it_->devices.begin(), it_->devices.end(),
                                  [&](const shared::ItDevice& d) { return d.id == deviceId; });
  if (found == it_->devices.end()) return;
  const shared::ItDevice& device = *found;
  ui::ConfirmOptions options;
  options.title = revoke ? "Odvolat zařízení?" : "Uvolnit roli?";
  options.body = revoke ? revokeText(device) : unassignText(device);
  options.confirmLabel = revoke ? "Odvolat" : "Uvolnit";
  if (revoke) options.tone = ui::DialogTone::Danger;
  const std::string type = revoke ? "device.revoke" : "device.unassign";
  const std::string id = device.id;
  options.onConfirm = [this, type, id](ui::ConfirmSettle settle) {
    scope_->spawn([](live::LiveClient& client, std::string type, std::string id,
                     ui::ConfirmSettle settle) -> platform::Task<void> {
      try {
        co_await client.submit(type, {{"device", id}});
      } catch (const platform::Cancelled&) {
        throw;
      } catch (...) {
        settle(std::current_exception());
        co_return;
      }
      settle(nullptr);
    }(client_, type, id, std::move(settle)));
  };
  // The close result is ignored; the outcome is reported only through settle.
  ui::ConfirmProvider::of(*this).confirm(std::move(options), [](bool) {});
}

}  // namespace velto::screens::it
