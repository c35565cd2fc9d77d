/*
 * Shows the head judge's results: a list of categories beside one category's detail (or instead of
 * it when upright), with an approval action and a table of marks. Data comes from a ResultsRead,
 * either the host's or one owned here that follows the client's position, and from the client's
 * state. onRead, onState, taps and the media queries all end in refresh, which picks the loading,
 * error, empty or work page and fills the list and detail. Which category is open lives in pick_,
 * moved on by the judge helpers. The table is rewritten row by row in place, so scroll and focus
 * survive new readings.
 */
#include "screens/head/results_screen.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>

#include "live/holds.hpp"
#include "screens/css_rules.hpp"
#include "ui/a11y.hpp"
#include "ui/draw.hpp"
#include "ui/tokens.hpp"

namespace velto::screens {

namespace {

using ui::addClass;
using ui::toggleClass;

namespace css {
constexpr const char* SCREEN = "velto-res";
constexpr const char* LIST = "velto-res-list";
constexpr const char* LIST_NARROW = "velto-res-list-narrow";
constexpr const char* HEADING = "velto-res-heading";
constexpr const char* ROW = "velto-res-row";
constexpr const char* ROW_OPEN = "velto-res-row-open";
constexpr const char* ROW_NAME = "velto-res-row-name";
constexpr const char* VERSION_CHANGED = "velto-res-version-changed";
constexpr const char* RULE = "velto-res-rule";
constexpr const char* DETAIL = "velto-res-detail";
constexpr const char* NAME = "velto-res-name";
constexpr const char* WAIT = "velto-res-wait";
constexpr const char* TABLE = "velto-res-table";
constexpr const char* HEAD = "velto-res-head";
constexpr const char* CELL = "velto-res-cell";
constexpr const char* RESULT = "velto-res-result";
constexpr const char* FIGURE = "velto-res-figure";
constexpr const char* MARK = "velto-res-mark";
constexpr const char* QUIET = "velto-res-quiet";
constexpr const char* DNF = "velto-res-dnf";
constexpr const char* TEAM = "velto-res-team";
constexpr const char* DOCK = "velto-res-dock";
constexpr const char* PHONE = "velto-res-phone";
}  // namespace css

// Widths of the category list in landscape, the smaller one for narrow landscape. Upright the list
// asks for no width and fills the box.
constexpr int LIST_PX = 320;
constexpr int LIST_NARROW_PX = 280;
// The wait text under the approve button wraps at this width.
constexpr int WAIT_MAX_PX = 260;
// The most the side-by-side layout holds a window to: a window turned upright
// passes through narrower landscape sizes before the layout stands upright,
// and a layout that held it at its own width would keep it there.
constexpr int LANDSCAPE_HOLD_PX = 360;

// Builds the screen's CSS at a given root unit; loadStyle reloads the provider only when that unit
// changes. The PHONE class on the screen tightens the detail's padding.
std::string resultsCss(int ru) {
  using namespace cssrules;
  using namespace ui;
  std::string out;
  out += rule(c(css::SCREEN), face(color::SHEET));
  out += rule(c(css::LIST), face(color::SIDE));
  out += rule(c(css::HEADING), pad(space::S_3, space::S_4) + ink(color::INK_2));
  out += rule(c(css::ROW), "min-height: 72px; border-radius: 0; border: none;" +
                               std::string("border-bottom: 1px solid ") + color::RULE.css() + ";" +
                               face(color::SIDE) + pad(space::S_2, space::S_4) +
                               "background-image: none; box-shadow: none;");
  out += rule(c(css::ROW) + ":hover", face(color::SUNK));
  out += rule(c(css::ROW) + c(css::ROW_OPEN), face(color::SHEET) + leftBar(4, color::BLUE));
  out += rule(c(css::ROW_NAME), "font-weight: 600;" + fontSize(1.0625, ru));
  out += rule(c(css::VERSION_CHANGED), ink(tone::WARN.ink));
  out += rule(c(css::RULE), face(color::RULE) + "min-width: 1px;");
  out += rule(c(css::DETAIL), pad(space::S_4, space::S_6));
  out += rule(c(css::SCREEN) + c(css::PHONE) + " " + c(css::DETAIL), pad(space::S_3, space::S_3));
  out += rule(c(css::NAME), fontSize(1.75, ru) + "font-weight: 700;");
  out += rule(c(css::WAIT), ink(color::INK_3) + fontSize(0.875, ru));
  out += rule(c(css::TABLE), face(color::SHEET));
  out += rule(c(css::CELL), pad(0, space::S_3) + "min-height: 54px; border-bottom: 1px solid " +
                                color::RULE.css() + ";");
  out += rule(c(css::HEAD), pad(0, space::S_3) + "min-height: 46px; border-bottom: 1px solid " +
                                color::RULE_2.css() + ";" + ink(color::INK_3) +
                                fontSize(0.8125, ru) + "font-weight: 700;");
  out += rule(c(css::RESULT), face(color::SIDE));
  out += rule(c(css::FIGURE),
              fontSize(1.625, ru) + "font-weight: 800;" + "font-feature-settings: \"tnum\";");
  out += rule(c(css::MARK), fontSize(1.1875, ru) + "font-feature-settings: \"tnum\";");
  out += rule(c(css::QUIET), ink(color::INK_3));
  out += rule(c(css::CELL) + c(css::DNF), face(color::SIDE) + ink(color::INK_3));
  out += rule(c(css::TEAM), ink(color::INK_3) + fontSize(0.875, ru));
  out += rule(c(css::DOCK), face(color::SHEET) + pad(space::S_3, space::S_3) +
                                "border-top: 1px solid " + color::RULE.css() + ";");
  return out;
}

// Maps the status icon names that resultsStatusSaid gives. Any other name means the chip shows no
// icon.
std::optional<ui::Glyph> statusGlyph(const std::string& icon) {
  if (icon == "hourglass") return ui::Glyph::Hourglass;
  if (icon == "triangle-alert") return ui::Glyph::TriangleAlert;
  if (icon == "circle-check") return ui::Glyph::CircleCheck;
  return std::nullopt;
}

// Puts a status on a chip through resultsStatusSaid, setting tone, word and icon together. Both
// the list rows and the detail header use it.
void showChip(ui::Chip& chip, const std::string& status) {
  const judge::StatusSaid said = judge::resultsStatusSaid(status);
  chip.setTone(said.tone);
  chip.setWord(said.word);
  chip.setIcon(statusGlyph(said.icon));
}

// Finds a category by id in the view, or returns null when no id is given or none matches. The
// pointer points into view.categories, so it holds only until view_ is replaced.
const shared::ResultsCategory* findCategory(const shared::ResultsView& view,
                                            const std::optional<std::string>& id) {
  if (!id) return nullptr;
  for (const auto& category : view.categories) {
    if (category.category == *id) return &category;
  }
  return nullptr;
}

}  // namespace

// ------------------------------------------------- ResultsCategoryRow ---

ResultsCategoryRow::ResultsCategoryRow()
    : Glib::ObjectBase("VeltoButtonControl"),
      body_(Gtk::ORIENTATION_VERTICAL, ui::space::S_1),
      chip_(ui::Tone::Mute, "", std::nullopt, true),
      version_("", ui::TextVariant::Body) {
  // A flat list button stacking the name, the status chip and an optional version line.
  addClass(*this, css::ROW);
  set_relief(Gtk::RELIEF_NONE);
  name_.set_xalign(0);
  name_.set_ellipsize(Pango::ELLIPSIZE_END);
  addClass(name_, css::ROW_NAME);
  chip_.set_halign(Gtk::ALIGN_START);
  version_.set_xalign(0);
  version_.setSize(ui::TextSize::Xs);
  version_.setTone(ui::TextTone::Ink3);
  body_.pack_start(name_, false, false);
  body_.pack_start(chip_, false, false);
  body_.pack_start(version_, false, false);
  add(body_);
  show_all_children();
}

// fillList calls this on every refresh and reuses rows by position, so category_ is rewritten each
// time for the click handler to read.
void ResultsCategoryRow::fill(const shared::ResultsCategory& category, bool open) {
  category_ = category.category;
  // A category without a name is shown and spoken as "Kategorie".
  const std::string name = category.name.empty() ? "Kategorie" : category.name;
  name_.setContent(name);
  showChip(chip_, category.status);
  const auto version = judge::versionLine(category);
  version_.set_visible(version.has_value());
  // no_show_all keeps a later show_all from revealing an empty version line.
  version_.set_no_show_all(!version);
  version_.setContent(version.value_or(""));
  toggleClass(version_, css::VERSION_CHANGED, category.changed);
  toggleClass(*this, css::ROW_OPEN, open);
  ui::a11y::setState(*this, ATK_STATE_SELECTED, open);
  // The accessible name joins the name, the status word and, when present, the version line,
  // separated by commas.
  std::string spoken = name + ", " + judge::resultsStatusSaid(category.status).word;
  if (version) spoken += ", " + *version;
  ui::a11y::setName(*this, spoken);
}

// ------------------------------------------------------ ResultsScreen ---

ResultsScreen::ResultsScreen(platform::Executor& executor, live::LiveClient& client,
                             ResultsRead* hostRead)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      client_(client),
      state_(client.state()),
      ownRead_(hostRead
                   ? nullptr
                   : std::make_unique<ResultsRead>(executor, client, "results", state_.position)),
      read_(hostRead ? hostRead : ownRead_.get()),
      loading_(6),
      error_(std::string_view{}),
      empty_("Zatím žádné výsledky", "Výsledky přibývají, jak porota hodnotí.", ui::Glyph::Trophy),
      work_(Gtk::ORIENTATION_HORIZONTAL),
      list_(Gtk::ORIENTATION_VERTICAL),
      heading_("", ui::TextVariant::Eyebrow),
      listRows_(Gtk::ORIENTATION_VERTICAL),
      rule_(Gtk::ORIENTATION_VERTICAL),
      detail_(Gtk::ORIENTATION_VERTICAL, ui::space::S_3),
      back_("Zpět na kategorie", ui::ButtonVariant::Quiet, ui::ButtonSize::Sm),
      header_(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_4),
      headerText_(Gtk::ORIENTATION_VERTICAL, ui::space::S_1),
      nameRow_(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_3),
      chip_(ui::Tone::Mute, ""),
      action_(Gtk::ORIENTATION_VERTICAL),
      approve_("Schválit výsledky", ui::ButtonVariant::Primary, ui::ButtonSize::Lg),
      changed_(ui::Tone::Warn, ""),
      tableBox_(Gtk::ORIENTATION_HORIZONTAL),
      dock_(Gtk::ORIENTATION_VERTICAL),
      portrait_(*this, ui::PORTRAIT_QUERY),
      narrow_(*this, NARROW_LANDSCAPE_QUERY),
      phone_(*this),
      stale_(*this),
      context_(*this, std::string("Výsledky")),
      style_(Gtk::CssProvider::create()) {
  // The provider sits one step above application priority, so these rules win over rules added at
  // application priority. The destructor removes it.
  Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), style_,
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  loadStyle();
  addClass(*this, css::SCREEN);
  set_vexpand(true);
  // Errors from spawned tasks are dropped. submit already swallows every failure except
  // cancellation.
  scope_.onError([](std::exception_ptr) {});

