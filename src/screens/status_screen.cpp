/*
 * Builds the frame around a paired device's screen: a bar, a working surface that holds the
 * report, the suspension layer and the error boundary, a blocker overlay, and a stack that swaps
 * the whole frame for the revoked page. It also holds sheets for notices, device facts and
 * debugging, plus an unpair dialog. Everything shown comes from `refresh`, which runs on a new
 * state, on a report change and on a one-second timer. It reads the clock once, turns the state
 * into words through the status logic, and pushes a value to its widget only when it differs from
 * what was last shown. Callbacks that leave the frame are deferred through `later`, and the style
 * sheet is reloaded whenever the window's root unit changes.
 */
#include "screens/status_screen.hpp"

#include <glibmm/markup.h>
#include <gtk/gtk-a11y.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/viewport.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>

#include "shared/live/labels.hpp"
#include "ui/a11y.hpp"
#include "ui/css_text.hpp"
#include "ui/fonts.hpp"
#include "ui/send_state.hpp"
#include "ui/strings.hpp"
#include "ui/tokens.hpp"

namespace velto::screens {

namespace {

using ui::css_text::cls;
using ui::css_text::px;
using ui::css_text::rule;

// The frame's own measures; colours and the type scale come from the tokens.
constexpr double BLOCKER_MAX_EM = 34;
constexpr int BLOCKER_FRAME = 2;
constexpr int LOCK_GLYPH = 40;
constexpr int REVOKED_MAX_WIDTH = 640;
// Used both as the sign's size request and, halved, as its corner radius: an 88 px square with a
// 44 px radius draws as a circle.
constexpr int SIGN_SIDE = 88;
constexpr int BAN_GLYPH = 48;
constexpr double REVOKED_TITLE_LEADING = 1.05;
// Given in rem and turned into pixels by `px(ru)`, so it scales with the window's root unit like
// the token sizes do.
constexpr ui::Rem REVOKED_TEXT_SIZE{1.25};
constexpr double REVOKED_TEXT_LEADING = 1.4;
constexpr int FOOT_RULE = 1;

// The frame's style classes.
constexpr const char* BLOCKER = "velto-frame-blocker";
constexpr const char* BLOCKER_CARD = "velto-frame-blocker-card";
constexpr const char* BLOCKER_LOCK = "velto-frame-lock";
constexpr const char* REVOKED = "velto-revoked";
constexpr const char* REVOKED_PAGE = "velto-revoked-page";
constexpr const char* REVOKED_SIGN = "velto-revoked-sign";
constexpr const char* REVOKED_TITLE_CLASS = "velto-revoked-title";
constexpr const char* REVOKED_TEXT_CLASS = "velto-revoked-text";
constexpr const char* REVOKED_FOOT = "velto-revoked-foot";
constexpr const char* REVOKED_FOOT_TEXT = "velto-revoked-foot-text";

// The rules of the blocker and the revoked page, for one root unit.
std::string frameCss(int ru) {
  using namespace ui;
  // Rules prefixed with the phone class are more specific than the plain ones, so on a phone they
  // override the sizes, e.g. the revoked title drops from T_BIG to T_XL.
  const std::string phone = cls(css::PHONE) + " ";
  std::string out;
  out += rule(cls(BLOCKER), "background-color: " + color::SCRIM.css() + ";");
  out += rule(cls(BLOCKER_CARD), "background-color: " + color::SHEET.css() +
                                     "; border: " + px(BLOCKER_FRAME) + " solid " +
                                     tone::ERR.line.css() + "; border-radius: " + px(radius::LG) +
                                     "; padding: " + px(space::S_8) + " " + px(space::S_6) + ";");
  out += rule(cls(BLOCKER_LOCK), "color: " + tone::ERR.ink.css() + ";");
  out += rule(cls(REVOKED), "background-color: " + color::RAIL.css() +
                                "; color: " + color::RAIL_INK.css() +
                                "; padding: " + px(space::S_6) + " " + px(space::S_4) + ";");
  // The blue ring would sink into the navy: focus shows in the rail's ink.
  out += rule(
      cls(REVOKED) + " button." + css::BUTTON + ", " + cls(REVOKED_PAGE) + "." + css::SCROLL_STOP,
      "outline-color: " + color::RAIL_INK.css() + ";");
  out += rule(cls(REVOKED_SIGN), "background-color: " + tone::ERR.fill->css() +
                                     "; color: " + color::RAIL_INK.css() +
                                     "; border-radius: " + px(SIGN_SIDE / 2.0) + ";");
  const std::string title = cls(REVOKED) + " " + cls(REVOKED_TITLE_CLASS);
  out += rule(title,
              "color: " + color::RAIL_INK.css() + "; font-size: " + px(type::T_BIG.px(ru)) + ";");
  out += rule(phone + title, "font-size: " + px(type::T_XL.px(ru)) + ";");
  const std::string text = cls(REVOKED) + " " + cls(REVOKED_TEXT_CLASS);
  out += rule(text, "color: " + color::RAIL_DIM.css() +
                        "; font-size: " + px(REVOKED_TEXT_SIZE.px(ru)) + ";");
  out += rule(phone + text, "font-size: " + px(type::T_MD.px(ru)) + ";");
  out += rule(cls(REVOKED_FOOT), "border-top: " + px(FOOT_RULE) + " solid " + color::RAIL_2.css() +
                                     "; padding-top: " + px(space::S_5) + ";");
  // Drops the flow box's own padding around each child, so the foot's texts sit on the column's
  // edge.
  out += rule(cls(REVOKED_FOOT) + " flowboxchild", "padding: 0;");
  out += rule(cls(REVOKED_FOOT_TEXT),
              "color: " + color::RAIL_DIM.css() + "; font-size: " + px(type::T_SM.px(ru)) + ";");
  return out;
}

// Maps one-to-one; Connected falls through to the return after the switch, as would any value
// outside the enum.
ui::LightState uiLight(Light light) {
  switch (light) {
    case Light::Stale:
      return ui::LightState::Stale;
    case Light::Connecting:
      return ui::LightState::Connecting;
    case Light::Lost:
      return ui::LightState::Lost;
    case Light::Flaky:
      return ui::LightState::Flaky;
    case Light::Connected:
      break;
  }
  return ui::LightState::Connected;
}

// "Bylo: " with its value at the strong weight in the rail's own ink.
Glib::ustring footMarkup(std::string_view name, const std::string& value) {
  // Both the name and the value are escaped, so a label containing markup characters stays literal
  // text; the weight is written as a number.
  return Glib::Markup::escape_text(std::string(name)) + "<span foreground=\"" +
         ui::color::RAIL_INK.css() + "\" weight=\"" + std::to_string(ui::weight::STRONG) + "\">" +
         Glib::Markup::escape_text(value) + "</span>";
}

void surfaceClassInit(void* klass, void*) {
  // Gives the working-surface type the scrolled window's accessible class with the landmark role.
  ui::a11y::install(klass, GTK_TYPE_SCROLLED_WINDOW_ACCESSIBLE, ATK_ROLE_LANDMARK);
}

// Same order as the NoticeKind enum; the notices sheet packs its rows in this order.
constexpr std::array<NoticeKind, 6> ALL_KINDS{NoticeKind::Storage, NoticeKind::Lost,
                                              NoticeKind::Stale,   NoticeKind::Refusal,
                                              NoticeKind::Waiting, NoticeKind::Read};

}  // namespace

// ---------------------------------------------------------------- parts ---

CappedColumn::CappedColumn(int spacing, std::optional<int> maxPx, double maxEm)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, spacing), maxPx_(maxPx), maxEm_(maxEm) {}