  // The four pages swap without animation; refresh picks the visible one.
  pages_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
  pages_.add(loading_);
  pages_.add(error_);
  pages_.add(empty_);
  pages_.add(work_);
  pack_start(pages_, true, true);

  // The list.
  addClass(list_, css::LIST);
  heading_.set_xalign(0);
  addClass(heading_, css::HEADING);
  ui::a11y::setRole(listRows_, ATK_ROLE_LIST);
  ui::a11y::setName(listRows_, "Kategorie s výsledky");
  // Connected before the default handler, so Up and Down move between category rows.
  listRows_.signal_key_press_event().connect(sigc::mem_fun(*this, &ResultsScreen::onListKey),
                                             false);
  listScroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  listScroll_.add(listRows_);
  list_.pack_start(heading_, false, false);
  list_.pack_start(listScroll_, true, true);
  addClass(rule_, css::RULE);

  // The detail.
  addClass(detail_, css::DETAIL);
  ui::a11y::setRole(detail_, ATK_ROLE_PANEL);
  back_.setIcon(ui::Glyph::ArrowLeft);
  back_.set_halign(Gtk::ALIGN_START);
  // Back taps with no category; upright this closes the detail and shows the list again.
  back_.signalPress().connect([this] { tap(std::nullopt); });
  name_.set_xalign(0);
  name_.set_line_wrap(true);
  name_.setElement(ui::TextElement::Heading, 2);
  addClass(name_, css::NAME);
  chip_.set_valign(Gtk::ALIGN_CENTER);
  nameRow_.pack_start(name_, false, false);
  nameRow_.pack_start(chip_, false, false);
  line_.set_xalign(0);
  line_.set_line_wrap(true);
  line_.setTone(ui::TextTone::Ink2);
  headerText_.pack_start(nameRow_, false, false);
  headerText_.pack_start(line_, false, false);
  header_.pack_start(headerText_, true, true);
  approve_.setIcon(ui::Glyph::ClipboardCheck);
  approve_.setLoadingLabel("Schvaluje se");
  approve_.signalPress().connect([this] { approveOpen(); });
  wait_.set_xalign(0);
  wait_.set_line_wrap(true);
  // A maximum of one character stops the label from asking for its text's natural width. The size
  // request then sets its width to WAIT_MAX_PX, so long wait texts wrap there.
  wait_.set_max_width_chars(1);
  wait_.set_size_request(WAIT_MAX_PX, -1);
  addClass(wait_, css::WAIT);
  action_.set_valign(Gtk::ALIGN_CENTER);
  action_.pack_start(approve_, false, false);
  action_.pack_start(wait_, false, false);
  header_.pack_start(action_, false, false);
  addClass(tableBox_, css::TABLE);
  ui::a11y::setRole(tableBox_, ATK_ROLE_TABLE);
  // The marks scroll sideways under a result column that stays at their
  // right; the rows scroll together.
  tableScroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  // Only the marks scroll sideways. resultColumn_ sits beside marksScroll_ rather than inside it,
  // and both share the vertical tableScroll_.
  marksScroll_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
  marksScroll_.add(table_);
  tableBox_.pack_start(marksScroll_, true, true);
  tableBox_.pack_start(resultColumn_, false, false);
  // Rows keep their height; the table does not stretch to the region.
  tableBox_.set_valign(Gtk::ALIGN_START);
  tableScroll_.add(tableBox_);
  detail_.pack_start(back_, false, false);
  detail_.pack_start(header_, false, false);
  detail_.pack_start(changed_, false, false);
  detail_.pack_start(tableScroll_, true, true);
  addClass(dock_, css::DOCK);

  work_.pack_start(list_, false, false);
  work_.pack_start(rule_, false, false);
  auto* right = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  right->pack_start(detail_, true, true);
  right->pack_start(dock_, false, false);
  work_.pack_start(*right, true, true);

  // A change in any of the three media queries lays the screen out again through refresh.
  portrait_.signalChanged().connect([this](bool) { refresh(); });
  narrow_.signalChanged().connect([this](bool) { refresh(); });
  phone_.signalChanged().connect([this](bool) { refresh(); });
  stateSub_ = client_.subscribe([this](const live::ClientState& s) { onState(s); });
  readSub_ = read_->subscribe([this] { onRead(); });
  view_ = read_->view();
  // Records the refusal already present, so onState moves the pick only for refusals that arrive
  // later.
  if (state_.lastRefusal) refusalSeen_ = state_.lastRefusal->id;
  show_all_children();
  // The first view goes through afterRead, as onRead would do, before the first refresh.
  if (view_) pick_ = judge::afterRead(pick_, view_->categories);
  refresh();
}

// Cancels the tasks spawned on scope_ before the members they use are destroyed, then removes the
// screen-wide style provider.
ResultsScreen::~ResultsScreen() {
  scope_.cancel();
  Gtk::StyleContext::remove_provider_for_screen(Gdk::Screen::get_default(), style_);
}