// Caps only the natural width, to maxPx when given, else to maxEm times the widget's em size, and
// never below the minimum. E.g. em 16 and maxEm 34 give a cap of 544; a natural width of 700
// becomes 544, but with a minimum of 600 the result is 600.
void CappedColumn::get_preferred_width_vfunc(int& minimum, int& natural) const {
  Gtk::Box::get_preferred_width_vfunc(minimum, natural);
  const int cap = maxPx_ ? *maxPx_ : static_cast<int>(std::lround(ui::emPx(*this) * maxEm_));
  natural = std::max(minimum, std::min(natural, cap));
}

WorkingSurface::WorkingSurface()
    : Glib::ObjectBase("VeltoWorkingSurface"), Glib::ExtraClassInit(&surfaceClassInit) {
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  set_shadow_type(Gtk::SHADOW_NONE);
  set_hexpand(true);
  set_vexpand(true);
  ui::a11y::setAttribute(*this, "xml-roles", "main");
}

// The card has no pixel cap, only the em cap, so its width follows the text size.
FrameBlocker::FrameBlocker()
    : card_(ui::space::S_3, std::nullopt, BLOCKER_MAX_EM),
      lock_(ui::Glyph::Lock, LOCK_GLYPH),
      title_(std::string(BLOCKER_TITLE), ui::TextVariant::Name) {
  get_style_context()->add_class(BLOCKER);
  card_.get_style_context()->add_class(BLOCKER_CARD);
  card_.set_halign(Gtk::ALIGN_CENTER);
  card_.set_valign(Gtk::ALIGN_CENTER);
  card_.set_margin_start(ui::space::S_4);
  card_.set_margin_end(ui::space::S_4);
  lock_.get_style_context()->add_class(BLOCKER_LOCK);
  lock_.set_halign(Gtk::ALIGN_CENTER);
  title_.setSize(ui::TextSize::Xl);
  text_.setTone(ui::TextTone::Ink2);
  for (ui::Text* t : {&title_, &text_}) {
    t->set_line_wrap(true);
    t->set_justify(Gtk::JUSTIFY_CENTER);
    t->set_xalign(0.5);
  }
  title_.setElement(ui::TextElement::Heading, 2);
  card_.pack_start(lock_, Gtk::PACK_SHRINK);
  card_.pack_start(title_, Gtk::PACK_SHRINK);
  card_.pack_start(text_, Gtk::PACK_SHRINK);
  // Screen readers name the card by the title, the same string the heading shows.
  ui::a11y::setName(card_, std::string(BLOCKER_TITLE));
  add(card_);
  show_all_children();
}

void FrameBlocker::setText(const Glib::ustring& text) {
  // refresh calls this on every pass; content is only replaced when it actually differs.
  if (text_.content() != text) text_.setContent(text);
}

RevokedPage::RevokedPage(const live::Pairing& pairing, std::function<void()> onRepair)
    : page_(Gtk::ORIENTATION_VERTICAL, 0),
      column_(ui::space::S_5, REVOKED_MAX_WIDTH),
      sign_(Gtk::ORIENTATION_VERTICAL, 0),
      ban_(ui::Glyph::Ban, BAN_GLYPH),
      title_(std::string(REVOKED_TITLE), ui::TextVariant::Name),
      text_(std::string(REVOKED_TEXT)),
      repair_(std::string(REPAIR_LABEL), ui::ButtonVariant::Inverse, ui::ButtonSize::Lg),
      foot_(Gtk::ORIENTATION_VERTICAL, 0),
      phone_(*this) {
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  set_shadow_type(Gtk::SHADOW_NONE);
  get_style_context()->add_class(REVOKED_PAGE);
  page_.get_style_context()->add_class(REVOKED);
  page_.set_hexpand(true);
  page_.set_vexpand(true);

  column_.set_halign(Gtk::ALIGN_CENTER);
  column_.set_valign(Gtk::ALIGN_CENTER);
  column_.set_hexpand(true);
  column_.set_vexpand(true);
  // The column carries the alert role, so the revoked title and text are announced as one alert.
  ui::a11y::setRole(column_, ATK_ROLE_ALERT);

  sign_.get_style_context()->add_class(REVOKED_SIGN);
  sign_.set_size_request(SIGN_SIDE, SIGN_SIDE);
  sign_.set_halign(Gtk::ALIGN_START);
  ban_.set_halign(Gtk::ALIGN_CENTER);
  ban_.set_valign(Gtk::ALIGN_CENTER);
  sign_.pack_start(ban_, Gtk::PACK_EXPAND_WIDGET);

  title_.get_style_context()->add_class(REVOKED_TITLE_CLASS);
  title_.setLeading(REVOKED_TITLE_LEADING);
  title_.setElement(ui::TextElement::Heading, 1);
  text_.get_style_context()->add_class(REVOKED_TEXT_CLASS);
  text_.setLeading(REVOKED_TEXT_LEADING);
  text_.setElement(ui::TextElement::Paragraph);
  for (ui::Text* t : {&title_, &text_}) t->set_line_wrap(true);

  repair_.setIcon(ui::Glyph::ScanLine);
  // The callback is moved into the handler; an empty one makes the press do nothing.
  repair_.signalPress().connect([onRepair = std::move(onRepair)] {
    if (onRepair) onRepair();
  });

  foot_.get_style_context()->add_class(REVOKED_FOOT);
  footRow_.set_selection_mode(Gtk::SELECTION_NONE);
  footRow_.set_row_spacing(ui::space::S_2);
  footRow_.set_column_spacing(ui::space::S_6);
  footRow_.set_homogeneous(false);
  // The foot's texts are information, not Tab stops; each child is also made unfocusable below.
  footRow_.set_can_focus(false);
  const std::string was = revokedWas(pairing);
  was_.set_markup(footMarkup(REVOKED_WAS, was));
  version_.set_markup(footMarkup(REVOKED_VERSION, std::string(live::APP_VERSION)));
  for (Gtk::Label* label : {&was_, &version_}) {
    label->get_style_context()->add_class(REVOKED_FOOT_TEXT);
    Pango::AttrList attrs = ui::roleAttributes(ui::FontRole::Text);
    label->set_attributes(attrs);
    label->set_xalign(0);
    label->set_line_wrap(true);
    label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  }
  // With no label and no role there is nothing the device was.
  if (!was.empty()) footRow_.add(was_);
  footRow_.add(version_);
  for (Gtk::Widget* child : footRow_.get_children()) child->set_can_focus(false);
  foot_.pack_start(footRow_, Gtk::PACK_SHRINK);

  column_.pack_start(sign_, Gtk::PACK_SHRINK);
  column_.pack_start(title_, Gtk::PACK_SHRINK);
  column_.pack_start(text_, Gtk::PACK_SHRINK);
  column_.pack_start(repair_, Gtk::PACK_SHRINK);
  column_.pack_start(foot_, Gtk::PACK_SHRINK);
  page_.pack_start(column_, Gtk::PACK_EXPAND_WIDGET);
  add(page_);
  // ScrolledWindow::add wraps a non-scrollable child such as page_ in a Viewport, and this finds
  // that viewport to drop its shadow.
  if (auto* viewport = dynamic_cast<Gtk::Viewport*>(get_child())) {
    viewport->set_shadow_type(Gtk::SHADOW_NONE);
  }
  show_all_children();
  // Relays out whenever the phone match changes; the direct call sets the first layout.
  phone_.signalChanged().connect(sigc::mem_fun(*this, &RevokedPage::layoutFor));
  layoutFor(phone_.matches());
}