std::vector<ResultsCategoryRow*> ResultsScreen::rows() {
  std::vector<ResultsCategoryRow*> out;
  for (auto& row : rows_) out.push_back(row.get());
  return out;
}

// Upright, only the wanted category opens, and only while the view still has it, so with nothing
// wanted only the list shows. In landscape the choice is left to pickCategory, given the wanted id
// and the categories.
std::optional<std::string> ResultsScreen::open() const {
  if (!view_) return std::nullopt;
  if (portrait_.matches()) {
    return findCategory(*view_, pick_.wanted) ? pick_.wanted : std::nullopt;
  }
  return judge::pickCategory(view_->categories, pick_.wanted);
}

// Keeps the latest client state, which approval uses for its outbox checks. Only a read owned here
// is moved to the new position. Each refusal acts on the pick once, keyed by its id.
void ResultsScreen::onState(const live::ClientState& state) {
  state_ = state;
  if (ownRead_) ownRead_->setPosition(state.position);
  if (state.lastRefusal && state.lastRefusal->id != refusalSeen_) {
    refusalSeen_ = state.lastRefusal->id;
    pick_ = judge::afterRefusal(pick_, state.lastRefusal->type);
  }
  refresh();
}

void ResultsScreen::onRead() {
  view_ = read_->view();
  if (view_) pick_ = judge::afterRead(pick_, view_->categories);
  refresh();
}

void ResultsScreen::tap(const std::optional<std::string>& category) {
  pick_ = judge::tapCategory(category);
  refresh();
}

// Approves the open category only when it is awaiting approval and no approval for it is already
// in the outbox, so repeated presses send one command. The hash sent is the one in the view the
// head judge is looking at.
void ResultsScreen::approveOpen() {
  if (!view_) return;
  const auto* category = findCategory(*view_, open());
  if (!category || category->status != "awaiting_approval") return;
  if (live::resultsApproving(state_.outbox, category->category)) return;
  pick_ = judge::approveCategory(category->category);
  scope_.spawn(submit(category->category, category->hash));
  refresh();
}

// Parameters are taken by value, so the coroutine frame owns its own copies while it is suspended.
// Cancellation is rethrown to scope_; any other failure is dropped.
platform::Task<void> ResultsScreen::submit(std::string category, std::string hash) {
  // A command the device failed to store was not taken: the frame says so.
  try {
    co_await client_.submit("category.results_approve",
                            {{"category", std::move(category)}, {"hash", std::move(hash)}});
  } catch (const platform::Cancelled&) {
    throw;
  } catch (...) {
  }
}