void RevokedPage::layoutFor(bool phone) {
  // On a phone the button fills the column's width.
  repair_.setBlock(phone);
  repair_.set_halign(phone ? Gtk::ALIGN_FILL : Gtk::ALIGN_START);
}

NoticeRow::NoticeRow(NoticeKind kind)
    : kind(kind),
      banner(shared::Tone::Warn, {}),
      dismiss(std::string(DISMISS_LABEL), ui::ButtonVariant::Secondary, ui::ButtonSize::Sm) {
  // Each row's banner carries its own dismiss button as its action.
  banner.setAction(dismiss);
  // Which of them shows is the notices' to decide, whatever shows the sheet.
  banner.set_no_show_all(true);
  dismiss.set_no_show_all(true);
  // Every row starts hidden; refreshNotices shows only the rows whose kind is currently a notice.
  banner.hide();
}

// ---------------------------------------------------------------- frame ---

StatusScreen::StatusScreen(platform::Executor& clock, FrameProps props,
                           ui::ErrorBoundary::Builder screen)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      clock_(clock),
      props_(std::move(props)),
      state_(props_.state),
      frame_(Gtk::ORIENTATION_VERTICAL, 0),
      bar_(clock),
      boundary_(std::move(screen)),
      revoked_(props_.pairing, [this] { later(props_.onUnpair); }),
      dismiss_(std::string(DISMISS_LABEL), ui::ButtonVariant::Secondary, ui::ButtonSize::Sm),
      noticesSheet_(clock, [this] { noticesSheet_.setOpen(false, *this); }),
      noticeList_(Gtk::ORIENTATION_VERTICAL, ui::space::S_4),
      noNotices_(std::string(NO_NOTICES)),
      debugSheet_(clock, [this] { debugSheet_.setOpen(false, *this); }),
      debugBody_(Gtk::ORIENTATION_VERTICAL, ui::space::S_4),
      deviceDetails_("Podrobnosti zařízení", ui::ButtonVariant::Quiet),
      deviceSheet_(clock, [this] { deviceSheet_.setOpen(false, *this); }),
      deviceBody_(Gtk::ORIENTATION_VERTICAL, ui::space::S_6),
      unpair_(std::string(UNPAIR_LABEL), ui::ButtonVariant::Danger),
      unpairDialog_([this] { unpairDialog_.close(); }),
      builtAt_(props_.state.position),
      style_(Gtk::CssProvider::create()) {
  // The provider applies to the whole default screen at application priority, so the destructor
  // has to remove it again.
  Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), style_,
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // Before the frame is in a window there is no WindowMedia, so this loads with ROOT_UNIT;
  // on_hierarchy_changed reloads once the real unit is known.
  loadStyle();

  // The bar.
  bar_.setWho(barWho(props_.pairing));
  // setDebug later replaces this handler, so in debug the bar's name opens the debug sheet
  // instead.
  bar_.setOnWho([this] { openDeviceSheet(); });
  dismiss_.signalPress().connect([this] {
    // The bar has a single dismiss button; it acts on whichever kind was on top at the last
    // refreshNotices.
    if (barNotice_) dismiss(*barNotice_);
  });

  // The working surface: the report, the suspension of layers, the boundary.
  const std::string role = shared::deviceRole(props_.pairing.station, props_.pairing.function);
  ui::a11y::setName(surface_, role);
  // The report is an ancestor of the boundary and so of the screen inside it, which is how
  // StatusReport::of from the screen's widget finds it.
  suspend_.pack_start(boundary_, Gtk::PACK_EXPAND_WIDGET);
  report_.pack_start(suspend_, Gtk::PACK_EXPAND_WIDGET);
  surface_.add(report_);
  if (auto* viewport = dynamic_cast<Gtk::Viewport*>(surface_.get_child())) {
    viewport->set_shadow_type(Gtk::SHADOW_NONE);
  }
  // Any report change triggers a full refresh; the connection is kept so the destructor can cut it
  // before the members go.
  reported_ = report_.signalChanged().connect([this] { refresh(); });
  surfaceLayer_.add(surface_);
  surfaceLayer_.add_overlay(blocker_);
  // Kept out of show_all so only block() makes the blocker visible.
  blocker_.set_no_show_all(true);
  // These masks let the overlay receive presses, scrolls and touches over the surface, so pointer
  // input lands on the blocker.
  blocker_.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::SCROLL_MASK |
                      Gdk::SMOOTH_SCROLL_MASK | Gdk::TOUCH_MASK);
  frame_.pack_start(bar_, Gtk::PACK_SHRINK);
  frame_.pack_start(surfaceLayer_, Gtk::PACK_EXPAND_WIDGET);

  // No animation: the revoked page replaces the frame at once.
  pages_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
  pages_.add(frame_);
  pages_.add(revoked_);
  pack_start(pages_, Gtk::PACK_EXPAND_WIDGET);

  // The notices sheet.
  noticesSheet_.setTitle(std::string(NOTICES_SHEET_TITLE));
  // One row is built for each kind up front; refreshNotices only shows, hides and retitles them.
  for (NoticeKind kind : ALL_KINDS) {
    auto row = std::make_unique<NoticeRow>(kind);
    row->dismiss.signalPress().connect([this, kind] { dismiss(kind); });
    noticeList_.pack_start(row->banner, Gtk::PACK_SHRINK);
    noticeRows_.push_back(std::move(row));
  }
  noNotices_.setTone(ui::TextTone::Ink2);
  noNotices_.set_no_show_all(true);
  noticeList_.pack_start(noNotices_, Gtk::PACK_SHRINK);
  noticesSheet_.setContent(noticeList_);

  // The device sheet and its unpairing.
  deviceSheet_.setTitle(std::string(DEVICE_SHEET_TITLE));
  facts_.set_row_spacing(ui::space::S_2);
  facts_.set_column_spacing(ui::space::S_4);
  int line = 0;
  // Facts are built once from the state at construction; refreshFacts later updates values by
  // position and relies on deviceFacts returning the names in the same order.
  for (const DeviceFact& fact : deviceFacts(props_.pairing, state_)) {
    auto row = std::make_unique<FactRow>();
    row->name.setContent(fact.name);
    row->name.setTone(ui::TextTone::Ink3);
    row->name.setSize(ui::TextSize::Sm);
    row->name.set_valign(Gtk::ALIGN_BASELINE);
    // On a phone a long name takes two lines, so an address beside it can
    // stay whole between its slashes.
    row->name.set_line_wrap(true);
    row->name.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    row->name.set_xalign(0);
    // Mono facts use a plain Label with mono attributes and ordinary ones use ui::Text;
    // refreshFacts tells the two apart with a dynamic_cast.
    if (fact.mono) {
      row->value = std::make_unique<Gtk::Label>(fact.value);
      Pango::AttrList attrs = ui::roleAttributes(ui::FontRole::Mono);
      if (fact.address) ui::breakOnlyAfterSlashes(attrs, fact.value);
      row->value->set_attributes(attrs);
    } else {
      row->value = std::make_unique<ui::Text>(fact.value);
    }
    row->value->set_xalign(0);
    row->value->set_hexpand(true);
    row->value->set_valign(Gtk::ALIGN_BASELINE);
    // A long value breaks rather than widening the sheet; a server address
    // only after its slashes (see refreshFacts). Facts are text, not Tab stops.
    row->value->set_line_wrap(true);
    row->value->set_line_wrap_mode(Pango::WRAP_CHAR);
    facts_.attach(row->name, 0, line);
    facts_.attach(*row->value, 1, line);
    ++line;
    factRows_.push_back(std::move(row));
  }
  unpair_.set_halign(Gtk::ALIGN_START);
  // The dialog opens relative to the unpair button's control.
  unpair_.signalPress().connect([this] { unpairDialog_.setOpen(true, unpair_.control()); });
  deviceBody_.pack_start(facts_, Gtk::PACK_SHRINK);
  deviceBody_.pack_start(unpair_, Gtk::PACK_SHRINK);
  deviceBody_.show_all();
  deviceSheet_.setContent(deviceBody_);

  unpairDialog_.setTitle(std::string(UNPAIR_TITLE));
  unpairDialog_.setBody(std::string(UNPAIR_BODY));
  unpairDialog_.setLabels(std::string(UNPAIR_LABEL), ui::S.cancel);
  unpairDialog_.setTone(ui::DialogTone::Danger);
  // Closes the dialog and the sheet first, then runs onUnpair later rather than inside this
  // handler.
  unpairDialog_.setOnConfirm([this] {
    unpairDialog_.close();
    deviceSheet_.setOpen(false, *this);
    later(props_.onUnpair);
  });

  // Only what the frame owns: the screen shows its own parts as it means to.
  for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{
           &pages_, &frame_, &bar_, &surfaceLayer_, &surface_, surface_.get_child(), &report_,
           &suspend_, &boundary_, &revoked_}) {
    w->show();
  }
  refresh();
  // Each tick starts the next timer, so the frame looks at the clock once a second for as long as
  // it lives.
  timer_ = clock_.startTimer(STATUS_CLOCK_MS, [this] { tick(); });
}

StatusScreen::~StatusScreen() {
  // The screen goes before the frame's other parts: what it takes back from
  // the report must not reach a frame half gone.
  reported_.disconnect();
  // Cancelling the timer keeps a pending tick from running on a destroyed frame.
  clock_.cancelTimer(timer_);
  media_.disconnect();
  // Undoes the provider added to the whole screen in the constructor.
  Gtk::StyleContext::remove_provider_for_screen(Gdk::Screen::get_default(), style_);
}

void StatusScreen::setState(const live::ClientState& state) {
  state_ = state;
  refresh();
}

void StatusScreen::setOnReload(std::function<void()> onReload) {
  onReload_ = std::move(onReload);
  // Reads onReload_ when the reload happens, not when it was set, and defers it.
  boundary_.setOnReload([this] { later(onReload_); });
}

void StatusScreen::tick() {
  // The light and the confirmation timer age without a new state.
  refresh();
  // Re-arms the timer after refresh, so the next tick comes a full interval later.
  timer_ = clock_.startTimer(STATUS_CLOCK_MS, [this] { tick(); });
}

void StatusScreen::refresh() {
  // One clock reading per pass, so the light and the waiting notice age from the same instant.
  const int64_t now = clock_.nowMs();
  const bool revoked = isRevoked(state_);
  showRevoked(revoked);

  // Revoked wins over blocked: the blocker is never raised behind the revoked page.
  const bool blocked = !revoked && inputBlocked(state_);
  if (blocked != blocked_) block(blocked);
  // A layer the screen opened would sit over the blocker, dead to every tap:
  // while blocked (or gone behind the revoked page) it closes unconfirmed.
  const bool suspended = revoked || blocked;
  if (suspend_.suspended() != suspended) suspend_.setSuspended(suspended);
  // Focus left in a suspended region would sit on a dead widget; when revoked the whole frame is
  // cleared, when blocked only the surface.
  if (suspended) releaseFocusInside(revoked ? static_cast<Gtk::Widget&>(frame_) : surface_);
  blocker_.setText(std::string(blockerText(state_)));

  // The next log position tries a broken screen again.
  if (keyed_ || state_.position != builtAt_) {
    keyed_ = true;
    boundary_.setResetKeys({state_.position});
  }

  const LightWords light = connectionLight(state_, now);
  // Only the state is compared; the key, word and tone follow from it.
  if (light_ != light.state) {
    light_ = light.state;
    bar_.setLight(uiLight(light.state));
  }
  const SendCounts counts = sendCounts(state_);
  if (send_ != counts) {
    send_ = counts;
    bar_.setSend(counts.sending, counts.saved);
  }
  // The screen's reported context or the role. The bar is given markup, so the text is escaped and
  // none becomes empty.
  std::optional<std::string> context = barContext(props_.pairing, report_.context());
  if (context_ != context) {
    bar_.setContext(Glib::Markup::escape_text(context.value_or("")));
    context_ = std::move(context);
  }
  refreshNotices(now);
  refreshFacts();
}