// With no view, shows the read's error or the loading page; with a view but no categories, the
// empty page; otherwise the work page. A read error while a view exists only sets stale_, so the
// old results stay on screen.
void ResultsScreen::refresh() {
  const bool portrait = portrait_.matches();
  const bool phone = phone_.matches();
  toggleClass(*this, css::PHONE, phone);
  stale_.set(view_ && read_->error() != nullptr);
  if (!view_) {
    context_.set(std::string("Výsledky"));
    if (read_->error()) {
      error_.setError(read_->error());
      pages_.set_visible_child(error_);
    } else {
      pages_.set_visible_child(loading_);
    }
    return;
  }
  if (view_->categories.empty()) {
    context_.set(std::string("Výsledky"));
    pages_.set_visible_child(empty_);
    return;
  }
  pages_.set_visible_child(work_);
  const std::optional<std::string> opened = open();
  const auto* category = findCategory(*view_, opened);
  context_.set(category && !category->name.empty() ? category->name : std::string("Výsledky"));

  // Upright, no row is marked open, because the list is then shown only when nothing is open.
  fillList(portrait ? std::nullopt : opened);
  // Landscape always shows the list. Upright it shows only while no category is open, with the
  // detail taking its place.
  const bool listShown = !portrait || !category;
  list_.set_visible(listShown);
  toggleClass(list_, css::LIST_NARROW, narrow_.matches());
  // Example: landscape asks 320 px, narrow landscape 280 px, upright no width at all.
  list_.set_size_request(portrait ? -1 : (narrow_.matches() ? LIST_NARROW_PX : LIST_PX), -1);
  // Upright the list alone fills the width. GTK lays the box out again at
  // every call, even with the packing it has: asked only when it changes.
  gboolean expand = FALSE;
  gboolean fill = FALSE;
  gtk_box_query_child_packing(work_.gobj(), GTK_WIDGET(list_.gobj()), &expand, &fill, nullptr,
                              nullptr);
  if ((expand != FALSE) != portrait || (fill != FALSE) != portrait) {
    gtk_box_set_child_packing(work_.gobj(), GTK_WIDGET(list_.gobj()), portrait, portrait, 0,
                              GTK_PACK_START);
  }
  // The rule between list and detail exists only side by side.
  rule_.set_visible(!portrait);
  // The detail's parent is the right-hand box that also holds the dock, so both hide when nothing
  // is open.
  detail_.get_parent()->set_visible(category != nullptr);
  if (category) fillDetail(*category);
}

// Trims rows from the end and adds rows for new categories, then refills every row by index, so
// row i always shows category i.
void ResultsScreen::fillList(const std::optional<std::string>& open) {
  heading_.setContent(judge::categoriesHeading(view_->categories));
  const auto& categories = view_->categories;
  while (rows_.size() > categories.size()) {
    listRows_.remove(*rows_.back());
    rows_.pop_back();
  }
  while (rows_.size() < categories.size()) {
    auto row = std::make_unique<ResultsCategoryRow>();
    ResultsCategoryRow* raw = row.get();
    row->signal_clicked().connect([this, raw] { tap(raw->category()); });
    listRows_.pack_start(*row, false, false);
    row->show();
    rows_.push_back(std::move(row));
  }
  for (std::size_t i = 0; i < categories.size(); ++i) {
    rows_[i]->fill(categories[i], open && *open == categories[i].category);
  }
}

// Fills the detail of the open category. state_.outbox decides whether the approve button shows
// its loading label.
void ResultsScreen::fillDetail(const shared::ResultsCategory& category) {
  const bool portrait = portrait_.matches();
  const std::string name = category.name.empty() ? "Kategorie" : category.name;
  ui::a11y::setName(detail_, name);
  // Back shows only upright, where the detail hides the list.
  back_.set_visible(portrait);
  name_.setContent(name);
  showChip(chip_, category.status);
  // A phone has no room for the chip beside a name that wraps.
  nameRow_.set_orientation(phone_.matches() ? Gtk::ORIENTATION_VERTICAL
                                            : Gtk::ORIENTATION_HORIZONTAL);
  chip_.set_halign(Gtk::ALIGN_START);
  const std::string line = judge::detailLine(category, *view_);
  line_.setContent(line);
  line_.set_visible(!line.empty());

  const bool awaiting = category.status == "awaiting_approval";
  approve_.set_visible(awaiting);
  approve_.setLoading(live::resultsApproving(state_.outbox, category.category));
  approve_.setBlock(portrait);
  const auto wait = judge::approvalWaitText(category);
  wait_.set_visible(wait.has_value());
  wait_.setContent(wait.value_or(""));
  // The action block shows when there is an approve button, a wait text, or both.
  action_.set_visible(awaiting || wait.has_value());
  // On the landscape the action stands at the right of the header; upright
  // the approval docks at the bottom.
  Gtk::Box& home = portrait && awaiting ? dock_ : header_;
  // Example: upright and awaiting, the action moves to the bottom dock; upright with only a wait
  // text, it stays in the header and the dock hides. It is reparented only when its home changes.
  if (action_.get_parent() != &home) {
    if (auto* parent = action_.get_parent()) parent->remove(action_);
    home.pack_start(action_, false, false);
  }
  dock_.set_visible(portrait && awaiting);
  // Upright the action fills its home's height; in landscape it centres against the header text.
  action_.set_valign(portrait ? Gtk::ALIGN_FILL : Gtk::ALIGN_CENTER);

  const auto banner = judge::changedBanner(category);
  changed_.set_visible(banner.has_value());
  changed_.setTitle(banner.value_or(""));
  fillTable(category);
}