void StatusScreen::showRevoked(bool revoked) {
  if (revoked == revokedShown()) return;
  if (revoked) {
    // On revocation every open sheet and the dialog close, because the page that hosts them is
    // hidden.
    unpairDialog_.close();
    deviceSheet_.setOpen(false, *this);
    noticesSheet_.setOpen(false, *this);
    pages_.set_visible_child(revoked_);
  } else {
    pages_.set_visible_child(frame_);
  }
}

void StatusScreen::block(bool blocked) {
  blocked_ = blocked;
  // Insensitive, nothing inside takes a key, a click, a paste or the focus;
  // the blocker over it takes the pointer; screen readers no longer reach it.
  surface_.set_sensitive(!blocked);
  // Hidden from screen readers as long as the surface is insensitive.
  ui::a11y::setHidden(surface_, blocked);
  blocker_.set_visible(blocked);
}

void StatusScreen::releaseFocusInside(Gtk::Widget& region) {
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  if (!window) return;
  Gtk::Widget* focus = window->get_focus();
  // The focus is dropped only if it is the region itself or lies inside it; focus elsewhere in the
  // window stays.
  if (focus && (focus == &region || focus->is_ancestor(region))) window->unset_focus();
}

void StatusScreen::refreshNotices(int64_t nowMs) {
  std::vector<ShellNotice> notices = shellNotices(state_, nowMs, report_.staleRead());
  // noticesShown_ is false on the first pass, so even an empty list gets applied once.
  if (noticesShown_ && notices == notices_) return;
  noticesShown_ = true;
  notices_ = std::move(notices);
  // Lost notices offer dismissal only when a handler for them was passed in.
  const bool canDismissUnstored = static_cast<bool>(props_.onDismissUnstored);

  if (notices_.empty()) {
    barNotice_.reset();
    bar_.setNotice(std::nullopt);
  } else {
    const ShellNotice& top = notices_.front();
    // Remembered so the bar's single dismiss button knows which kind it dismisses.
    barNotice_ = top.kind;
    ui::StatusNotice notice;
    notice.tone = top.tone;
    notice.message = top.message;
    notice.action = offersDismissal(top, canDismissUnstored) ? &dismiss_ : nullptr;
    // Counts the notices behind the top one, e.g. three notices show the first plus 2 more.
    notice.more = static_cast<int>(notices_.size()) - 1;
    notice.onOpen = [this] { openNotices(); };
    notice.id = std::string(noticeKindName(top.kind));
    if (top.kind == NoticeKind::Storage) notice.icon = ui::Glyph::Database;
    bar_.setNotice(std::move(notice));
  }

  // Each row looks up its own kind; a kind absent from the list hides its row.
  for (auto& row : noticeRows_) {
    auto found = std::find_if(notices_.begin(), notices_.end(),
                              [&](const ShellNotice& n) { return n.kind == row->kind; });
    row->banner.set_visible(found != notices_.end());
    if (found == notices_.end()) continue;
    row->banner.setTone(found->tone);
    row->banner.setTitle(found->message);
    row->dismiss.set_visible(offersDismissal(*found, canDismissUnstored));
  }
  // The empty-list text shows exactly when no row does.
  noNotices_.set_visible(notices_.empty());
}

void StatusScreen::refreshFacts() {
  const std::vector<DeviceFact> facts = deviceFacts(props_.pairing, state_);
  // The names follow the pairing, which a frame keeps for its whole life.
  for (size_t i = 0; i < facts.size() && i < factRows_.size(); ++i) {
    Gtk::Label& value = *factRows_[i]->value;
    // An unchanged value is skipped.
    if (value.get_text() == facts[i].value) continue;
    if (auto* text = dynamic_cast<ui::Text*>(&value)) {
      text->setContent(facts[i].value);
    } else {
      value.set_text(facts[i].value);
      // The breaks are placed by byte, so they follow the new text.
      if (facts[i].address) {
        Pango::AttrList attrs = ui::roleAttributes(ui::FontRole::Mono);
        ui::breakOnlyAfterSlashes(attrs, facts[i].value);
        value.set_attributes(attrs);
      }
    }
  }
}

void StatusScreen::openNotices() {
  // The sheet opens from the bar.
  noticesSheet_.setOpen(true, bar_);
}

void StatusScreen::setDebug(const std::string& who, Gtk::Widget& picker) {
  // Switches the bar's name to the debug sheet; the details button there closes the debug sheet
  // and opens the device sheet instead.
  bar_.setDebug(true);
  bar_.setWho(who);
  bar_.setOnWho([this] { debugSheet_.setOpen(true, bar_.whoWidget()); });
  debugSheet_.setTitle("Ladicí zařízení");
  debugBody_.pack_start(picker, Gtk::PACK_SHRINK);
  deviceDetails_.setBlock(true);
  deviceDetails_.signalPress().connect([this] {
    debugSheet_.setOpen(false, *this);
    openDeviceSheet();
  });
  debugBody_.pack_start(deviceDetails_, Gtk::PACK_SHRINK);
  debugBody_.show_all();
  debugSheet_.setContent(debugBody_);
}