namespace {

// The widths of the table's columns.
struct ColumnWidths {
  int place;
  int mark;
  int result;
};

// Pixel widths of the place, mark and result columns; the phone's are narrower.
ColumnWidths columnWidths(bool phone) {
  return phone ? ColumnWidths{44, 60, 72} : ColumnWidths{64, 76, 110};
}

// Adds a label, owned by the box, that fills the box. xalign 0 puts the text left, 0.5 centres it
// and 1 puts it right.
Gtk::Label& cellLabel(Gtk::Box& box, const std::string& text, float xalign) {
  auto* l = Gtk::make_managed<Gtk::Label>(text);
  l->set_xalign(xalign);
  l->set_valign(Gtk::ALIGN_CENTER);
  box.pack_start(*l, true, true);
  return *l;
}

// Whether a row drawn for `drawn` takes the words of `now` in place: the
// same cells, the same parts in them.
bool sameParts(const judge::ResultCells& drawn, const judge::ResultCells& now) {
  // tableLine builds different widgets for a DNF row (one spanning cell) and for a row without a
  // bib (no Bib widget). Only rows that agree on both can be rewritten label by label.
  return drawn.dnf == now.dnf && drawn.bib.empty() == now.bib.empty();
}

// Accepts a null label and leaves text that is already right untouched.
void writeLabel(Gtk::Label* label, const std::string& text) {
  if (label && label->get_text() != text) label->set_text(text);
}

}  // namespace

// Creates one cell box, owned by the line, and attaches it to the proper grid: the last column to
// resultColumn_ at column 0, every other column to table_ with its span. Both grids use the same
// row numbers.
Gtk::Box& ResultsScreen::tableCell(TableLine& line, int column, int row, int span,
                                   const char* kind) {
  auto box = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  box->set_valign(Gtk::ALIGN_FILL);
  addClass(*box, kind);
  Gtk::Box& out = *box;
  // A row's result sits in the other grid: one height keeps them level.
  if (!line.height) line.height = Gtk::SizeGroup::create(Gtk::SIZE_GROUP_VERTICAL);
  line.height->add_widget(out);
  if (column == tableColumns_ - 1) {
    addClass(out, css::RESULT);
    resultColumn_.attach(out, 0, row, 1, 1);
  } else {
    table_.attach(out, column, row, span, 1);
  }
  line.cells.push_back(std::move(box));
  return out;
}

// Takes each cell out of the size group and its grid before clearing the vector destroys the
// boxes, so the line can then be rebuilt or dropped.
void ResultsScreen::dropLine(TableLine& line) {
  for (auto& cell : line.cells) {
    if (line.height) line.height->remove_widget(*cell);
    if (auto* parent = cell->get_parent()) parent->remove(*cell);
  }
  line.cells.clear();
}

// Builds grid row 0. Example with 3 plus judges and a technical judge: tableColumns_ is 7, with
// column 0 Pořadí, 1 Start, 2 to 4 PP1 to PP3, 5 Srážky, and 6 Výsledek in resultColumn_.
ResultsScreen::TableLine ResultsScreen::tableHeader() {
  const TableShape& shape = *tableShape_;
  const ColumnWidths widths = columnWidths(shape.phone);
  TableLine line;
  Gtk::Box& place = tableCell(line, 0, 0, 1, css::HEAD);
  place.set_size_request(widths.place, 46);
  cellLabel(place, "Pořadí", 0);
  Gtk::Box& start = tableCell(line, 1, 0, 1, css::HEAD);
  // Start is the only column that expands. On a phone its width is 9.5 root units, cut to whole
  // pixels.
  start.set_size_request(shape.phone ? 9.5 * ui::ROOT_UNIT : 220, 46);
  start.set_hexpand(true);
  cellLabel(start, "Start", 0);
  for (int n = 1; n <= shape.plus; ++n) {
    Gtk::Box& head = tableCell(line, 1 + n, 0, 1, css::HEAD);
    head.set_size_request(widths.mark, 46);
    // Headings are short codes; the tooltip and accessible name give the full title.
    Gtk::Label& l = cellLabel(head, "PP" + std::to_string(n), 1);
    head.set_tooltip_text("Plusový porotce " + std::to_string(n));
    ui::a11y::setName(l, "Plusový porotce " + std::to_string(n));
  }
  if (shape.tech) {
    Gtk::Box& head = tableCell(line, 2 + shape.plus, 0, 1, css::HEAD);
    head.set_size_request(widths.mark, 46);
    cellLabel(head, "Srážky", 1);
  }
  Gtk::Box& result = tableCell(line, tableColumns_ - 1, 0, 1, css::HEAD);
  result.set_size_request(widths.result, 46);
  cellLabel(result, "Výsledek", 1);
  // Each new cell is shown with its contents, since the grids were shown before it existed.
  for (auto& box : line.cells) box->show_all();
  return line;
}