void StatusScreen::setDebugWho(const std::string& who) {
  bar_.setWho(who);
}

void StatusScreen::closeDebugPanel() {
  debugSheet_.setOpen(false, *this);
}

void StatusScreen::openDeviceSheet() {
  deviceSheet_.setOpen(true, bar_);
}

void StatusScreen::dismiss(NoticeKind kind) {
  // Only Lost and Refusal have dismiss handlers, and each is optional; any other kind does
  // nothing.
  if (kind == NoticeKind::Lost && props_.onDismissUnstored) props_.onDismissUnstored();
  if (kind == NoticeKind::Refusal && props_.onDismissRefusal) props_.onDismissRefusal();
}

void StatusScreen::later(std::function<void()> fn) {
  // An empty function is ignored; anything else is posted to the clock through lifetime_ instead
  // of being called inside the handler that asked for it.
  if (!fn) return;
  lifetime_.post(clock_, std::move(fn));
}

void StatusScreen::on_hierarchy_changed(Gtk::Widget* previous) {
  Gtk::Box::on_hierarchy_changed(previous);
  // The old window's media connection is dropped before connecting to the new one, so a moved
  // frame follows only its current window.
  media_.disconnect();
  if (ui::WindowMedia* media = ui::WindowMedia::of(*this)) {
    media_ = media->signalChanged().connect(sigc::mem_fun(*this, &StatusScreen::loadStyle));
  }
  loadStyle();
}

void StatusScreen::loadStyle() {
  // The style sheet follows the window's root unit, as the theme does.
  const ui::WindowMedia* media = ui::WindowMedia::of(*this);
  // Outside a window, or with no media, the default root unit applies.
  const int rootUnit = media ? media->rootUnit() : ui::ROOT_UNIT;
  // An unchanged root unit skips the reload, so repeated hierarchy and media signals cost nothing.
  if (rootUnit == styleRootUnit_) return;
  styleRootUnit_ = rootUnit;
  style_->load_from_data(frameCss(rootUnit));
}

}  // namespace velto::screens