// Builds one result row at grid row `row` and records its widgets in the line, so fillTable can
// rewrite them later without rebuilding. Expects r.plus to hold at least shape.plus entries.
ResultsScreen::TableLine ResultsScreen::tableLine(int row, const judge::ResultCells& r) {
  const TableShape& shape = *tableShape_;
  TableLine line;
  line.shows = r;
  const auto cell = [&](int column, int span) -> Gtk::Box& {
    Gtk::Box& box = tableCell(line, column, row, span, css::CELL);
    if (r.dnf) addClass(box, css::DNF);
    box.set_size_request(-1, 54);
    return box;
  };
  line.place = &cellLabel(cell(0, 1), r.place, 0);
  addClass(*line.place, css::FIGURE);
  // A place tied with the row above is drawn quiet.
  toggleClass(*line.place, css::QUIET, r.tiedWithAbove);

  Gtk::Box& start = cell(1, 1);
  auto* words = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_2);
  words->set_valign(Gtk::ALIGN_CENTER);
  // The Bib exists only for a start with a number, which sameParts checks before a rewrite.
  if (!r.bib.empty()) {
    line.bib = Gtk::make_managed<ui::Bib>(r.bib, ui::BibSize::Sm);
    line.bib->setMuted(r.dnf);
    line.bib->set_valign(Gtk::ALIGN_CENTER);
    words->pack_start(*line.bib, false, false);
  }
  auto* text = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  text->set_valign(Gtk::ALIGN_CENTER);
  line.title = Gtk::make_managed<Gtk::Label>(r.title);
  line.title->set_xalign(0);
  line.title->set_ellipsize(Pango::ELLIPSIZE_END);
  line.title->set_max_width_chars(shape.phone ? 12 : 40);
  text->pack_start(*line.title, false, false);
  // Shown under the title whenever the team differs from it.
  line.team = Gtk::make_managed<Gtk::Label>(r.team);
  line.team->set_xalign(0);
  line.team->set_ellipsize(Pango::ELLIPSIZE_END);
  line.team->set_max_width_chars(shape.phone ? 12 : 40);
  line.team->set_no_show_all(true);
  line.team->set_visible(!r.team.empty());
  addClass(*line.team, css::TEAM);
  text->pack_start(*line.team, false, false);
  words->pack_start(*text, true, true);
  start.pack_start(*words, true, true);

  if (r.dnf) {
    // A DNF row has one cell starting at column 2 and spanning every mark column; e.g. 3 plus
    // judges and a technical judge give a span of 4. Its marks list stays empty.
    cellLabel(cell(2, shape.plus + (shape.tech ? 1 : 0)), "Nedokončeno (DNF)", 0.5);
  } else {
    for (int n = 0; n < shape.plus; ++n) {
      Gtk::Label& mark = cellLabel(cell(2 + n, 1), r.plus[static_cast<std::size_t>(n)], 1);
      addClass(mark, css::MARK);
      // marks holds the plus judges first, then the deductions; fillTable relies on that order.
      line.marks.push_back(&mark);
    }
    if (shape.tech) {
      Gtk::Label& mark = cellLabel(cell(2 + shape.plus, 1), r.deductions.value_or(""), 1);
      addClass(mark, css::MARK);
      line.marks.push_back(&mark);
    }
  }
  // A DNF row shows no result. A judged result uses the figure style, any other the quiet style.
  line.result = &cellLabel(cell(tableColumns_ - 1, 1), r.dnf ? "" : r.result, 1);
  addClass(*line.result, r.judged ? css::FIGURE : css::QUIET);
  for (auto& box : line.cells) box->show_all();
  return line;
}

void ResultsScreen::fillTable(const shared::ResultsCategory& category) {
  ui::a11y::setName(tableBox_,
                    "Výsledky: " + (category.name.empty() ? "kategorie" : category.name));
  // Negative plus counts count as 0. The phone flag is part of the shape because column widths
  // depend on it, so switching layouts rebuilds the table.
  const TableShape shape{static_cast<int>(std::max<std::int64_t>(category.plus_judges, 0)),
                         category.tech_judges > 0, phone_.matches()};
  // A new shape, including the first fill, drops every line and builds the header again. Example:
  // 3 plus judges with a technical judge give 3 + 1 + 3 = 7 columns (place, start and result being
  // the 3).
  if (shape != tableShape_) {
    for (auto& line : lines_) dropLine(line);
    lines_.clear();
    tableShape_ = shape;
    tableColumns_ = 2 + shape.plus + (shape.tech ? 1 : 0) + 1;
    lines_.push_back(tableHeader());
  }
  // A new reading writes its words into the rows already drawn: a mark that
  // arrives or a rank that moves leaves the other rows, and whatever the
  // head judge scrolled to, where they were.
  const std::vector<judge::ResultCells> rows = judge::resultCells(category, *view_);
  // lines_[0] is the header and data row i is lines_[i + 1]. Example: 5 lines against 2 rows drops
  // the last two.
  while (lines_.size() > rows.size() + 1) {
    dropLine(lines_.back());
    lines_.pop_back();
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const judge::ResultCells& r = rows[i];
    const int row = static_cast<int>(i) + 1;
    if (static_cast<std::size_t>(row) >= lines_.size()) {
      lines_.push_back(tableLine(row, r));
      continue;
    }
    TableLine& line = lines_[static_cast<std::size_t>(row)];
    // A row whose cells are unchanged is not touched at all.
    if (line.shows == r) continue;
    // Different parts need other widgets, so the line is rebuilt at the same grid row.
    if (!sameParts(*line.shows, r)) {
      dropLine(line);
      line = tableLine(row, r);
      continue;
    }
    line.shows = r;
    writeLabel(line.place, r.place);
    toggleClass(*line.place, css::QUIET, r.tiedWithAbove);
    // sameParts guarantees that the bib widget exists exactly when r.bib is non-empty.
    if (line.bib && line.bib->number() != r.bib) line.bib->setNumber(r.bib);
    writeLabel(line.title, r.title);
    writeLabel(line.team, r.team);
    line.team->set_visible(!r.team.empty());
    for (std::size_t n = 0; n < line.marks.size(); ++n) {
      const bool plus = n < static_cast<std::size_t>(shape.plus);
      // Any mark index at or past shape.plus is the deductions column.
      writeLabel(line.marks[n], plus ? r.plus[n] : r.deductions.value_or(""));
    }
    writeLabel(line.result, r.dnf ? "" : r.result);
    toggleClass(*line.result, css::FIGURE, r.judged);
    toggleClass(*line.result, css::QUIET, !r.judged);
  }
  // Includes the header row.
  tableRows_ = static_cast<int>(rows.size()) + 1;
}

// Finds the widget at a grid position, looking in resultColumn_ for the last column; null when
// there is none.
Gtk::Widget* ResultsScreen::cell(int row, int column) {
  if (column == tableColumns_ - 1) return resultColumn_.get_child_at(0, row);
  return table_.get_child_at(column, row);
}

// Reads a cell depth first, joining non-empty label texts and bib numbers with single spaces; e.g.
// a start cell gives its bib, title and team. Returns an empty string when no cell is there.
std::string ResultsScreen::cellText(int row, int column) {
  Gtk::Widget* cell = this->cell(row, column);
  if (!cell) return "";
  std::string text;
  std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& w) {
    if (auto* l = dynamic_cast<Gtk::Label*>(&w)) {
      if (!l->get_text().empty()) {
        if (!text.empty()) text += " ";
        text += l->get_text();
      }
    } else if (auto* b = dynamic_cast<ui::Bib*>(&w)) {
      if (!text.empty()) text += " ";
      text += b->number();
    } else if (auto* c = dynamic_cast<Gtk::Container*>(&w)) {
      for (Gtk::Widget* child : c->get_children()) walk(*child);
    }
  };
  walk(*cell);
  return text;
}

// Focus moves only among rows that are sensitive and visible. Up and Down are swallowed at the
// ends so focus stays in the list; with no row in focus the key passes on.
bool ResultsScreen::onListKey(GdkEventKey* event) {
  if (event->keyval != GDK_KEY_Up && event->keyval != GDK_KEY_Down) return false;
  std::vector<ResultsCategoryRow*> enabled;
  for (auto& row : rows_) {
    if (row->is_sensitive() && row->get_visible()) enabled.push_back(row.get());
  }
  const auto at = std::find_if(enabled.begin(), enabled.end(),
                               [](ResultsCategoryRow* row) { return row->has_focus(); });
  if (at == enabled.end()) return false;
  if (event->keyval == GDK_KEY_Up && at != enabled.begin()) {
    (*(at - 1))->grab_focus();
  } else if (event->keyval == GDK_KEY_Down && at + 1 != enabled.end()) {
    (*(at + 1))->grab_focus();
  }
  return true;
}

// In landscape the minimum width is capped at LANDSCAPE_HOLD_PX; upright it is the box's own.
void ResultsScreen::get_preferred_width_vfunc(int& minimum, int& natural) const {
  Gtk::Box::get_preferred_width_vfunc(minimum, natural);
  if (!portrait_.matches()) minimum = std::min(minimum, LANDSCAPE_HOLD_PX);
}

// When the screen moves to another window, the media connection is remade for that window and the
// style is reloaded for its root unit. Without window media the default unit is used.
void ResultsScreen::on_hierarchy_changed(Gtk::Widget* previous) {
  Gtk::Box::on_hierarchy_changed(previous);
  media_.disconnect();
  if (ui::WindowMedia* media = ui::WindowMedia::of(*this)) {
    media_ = media->signalChanged().connect(sigc::mem_fun(*this, &ResultsScreen::loadStyle));
  }
  loadStyle();
}

// Reloads only when the root unit differs from the one last loaded, since each load replaces the
// whole sheet.
void ResultsScreen::loadStyle() {
  const ui::WindowMedia* media = ui::WindowMedia::of(*this);
  const int rootUnit = media ? media->rootUnit() : ui::ROOT_UNIT;
  if (rootUnit == styleRootUnit_) return;
  styleRootUnit_ = rootUnit;
  style_->load_from_data(resultsCss(rootUnit));
}

}  // namespace velto::screens
