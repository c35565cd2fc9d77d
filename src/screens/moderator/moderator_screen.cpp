/*
 * Drives a moderator's live start-flow screen: the constructor builds every widget once, then the
 * client's state subscription and the read model's view subscription both funnel into refresh().
 * refresh() turns the latest view into a ModeratorActions and a ModeratorLayout. It redraws the
 * zones' content only when the layout or the view changed, and calls arrange(), which re-parents
 * the shared widgets into that layout only when its placement key changes. applyActions() then
 * pushes the button looks every time. Presses go through send(), which records what was pressed
 * and when, then spawns submit() on scope_. SplitRow is a horizontal box that places exactly three
 * visible children as a left column of computed width, a one-pixel rule, and the rest.
 */
#include "screens/moderator/moderator_screen.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/viewport.h>
#include <gtkmm/window.h>

#include <algorithm>

#include "screens/moderator/moderator_style.hpp"
#include "ui/a11y.hpp"
#include "ui/tokens.hpp"

namespace velto::screens {

namespace css = moderator::css;
using moderator::detach;
using moderator::glyphOf;

namespace {

// Bounds for the list column in the landscape-list layout, which takes 30% of the row and clamps
// it here: a 1200 px row gives 360, while an 800 px row gives 240, raised to 300.
constexpr int LIST_MIN_PX = 300;
constexpr int LIST_MAX_PX = 430;
// Share of the landscape split given to the floor: 1.15 of 2.15 parts, about 0.535. A 1000 px row
// of columns gives static_cast<int>(534.88) = 534 px on the left.
constexpr double FLOOR_SHARE = 1.15 / 2.15;
// Upper bound on the other-start sheet's body width in refreshOther().
constexpr int OTHER_MAX_PX = 420;

// Copies a ButtonLook onto a button. A hidden button also gets no_show_all, so later show_all()
// calls (arrange, fillMore, the constructor) leave it hidden. An empty icon or working label keeps
// whatever the button had before.
void look(ui::Button& button, const ButtonLook& b) {
  button.set_visible(b.shown);
  button.set_no_show_all(!b.shown);
  button.setLabel(b.label);
  if (!b.icon.empty()) button.setIcon(glyphOf(b.icon));
  if (!b.workingLabel.empty()) button.setLoadingLabel(b.workingLabel);
  button.setLoading(b.working);
  button.setDisabled(b.disabled);
  button.setReason(b.reason);
}

// Toggles the warn-icon CSS class; adding an already present class or removing an absent one
// changes nothing.
void markWarn(ui::Button& button, bool warn) {
  if (warn) {
    button.get_style_context()->add_class(css::WARN_ICON);
  } else {
    button.get_style_context()->remove_class(css::WARN_ICON);
  }
}

// True when at least one widget is visible; an empty list gives false.
bool anyShown(const std::vector<Gtk::Widget*>& widgets) {
  return std::any_of(widgets.begin(), widgets.end(),
                     [](Gtk::Widget* w) { return w->get_visible(); });
}

}  // namespace

// ------------------------------------------------------------ SplitRow ---

SplitRow::SplitRow(std::function<int(int)> leftFor)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL), leftFor_(std::move(leftFor)) {}

// Custom placement runs only when exactly three children are visible and at least two pixels
// remain after the one-pixel rule; otherwise the ordinary Box layout applies. placed_ records the
// choice for on_draw.
void SplitRow::on_size_allocate(Gtk::Allocation& allocation) {
  std::vector<Gtk::Widget*> children;
  for (Gtk::Widget* child : get_children()) {
    if (child->get_visible()) children.push_back(child);
  }
  const int total = allocation.get_width() - 1;
  placed_ = children.size() == 3 && total >= 2;
  if (!placed_) {
    Gtk::Box::on_size_allocate(allocation);
    return;
  }
  // The columns are laid out once, at the widths of the rule, not first by
  // the box and then again: a column's layout is most of a frame's work.
  // The row draws no frame of its own; its clip holds its columns' clips.
  set_allocation(allocation);
  // The left width starts from leftFor_(total) but never below the left column's minimum. It is
  // then capped so the right column's minimum still fits, unless the left minimum alone is larger.
  // Example: total 1000, rule gives 534, minLeft 200, minRight 300: left = min(534, max(200, 700))
  // = 534, right = 466. With minRight 600: left = min(534, 400) = 400, right = 600.
  int minLeft = 0, natLeft = 0, minRight = 0, natRight = 0, minRule = 0, natRule = 0;
  children[0]->get_preferred_width(minLeft, natLeft);
  children[2]->get_preferred_width(minRight, natRight);
  children[1]->get_preferred_width(minRule, natRule);
  int left = std::max(minLeft, leftFor_(total));
  left = std::min(left, std::max(minLeft, total - minRight));
  // right takes what is left but never less than its minimum, so when both minimums exceed total
  // the columns run past the row's width.
  const int right = std::max(minRight, total - left);
  // Every column keeps the row's y and height; only x and width change, so the rule sits in the
  // single pixel between the two columns.
  Gtk::Allocation a = allocation;
  a.set_width(left);
  children[0]->size_allocate(a);
  a.set_x(allocation.get_x() + left);
  a.set_width(1);
  children[1]->size_allocate(a);
  a.set_x(allocation.get_x() + left + 1);
  a.set_width(right);
  children[2]->size_allocate(a);
  // The row's clip is its allocation joined with each child's clip, so anything a column draws
  // outside its own box is not cut off by the row.
  GdkRectangle clip = *allocation.gobj();
  for (Gtk::Widget* child : children) {
    GdkRectangle childClip;
    gtk_widget_get_clip(child->gobj(), &childClip);
    gdk_rectangle_union(&clip, &childClip, &clip);
  }
  gtk_widget_set_clip(GTK_WIDGET(gobj()), &clip);
}

// With custom placement, each child is drawn straight onto the row's context; returning false lets
// the draw signal go on.
bool SplitRow::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (!placed_) return Gtk::Box::on_draw(cr);
  // The box's own frame was never given the row's size: drawn, GTK warned of
  // a negative size on stderr twice a frame. The row has no face; its
  // columns are all it shows.
  for (Gtk::Widget* child : get_children()) propagate_draw(*child, cr);
  return false;
}

// ----------------------------------------------------- ModeratorScreen ---

ModeratorScreen::ModeratorScreen(platform::Executor& executor, live::LiveClient& client,
                                 std::string function, platform::Preferences& preferences)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      executor_(executor),
      client_(client),
      function_(std::move(function)),
      mode_(preferences),
      state_(client.state()),
      read_(executor, client, state_.position),
      error_(std::string_view{}),
      noPanel_("Žádná porota nemá co hodnotit", "Bloky startovní listiny zatím nemají porotu.",
               ui::Glyph::CircleOff),
      work_(Gtk::ORIENTATION_VERTICAL),
      stripBar_(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_4),
      position_("", ui::TextVariant::Eyebrow),
      toggle_("Zobrazení",
              {{"floor", "Plocha", ui::Glyph::Columns2},
               {"category", "Celá kategorie", ui::Glyph::List}},
              "floor"),
      floor_(executor),
      dock_(Gtk::ORIENTATION_VERTICAL, ui::space::S_2),
      callBox_(Gtk::ORIENTATION_VERTICAL),
      call_("", ui::ButtonVariant::Primary, ui::ButtonSize::Hero),
      sentence_("", ui::TextVariant::Body),
      again_("", ui::ButtonVariant::Secondary),
      aside_("", ui::ButtonVariant::Secondary),
      other_("", ui::ButtonVariant::Secondary),
      asideList_("", ui::ButtonVariant::Secondary),
      panels_("", ui::ButtonVariant::Secondary, ui::ButtonSize::Sm),
      more_("", ui::ButtonVariant::Secondary),
      switchNow_("Přejít do kategorie", ui::ButtonVariant::Inverse, ui::ButtonSize::Hero),
      zoneSwitch_("Zobrazit",
                  {{"floor", "Na ploše", std::nullopt}, {"next", "Na řadě", std::nullopt}},
                  "floor"),
      againBody_(Gtk::ORIENTATION_VERTICAL),
      againDialog_([this] { againDialog_.close(); }),
      asideBody_(Gtk::ORIENTATION_VERTICAL, ui::space::S_4),
      asideText_(
          "Na řadě bude další start. Odložený start zavoláte ze seznamu Odložené. Dokud "
          "nebude na ploše, jeho kategorie nepůjde potvrdit."),
      reason_("Důvod (nepovinný)"),
      asideDialog_([this] { asideDialog_.close(); }),
      otherBody_(Gtk::ORIENTATION_VERTICAL, ui::space::S_4),
      number_("Startovní číslo"),
      keypad_(executor, ui::KeypadLayout::Dock, ui::KeypadAction::Next),
      otherCall_("Zavolat", ui::ButtonVariant::Primary, ui::ButtonSize::Lg),
      otherSheet_(executor, [this] { closeSheets(); }),
      chooserBody_(Gtk::ORIENTATION_VERTICAL, ui::space::S_2),
      chooser_(executor, [this] { openChooser(Chooser::Closed); }),
      asideSheetBody_(Gtk::ORIENTATION_VERTICAL, ui::space::S_3),
      asideSheet_(executor, [this] { closeSheets(); }),
      panelsSheet_(executor, [this] { closeSheets(); }),
      moreBody_(Gtk::ORIENTATION_VERTICAL),
      moreGroup_(Gtk::ORIENTATION_VERTICAL, ui::space::S_2),
      moreSheet_(
          executor, [this] { closeSheets(); }, ui::SheetSide::Bottom),
      callGlow_(call_, ui::AttentionKind::Ok, ui::AttentionShape::Glow, executor),
      asideGlow_(asideList_, ui::AttentionKind::Warn, ui::AttentionShape::Glow, executor),
      phone_(*this, ui::PHONE_QUERY),
      portrait_(*this, ui::PORTRAIT_QUERY),
      stale_(*this),
      context_(*this),
      style_(Gtk::CssProvider::create()) {
  // The provider is installed for the whole screen, one step above application priority, so these
  // rules win over application-level CSS; the destructor removes it.
  Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), style_,
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  // At this point the widget has no window yet, so loadStyle() uses ui::ROOT_UNIT unless
  // WindowMedia::of finds media; on_hierarchy_changed() loads again once the screen is placed.
  loadStyle();
  get_style_context()->add_class(css::SCREEN);
  set_vexpand(true);
  // Task errors are dropped here; submit() already swallows every failure except cancellation.
  scope_.onError([](std::exception_ptr) {});

  // The pages.
  pages_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
  // The three state pages are added ahead of fit_; refresh() chooses which page of the stack is
  // visible.
  for (Gtk::Widget* state : std::initializer_list<Gtk::Widget*>{&loading_, &error_, &noPanel_}) {
    state->get_style_context()->add_class(css::STATE_PAD);
    pages_.add(*state);
  }
  // While the window turns, it may for a moment be narrower than the layout
  // being left can be: the work is cut there rather than holding the window
  // wide, so the layout of the new size can follow at once.
  fit_.set_policy(Gtk::POLICY_EXTERNAL, Gtk::POLICY_NEVER);
  fit_.set_shadow_type(Gtk::SHADOW_NONE);
  // With the horizontal policy external, no scrollbar appears but the child may be cut.
  // Propagating the natural width still asks the window for the work's natural width.
  fit_.set_propagate_natural_width(true);
  fit_.add(work_);
  // GTK wraps a non-scrollable child in a viewport; that viewport's shadow is cleared too.
  if (auto* viewport = dynamic_cast<Gtk::Viewport*>(fit_.get_child())) {
    viewport->set_shadow_type(Gtk::SHADOW_NONE);
  }
  pages_.add(fit_);
  pack_start(pages_, true, true);

  // The strip bar.
  stripBar_.get_style_context()->add_class(css::STRIP_BAR);
  position_.setTone(ui::TextTone::Ink2);
  position_.set_valign(Gtk::ALIGN_CENTER);
  // The toggle starts from the stored preference. A change writes it back through mode_ and
  // refreshes, which may pick a different layout in moderatorLayout().
  toggle_.setValue(mode_.mode() == ModeratorViewMode::Category ? "category" : "floor");
  toggle_.set_valign(Gtk::ALIGN_CENTER);
  toggle_.signalChanged().connect([this](const std::string& value) {
    mode_.set(value == "category" ? ModeratorViewMode::Category : ModeratorViewMode::Floor);
    refresh();
  });

  // The buttons.
  dock_.get_style_context()->add_class(css::DOCK);
  callBox_.get_style_context()->add_class(css::CALL_BOX);
  call_.setBlock(true);
  callBox_.pack_start(call_, false, false);
  sentence_.setTone(ui::TextTone::Ink2);
  sentence_.set_xalign(0);
  sentence_.set_line_wrap(true);
  sentence_.get_style_context()->add_class(css::CALL_SENTENCE);
  callBox_.pack_start(sentence_, false, false);
  for (ui::Button* b : {&again_, &aside_, &other_, &asideList_, &switchNow_}) b->setBlock(true);
  more_.setIcon(ui::Glyph::List);
  more_.setAccessibleLabel("Další akce");
  panels_.setIcon(ui::Glyph::Users);

  // When the flow holds a switch step, the call button does not send. It sets the preview entry so
  // refresh() shows the preview zone with switchNow_. Focus moves there only in a posted task,
  // because switchNow_ is mapped only after the refresh lays it out. Otherwise the ready steps are
  // called, and with none ready nothing is sent.
  call_.signalPress().connect([this] {
    if (!view_) return;
    if (const shared::FlowStep* sw = switchStep(*view_)) {
      preview_Entry_ = sw->entry;
      closeSheets();
      refresh();
      later([this] {
        if (switchNow_.get_mapped()) switchNow_.control().grab_focus();
      });
      return;
    }
    const auto ready = readySteps(*view_);
    if (!ready.empty()) send(std::string(KEY_CALL), callCommand(ready));
  });
  // An entry already fixed by the actions opens the confirm dialog at once; an empty entry lets
  // the moderator pick from the view's last steps in the chooser.
  again_.signalPress().connect([this] {
    if (!actions_.again.entry.empty()) {
      openAgain(actions_.again.entry);
    } else {
      openChooser(Chooser::Again);
    }
  });
  // Same rule as calling again, but the chooser lists the view's next steps.
  aside_.signalPress().connect([this] {
    if (!actions_.aside.entry.empty()) {
      openAside(actions_.aside.entry);
    } else {
      openChooser(Chooser::Aside);
    }
  });
  // While previewing, this button acts as "back": it drops the preview entry instead of opening
  // the sheet.
  other_.signalPress().connect([this] {
    if (actions_.otherIsBack) {
      preview_Entry_.reset();
      refresh();
      return;
    }
    closeSheets();
    openSheet("other");
  });
  asideList_.signalPress().connect([this] { openSheet("aside"); });
  panels_.signalPress().connect([this] { openSheet("panels"); });
  more_.signalPress().connect([this] { openSheet("more"); });
  switchNow_.signalPress().connect([this] {
    if (!view_) return;
    if (const shared::FlowStep* sw = switchStep(*view_)) {
      send(std::string(KEY_SWITCH), switchCommand(sw->panel));
    }
  });
  // A lane's own switch button sends the switch for that lane's panel, keyed per panel so only
  // that button shows as working.
  next_.setOnLaneSwitch([this](const std::string& panel) {
    closeSheets();
    send(laneSwitchKey(panel), switchCommand(panel));
  });
  zoneSwitch_.setBlock(true);
  // Only the phone layout shows this switch. Clearing placement_ makes arrange() rebuild even if
  // the new key would match the old one.
  zoneSwitch_.signalChanged().connect([this](const std::string& value) {
    zone_ = value;
    placement_.clear();
    arrange();
  });

  // Calling again.
  againDialog_.setLabels("Zavolat znovu", "Zrušit");
  // The entry is copied before the dialog closes and is sent only if one was set; an unset entry
  // closes the dialog without sending.
  againDialog_.setOnConfirm([this] {
    const auto entry = againEntry_;
    againDialog_.close();
    if (entry) send(againKey(*entry), callAgainCommand(*entry));
  });

  // Setting aside.
  asideText_.set_line_wrap(true);
  asideText_.set_xalign(0);
  asideBody_.pack_start(asideText_, false, false);
  asideBody_.pack_start(reason_, false, false);
  // The entry's own limit stops typing past REASON_MAX characters; cutReason() below trims
  // whatever else it rejects.
  reason_.entry().set_max_length(static_cast<int>(REASON_MAX));
  reason_.entry().property_input_hints() = Gtk::INPUT_HINT_NO_SPELLCHECK;
  // When cutReason() alters the text, set_text() fires this handler again with the trimmed text.
  // That second pass sets the hint, so the return avoids a hint for text that is being replaced.
  reason_.entry().signal_changed().connect([this] {
    const std::string typed = reason_.entry().get_text();
    const std::string cut = cutReason(typed);
    if (cut != typed) {
      reason_.entry().set_text(cut);
      return;
    }
    reason_.setHint(reasonHint(cut));
  });
  asideDialog_.setContent(asideBody_);
  asideDialog_.setLabels("Odložit", "Zrušit");
  // The typed reason is read before close(), then sent together with the entry.
  asideDialog_.setOnConfirm([this] {
    const auto entry = asideEntry_;
    const std::string reason = reason_.entry().get_text();
    asideDialog_.close();
    if (entry) send(asideKey(*entry), setAsideCommand(*entry, reason));
  });
  asideDialog_.layer().setPrimary(&reason_.entry());

  // Calling another start.
  otherSheet_.setTitle("Zavolat jiný start");
  number_.setMono(true);
  number_.setValueSize(ui::TextSize::Xl);
  number_.entry().property_input_hints() = Gtk::INPUT_HINT_NO_SPELLCHECK;
  // Same re-entry pattern as the reason: "12a" is replaced by "12", and the second pass stores
  // typed_ = "12" and refreshes the sheet.
  number_.entry().signal_changed().connect([this] {
    const std::string typed = number_.entry().get_text();
    const std::string digits = keepDigits(typed);
    if (digits != typed) {
      number_.entry().set_text(digits);
      return;
    }
    typed_ = digits;
    refreshOther();
  });
  // Connected before the entry's default handler. Modifier combinations pass through untouched,
  // and Enter moves focus to the call button instead of calling. Digits and Backspace only flash
  // the matching keypad key and return false, so the entry still edits its text and signal_changed
  // updates typed_.
  number_.entry().signal_key_press_event().connect(
      [this](GdkEventKey* event) {
        if (event->state & (GDK_MOD1_MASK | GDK_CONTROL_MASK | GDK_META_MASK)) return false;
        if (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter) {
          otherCall_.control().grab_focus();
          return true;
        }
        const guint32 ch = gdk_keyval_to_unicode(event->keyval);
        if (ch >= '0' && ch <= '9') keypad_.flash(std::string(1, static_cast<char>(ch)));
        if (event->keyval == GDK_KEY_BackSpace) keypad_.flash("backspace");
        return false;
      },
      false);
  keypad_.setComma(false);
  keypad_.setCaption("Píšete: startovní číslo");
  // The on-screen keypad edits typed_ directly. Backspace drops the last digit (nothing on empty),
  // a comma is ignored, and any other key is appended and filtered: typed_ "12" plus "3" gives
  // "123". typeNumber() then mirrors it into the entry.
  keypad_.setOnKey([this](const std::string& key) {
    if (key == "backspace") {
      if (!typed_.empty()) typeNumber(typed_.substr(0, typed_.size() - 1));
    } else if (key != ",") {
      typeNumber(keepDigits(typed_ + key));
    }
  });
  keypad_.setOnAction([this] { otherCall_.control().grab_focus(); });
  otherCall_.setBlock(true);
  otherCall_.setIcon(ui::Glyph::SkipForward);
  // The typed number is looked up again against the current view, so a view that changed since
  // typing is still checked. A disabled result or no entry does nothing. The entry is copied
  // before closeSheets(), which clears typed_.
  otherCall_.signalPress().connect([this] {
    if (!view_) return;
    const CallOther found = callOther(*view_, typed_);
    if (found.disabled || !found.entry) return;
    const std::string entry = *found.entry;
    closeSheets();
    send(std::string(KEY_OTHER), callOutOfTurnCommand(entry));
  });
  otherBody_.set_halign(Gtk::ALIGN_CENTER);
  otherBody_.pack_start(number_, false, false);
  otherBody_.pack_start(keypad_, false, false);
  otherBody_.pack_start(otherCall_, false, false);
  otherSheet_.setContent(otherBody_);
  otherSheet_.layer().setPrimary(&number_.entry());

  // The chooser, the set-aside sheet, the panels, the more sheet.
  chooser_.setContent(chooserBody_);
  ui::a11y::setRole(chooserBody_, ATK_ROLE_PANEL);
  ui::a11y::setName(chooserBody_, "Starty v drahách");
  asideSheet_.setContent(asideSheetBody_);
  panelsSheet_.setTitle("Poroty");
  panelsSheet_.setContent(panelsList_);
  moreSheet_.setTitle("Další akce");
  ui::a11y::setRole(moreGroup_, ATK_ROLE_PANEL);
  ui::a11y::setName(moreGroup_, "Další akce");
  moreBody_.pack_start(moreGroup_, false, false);
  moreSheet_.setContent(moreBody_);

  // Following the window and the client.
  phone_.signalChanged().connect([this](bool) { refresh(); });
  portrait_.signalChanged().connect([this](bool) { refresh(); });
  // Client state and read-model views both end in refresh(); a new view replaces view_ only
  // through this read_ subscription.
  stateSub_ = client_.subscribe([this](const live::ClientState& s) { onState(s); });
  readSub_ = read_.subscribe([this] {
    view_ = read_.view();
    refresh();
  });
  // Children marked no_show_all by look() stay hidden through show_all_children(); the first
  // refresh() then picks the page.
  show_all_children();
  refresh();
}

// Pending submit tasks are cancelled before any member goes. Then every widget the screen owns is
// taken out of whatever parent arrange() or the zones gave it, and the screen-wide CSS provider is
// removed.
ModeratorScreen::~ModeratorScreen() {
  scope_.cancel();
  // The zones hold buttons this screen owns, which go before the zones do.
  floor_.release();
  next_.release();
  preview_.release();
  for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{
           &callBox_, &again_, &aside_, &other_, &asideList_, &panels_, &more_, &zoneSwitch_,
           &switchNow_, &stripBar_, &floor_, &next_, &preview_, &list_, &dock_}) {
    detach(*w);
  }
  Gtk::StyleContext::remove_provider_for_screen(Gdk::Screen::get_default(), style_);
}

// Runs fn later on the executor through lifetime_, after the current handler has returned.
void ModeratorScreen::later(std::function<void()> fn) {
  lifetime_.post(executor_, std::move(fn));
}

// The new position goes to read_, which may later publish a new view through readSub_. Refreshing
// now matters because busy_ depends on the outbox and the last refusal held in state_.
void ModeratorScreen::onState(const live::ClientState& state) {
  state_ = state;
  read_.setPosition(state.position);
  refresh();
}

// Once a view exists, a failed read keeps showing that view, marked stale, rather than the error
// page. Without a view, the error page or the loading page is shown and nothing else is touched.
void ModeratorScreen::refresh() {
  stale_.set(view_ && read_.error() != nullptr);
  if (!view_) {
    if (read_.error()) {
      error_.setError(read_.error());
      pages_.set_visible_child(error_);
    } else {
      pages_.set_visible_child(loading_);
    }
    return;
  }
  context_.set(floorContext(*view_));
  // A view with no panels shows the no-panel page and leaves zones, actions and focus as they
  // were.
  if (view_->panels.empty()) {
    pages_.set_visible_child(noPanel_);
    return;
  }

  // When no command holds the flow any more, pressed_ is cleared so no button keeps showing as
  // working.
  busy_ = live::flowHeld(state_.outbox, called_, view_.get(), state_.lastRefusal);
  if (!busy_) pressed_.reset();
  mayAdvance_ = mayAdvanceFor(function_, *view_);
  // A preview is dropped as soon as previewingFor() says its entry no longer applies to the new
  // view.
  if (preview_Entry_ && !previewingFor(*view_, mayAdvance_, preview_Entry_)) preview_Entry_.reset();
  ModeratorInput input;
  input.mayAdvance = mayAdvance_;
  input.busy = busy_;
  input.pressed = pressed_;
  input.preview = preview_Entry_;
  // The previous actions are kept to detect a preview toggle or a change in lane-switch count,
  // both of which need the zones drawn again.
  const ModeratorActions before = actions_;
  actions_ = moderatorActions(*view_, input);

  const ModeratorLayout layout =
      moderatorLayout(*view_, mode_.mode(), phone_.matches(), portrait_.matches());
  // The || conditions short-circuit, so *drawn_ is read only once drawn_ holds a value. Zones are
  // redrawn on any layout change, on the first draw, on these action changes, or when the view
  // differs from the one last drawn.
  const bool relayout = layout != layout_ || !drawn_ || before.previewing != actions_.previewing ||
                        before.switches.size() != actions_.switches.size();
  layout_ = layout;
  if (relayout || *drawn_ != *view_) {
    drawn_ = *view_;
    drawZones();
  }
  // arrange() returns early when its placement key is unchanged. applyActions() is still called
  // here, so button looks follow every refresh.
  arrange();
  applyActions();
  pages_.set_visible_child(fit_);

  // Glows: the next start just became ready; one more start set aside.
  const bool ready = !readySteps(*view_).empty();
  if (shownOnce_ && ready && !wasReady_) callGlow_.play();
  wasReady_ = ready;
  if (shownOnce_ && view_->set_aside.size() > asideCount_) asideGlow_.play();
  asideCount_ = view_->set_aside.size();

  // Focus: on the first view, when the call button becomes able to call, and
  // after a command was sent.
  const bool canCall = actions_.call.shown && !actions_.call.disabled && !actions_.call.working;
  focusCall(!shownOnce_ || (canCall && !couldCall_) || sentSinceFocus_);
  couldCall_ = canCall;
  shownOnce_ = true;

  // Open sheets and the chooser are rebuilt from the new view so they never show stale steps.
  if (asideSheet_.shown()) fillAsideSheet();
  if (panelsSheet_.shown()) panelsList_.show(panelsOverview(*view_));
  if (otherSheet_.shown()) refreshOther();
  if (chooser_.shown()) fillChooser();
  if (moreSheet_.shown()) fillMore();
}

// Fills the zones' content for the current layout; where the zones stand is left to arrange(). The
// panels button goes into the floor zone except on a phone, where arrange() moves it to the
// more-actions group. The call box goes into the next zone only in landscape; portrait puts it in
// the dock.
void ModeratorScreen::drawZones() {
  const shared::FlowView& view = *view_;
  const bool phone = layout_ == ModeratorLayout::Phone;
  const bool portrait =
      layout_ == ModeratorLayout::Portrait || layout_ == ModeratorLayout::PortraitList;
  const bool listView =
      layout_ == ModeratorLayout::LandscapeList || layout_ == ModeratorLayout::PortraitList;
  moderator::ZoneOptions options;
  options.compact = listView;
  options.phone = phone;
  options.portrait = portrait;

  // The strip bar is hidden when stripOf() gives nothing, and the list zone is filled only in the
  // two list layouts.
  const auto items = stripOf(view);
  stripBar_.set_visible(items.has_value());
  if (items) strip_.show(*items);
  position_.setContent(stripBarText(view));
  if (listView) list_.show(view, portrait);

  floor_.show(view, options, phone ? nullptr : &panels_);
  const bool landscape =
      layout_ == ModeratorLayout::Landscape || layout_ == ModeratorLayout::LandscapeList;
  next_.show(view, options, landscape ? &callBox_ : nullptr);
  // The preview zone is filled only while previewing and while a switch step exists. It receives
  // switchNow_ only when this function may advance the flow.
  if (const shared::FlowStep* sw = switchStep(view); sw && actions_.previewing) {
    preview_.show(*sw, view, portrait, phone, mayAdvance_ ? &switchNow_ : nullptr,
                  actions_.switchNowLine);
  }
}

// Re-parents the shared widgets for the current layout. It rebuilds only when the placement key
// changes: for example, a phone layout with zone "next", call shown and two lane switches, not
// previewing, gives "L||next|c|2", where L is the layout's integer value.
void ModeratorScreen::arrange() {
  if (!view_ || view_->panels.empty()) return;
  const bool phone = layout_ == ModeratorLayout::Phone;
  const bool listView =
      layout_ == ModeratorLayout::LandscapeList || layout_ == ModeratorLayout::PortraitList;
  // What decides where the parts stand: only a phone places its dock by the
  // call button and its lanes' switches, so elsewhere a category confirmed
  // or a lane opened moves nothing and builds nothing.
  std::string placement =
      std::to_string(static_cast<int>(layout_)) + "|" + (actions_.previewing ? "p" : "");
  if (phone) {
    placement += "|" + zone_ + "|" + (actions_.call.shown ? "c" : "") + "|" +
                 std::to_string(actions_.switches.size());
  }
  if (placement == placement_) return;
  placement_ = placement;
  if (phone) {
    get_style_context()->add_class(css::ZONE_PHONE);
  } else {
    get_style_context()->remove_class(css::ZONE_PHONE);
  }

  // Every movable part leaves its parent except the call box and the panels button, which
  // drawZones() may have handed to a zone; those two are detached only in the branches that take
  // them.
  for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{
           &stripBar_, &position_, &strip_, &toggle_, &floor_, &next_, &preview_, &list_, &callBox_,
           &again_, &aside_, &other_, &asideList_, &panels_, &more_, &zoneSwitch_, &dock_}) {
    if (w != &callBox_ && w != &panels_) detach(*w);
  }
  // Containers are emptied before the part holders are cleared, so the boxes made for the last
  // arrangement are destroyed only after nothing holds them.
  for (Gtk::Widget* w : dock_.get_children()) dock_.remove(*w);
  for (Gtk::Widget* w : work_.get_children()) work_.remove(*w);
  for (Gtk::Widget* w : moreGroup_.get_children()) moreGroup_.remove(*w);
  dockParts_.clear();
  frameParts_.clear();

  stripBar_.pack_start(position_, false, false);
  if (!listView) stripBar_.pack_start(strip_, true, true);
  // In portrait the switch follows the strip instead of standing at the end.
  const bool portrait =
      layout_ == ModeratorLayout::Portrait || layout_ == ModeratorLayout::PortraitList;
  if (!phone && portrait) stripBar_.pack_start(toggle_, false, false);
  if (!phone && !portrait) stripBar_.pack_end(toggle_, false, false);
  work_.pack_start(stripBar_, false, false);

  // While previewing, the preview zone takes the next zone's place in every layout.
  Gtk::Widget& nextSlot =
      actions_.previewing ? static_cast<Gtk::Widget&>(preview_) : static_cast<Gtk::Widget&>(next_);
  // Rule boxes belong to frameParts_ and so live until the next rearrangement.
  const auto rule = [this](Gtk::Orientation orientation) -> Gtk::Box& {
    auto& r = frameParts_.make<Gtk::Box>(orientation);
    r.get_style_context()->add_class(css::ZONE_RULE);
    return r;
  };
  // Dock rows are homogeneous boxes of equal cells owned by dockParts_. Being homogeneous is what
  // applyActions() later uses to find rows it may hide when empty.
  const auto row = [this](const char* name, std::vector<Gtk::Widget*> cells) -> Gtk::Box& {
    auto& r = dockParts_.make<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_2);
    r.set_homogeneous(true);
    ui::a11y::setRole(r, ATK_ROLE_PANEL);
    ui::a11y::setName(r, name);
    for (Gtk::Widget* cell : cells) r.pack_start(*cell, true, true);
    r.set_no_show_all(false);
    return r;
  };

  switch (layout_) {
    case ModeratorLayout::NoPanel:
      break;
    // The phone shows one zone at a time: the preview, else the zone chosen on the zone switch.
    // The dock's main button is the call box, or other_ (as "back") while previewing, or the
    // set-aside list when no call is shown. The call box is detached either way, since it may
    // still sit in the next zone.
    case ModeratorLayout::Phone: {
      auto& body = frameParts_.make<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
      if (actions_.previewing) {
        body.pack_start(preview_, true, true);
      } else if (zone_ == "next") {
        body.pack_start(next_, true, true);
      } else {
        body.pack_start(floor_, true, true);
      }
      work_.pack_start(body, true, true);
      dock_.pack_start(zoneSwitch_, false, false);
      zoneSwitch_.set_visible(!actions_.previewing);
      auto& line = dockParts_.make<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_2);
      line.pack_start(more_, false, false);
      Gtk::Widget* main = &callBox_;
      if (actions_.previewing) {
        main = &other_;
      } else if (!actions_.call.shown) {
        main = &asideList_;
      }
      detach(callBox_);
      line.pack_start(*main, true, true);
      dock_.pack_start(line, false, false);
      work_.pack_start(dock_, false, false);
      // "Další akce": what does not stand in the dock.
      for (ui::Button* b : {&aside_, &other_, &again_}) {
        if (b != main) moreGroup_.pack_start(*b, false, false);
      }
      phoneSwitches_.clear();
      for (const LaneSwitchLook& lane : actions_.switches) {
        // The phone's lane-switch buttons are rebuilt on each arrangement, in the order of
        // actions_.switches; applyActions() styles them by that same index.
        auto button =
            std::make_unique<ui::Button>("", ui::ButtonVariant::Secondary, ui::ButtonSize::Sm);
        button->setBlock(true);
        const std::string panel = lane.panel;
        button->signalPress().connect([this, panel] {
          closeSheets();
          send(laneSwitchKey(panel), switchCommand(panel));
        });
        moreGroup_.pack_start(*button, false, false);
        phoneSwitches_.push_back(std::move(button));
      }
      if (main != &asideList_) moreGroup_.pack_start(asideList_, false, false);
      detach(panels_);
      moreGroup_.pack_start(panels_, false, false);
      break;
    }
    case ModeratorLayout::Landscape:
    case ModeratorLayout::LandscapeList: {
      const bool list = layout_ == ModeratorLayout::LandscapeList;
      // The list layout gives the list column 30% of the row, clamped; the plain layout gives the
      // floor its fixed share.
      auto& split = frameParts_.make<SplitRow>(
          list ? std::function<int(int)>(
                     [](int w) { return std::clamp(w * 3 / 10, LIST_MIN_PX, LIST_MAX_PX); })
               : std::function<int(int)>([](int w) { return static_cast<int>(w * FLOOR_SHARE); }));
      // List layout: list, rule, then floor over next. The dock is one non-homogeneous row holding
      // two homogeneous rows split by a dock rule.
      if (list) {
        split.pack_start(list_, false, false);
        split.pack_start(rule(Gtk::ORIENTATION_VERTICAL), false, false);
        auto& zones = frameParts_.make<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
        zones.pack_start(floor_, true, true);
        zones.pack_start(rule(Gtk::ORIENTATION_HORIZONTAL), false, false);
        zones.pack_start(nextSlot, true, true);
        split.pack_start(zones, true, true);
        work_.pack_start(split, true, true);
        auto& dockRow = dockParts_.make<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, ui::space::S_3);
        dockRow.set_homogeneous(false);
        dockRow.pack_start(row("Na ploše", {&again_, &asideList_}), true, true);
        auto& r = dockParts_.make<Gtk::Box>();
        r.get_style_context()->add_class(css::DOCK_RULE);
        dockRow.pack_start(r, false, false);
        dockRow.pack_start(row("Fronta", {&aside_, &other_}), true, true);
        dock_.pack_start(dockRow, false, false);
        work_.pack_start(dock_, false, false);
      } else {
        // Plain landscape: floor left, next (or preview) right. The dock gets its own SplitRow so
        // its divider can line up with the zones' rule.
        auto& left = frameParts_.make<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
        left.pack_start(floor_, true, true);
        auto& right = frameParts_.make<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
        right.pack_start(nextSlot, true, true);
        split.pack_start(left, true, true);
        split.pack_start(rule(Gtk::ORIENTATION_VERTICAL), false, false);
        split.pack_start(right, true, true);
        work_.pack_start(split, true, true);
        // The dock split in two under the zones.
        Gtk::Widget* zonesLeft = &left;
        // The dock's left width follows the floor column's allocated width less S_4. Before that
        // column has a real allocation (one pixel or less), it falls back to the floor share of
        // the dock's own width.
        auto& dockSplit = frameParts_.make<SplitRow>([zonesLeft](int w) {
          // Under the zones' own line, whatever their widths asked for.
          const int left = zonesLeft->get_allocated_width();
          return left > 1 ? left - ui::space::S_4 : static_cast<int>(w * FLOOR_SHARE);
        });
        auto& dockFace = frameParts_.make<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
        dockFace.get_style_context()->add_class(css::DOCK);
        dockFace.pack_start(dockSplit, true, true);
        auto& l = row("Na ploše", {&again_, &asideList_});
        l.set_margin_end(ui::space::S_3);
        auto& r = row("Fronta", {&aside_, &other_});
        r.set_margin_start(ui::space::S_3);
        dockSplit.pack_start(l, true, true);
        auto& line = dockParts_.make<Gtk::Box>();
        line.get_style_context()->add_class(css::DOCK_RULE);
        dockSplit.pack_start(line, false, false);
        dockSplit.pack_start(r, true, true);
        work_.pack_start(dockFace, false, false);
      }
      break;
    }
    // Portrait stacks the zones with horizontal rules: list (in PortraitList), floor, next. The
    // dock holds the two button rows and then the call box, taken out of any zone.
    case ModeratorLayout::Portrait:
    case ModeratorLayout::PortraitList: {
      stripBar_.set_orientation(Gtk::ORIENTATION_HORIZONTAL);
      if (layout_ == ModeratorLayout::PortraitList) {
        work_.pack_start(list_, true, true);
        work_.pack_start(rule(Gtk::ORIENTATION_HORIZONTAL), false, false);
      }
      work_.pack_start(floor_, true, true);
      work_.pack_start(rule(Gtk::ORIENTATION_HORIZONTAL), false, false);
      work_.pack_start(nextSlot, true, true);
      dock_.pack_start(row("Na ploše", {&again_, &asideList_}), false, false);
      dock_.pack_start(row("Fronta", {&aside_, &other_}), false, false);
      detach(callBox_);
      dock_.pack_start(callBox_, false, false);
      work_.pack_start(dock_, false, false);
      break;
    }
  }
  // show_all() reveals the new arrangement, then per-state visibility is set again. Buttons hidden
  // by look() stay hidden through their no_show_all.
  work_.show_all();
  position_.set_visible(!phone);
  zoneSwitch_.set_visible(phone && !actions_.previewing);
  stripBar_.set_visible(stripOf(*view_).has_value());
  applyActions();
}

// Pushes actions_ onto every button. The call sentence appears only in the plain Landscape layout
// and only while the call is shown; switchNow_ is visible only when this function may advance.
void ModeratorScreen::applyActions() {
  const bool phone = layout_ == ModeratorLayout::Phone;
  look(call_, actions_.call);
  call_.setVariant(actions_.call.primary ? ui::ButtonVariant::Primary
                                         : ui::ButtonVariant::Secondary);
  call_.setSize(ui::ButtonSize::Hero);
  const bool sentence = actions_.sentence && layout_ == ModeratorLayout::Landscape && !phone;
  sentence_.setContent(actions_.sentence.value_or(""));
  sentence_.set_visible(sentence && actions_.call.shown);
  callBox_.set_visible(actions_.call.shown);
  look(again_, actions_.again);
  look(aside_, actions_.aside);
  look(other_, actions_.other);
  other_.setVariant(actions_.otherIsBack ? ui::ButtonVariant::Quiet : ui::ButtonVariant::Secondary);
  look(asideList_, actions_.asideList);
  asideList_.setVariant(actions_.asideList.primary ? ui::ButtonVariant::Primary
                                                   : ui::ButtonVariant::Secondary);
  markWarn(asideList_, actions_.asideListWarn);
  look(panels_, actions_.panels);
  markWarn(panels_, actions_.panelsWarn);
  look(switchNow_, actions_.switchNow);
  switchNow_.set_visible(mayAdvance_);
  more_.set_visible(true);
  more_.setLabel("");

  // The lanes' switches, in their lanes or in "Další akce".
  const auto& inLanes = next_.laneSwitches();
  // In-lane switch buttons are matched by panel and shown only off a phone and only with exactly
  // two next steps. Phone buttons are matched by index, in the order they were made in arrange().
  for (std::size_t i = 0; i < actions_.switches.size(); ++i) {
    const LaneSwitchLook& lane = actions_.switches[i];
    if (const auto it = inLanes.find(lane.panel); it != inLanes.end()) {
      look(*it->second, lane.button);
      it->second->set_visible(!phone && view_ && view_->next.size() == 2);
    }
    if (i < phoneSwitches_.size()) look(*phoneSwitches_[i], lane.button);
  }
  // Lane buttons whose panel no longer appears among the actions' switches are hidden.
  for (const auto& lane : inLanes) {
    const std::string& panel = lane.first;
    const bool known = std::any_of(actions_.switches.begin(), actions_.switches.end(),
                                   [&](const auto& s) { return s.panel == panel; });
    if (!known) lane.second->set_visible(false);
  }
  // Set only when its words change.
  const std::string nextLabel = view_ ? phoneNextLabel(*view_) : "Na řadě";
  if (nextLabel != zoneNextLabel_) {
    zoneNextLabel_ = nextLabel;
    zoneSwitch_.setOptions(
        {{"floor", "Na ploše", std::nullopt}, {"next", nextLabel, std::nullopt}});
  }
  // setOptions() may reset the switch's value, so it is set back to zone_ whenever they differ.
  if (zoneSwitch_.value() != zone_) zoneSwitch_.setValue(zone_);

  // A dock row holding nothing is not drawn.
  for (Gtk::Widget* child : dock_.get_children()) {
    if (auto* row = dynamic_cast<Gtk::Box*>(child); row && child != &callBox_) {
      const auto cells = row->get_children();
      if (!cells.empty() && row->get_homogeneous()) row->set_visible(anyShown(cells));
    }
  }
}

// An ask clears sentSinceFocus_ even when the call cannot take focus, so one send asks for focus
// only once. The grab itself is posted, skipped unless the call is mapped and idle, and skipped
// while another control that is still on screen holds the focus.
void ModeratorScreen::focusCall(bool asked) {
  if (!asked) return;
  sentSinceFocus_ = false;
  const bool canCall = actions_.call.shown && !actions_.call.disabled && !actions_.call.working;
  if (!canCall) return;
  later([this] {
    auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    if (!window || !call_.get_mapped() || call_.loading()) return;
    Gtk::Widget* focus = window->get_focus();
    // Something else has the focus only while it is a control still on screen.
    if (focus && focus->get_mapped() && focus != &call_.control()) return;
    call_.control().grab_focus();
  });
}

// called_ records the view and the refusal id at send time, so flowHeld() can tell when the
// command's effect arrived. pressed_ names the button that shows as working, and sentSinceFocus_
// asks for call focus on the next refresh. The refresh at the end shows the busy state at once.
void ModeratorScreen::send(std::string key, const CommandDraft& draft) {
  if (!view_) return;
  live::CalledFrom from;
  from.view = view_;
  if (state_.lastRefusal) from.refusal = state_.lastRefusal->id;
  called_ = std::move(from);
  pressed_ = std::move(key);
  ++calls_;
  sentSinceFocus_ = true;
  scope_.spawn(submit(draft));
  refresh();
}

// The draft is taken by value so it outlives the co_await. Cancellation is rethrown so cancelling
// scope_ ends the task.
platform::Task<void> ModeratorScreen::submit(CommandDraft draft) {
  // A command the device failed to store was not taken: the frame says so.
  try {
    co_await client_.submit(draft.type, draft.data);
  } catch (const platform::Cancelled&) {
    throw;
  } catch (...) {
  }
}

// ----------------------------------------------------- dialogs, sheets ---

void ModeratorScreen::openAgain(const std::string& entry) {
  // Nothing opens without a view. The chosen entry is kept for the confirm handler, and the
  // dialog's title and body come from againDialogWords().
  if (!view_) return;
  againEntry_ = entry;
  const AgainDialog words = againDialogWords(entry, *view_);
  againDialog_.setTitle(words.title);
  againDialog_.setBody(words.text);
  againDialog_.setOpen(true, *this);
}

void ModeratorScreen::openAside(const std::string& entry) {
  if (!view_) return;
  asideEntry_ = entry;
  asideDialog_.setTitle(asideDialogTitle(entry, *view_));
  // Each opening starts with an empty reason and its matching hint, and puts focus in the reason
  // entry.
  reason_.entry().set_text("");
  reason_.setHint(reasonHint(""));
  asideDialog_.setOpen(true, *this);
  reason_.entry().grab_focus();
}

// Chooser::Closed only closes the chooser; the chooser's own close callback comes through here, so
// chooserKind_ is reset too.
void ModeratorScreen::openChooser(Chooser which) {
  chooserKind_ = which;
  if (which == Chooser::Closed) {
    chooser_.setOpen(false, *this);
    return;
  }
  chooser_.setTitle(which == Chooser::Again ? "Zavolat znovu" : "Odložit start");
  fillChooser();
  chooser_.setOpen(true, *this);
}

// Destroys the previous question and buttons and builds them again. With no view, or with the
// chooser closed, it stays empty.
void ModeratorScreen::fillChooser() {
  chooserButtons_.clear();
  chooserParts_.clear();
  if (!view_ || chooserKind_ == Chooser::Closed) return;
  const bool again = chooserKind_ == Chooser::Again;
  auto& question = chooserParts_.make<ui::Text>(
      again ? "Který start zavolat znovu?" : "Který start odložit?", ui::TextVariant::Label);
  question.set_xalign(0);
  chooserBody_.pack_start(question, false, false);
  const auto add = [&](const shared::FlowEntry& e, const std::string& key) {
    auto& b =
        chooserParts_.make<ui::Button>(laneStartLabel(e, *view_), ui::ButtonVariant::Secondary);
    b.setBlock(true);
    b.setIcon(again ? ui::Glyph::Repeat2 : ui::Glyph::PauseCircle);
    b.setLoadingLabel(again ? "Volá se znovu" : "Odkládá se");
    // A button shows as working when its own key holds the flow, and is disabled while any other
    // command is busy.
    b.setLoading(keyHolds(busy_, pressed_, key));
    b.setDisabled(!b.loading() && busy_);
    const std::string entry = e.entry;
    // The press is posted with later(), so closing, then opening the dialog, happen after the
    // press handler returns.
    b.signalPress().connect([this, entry, again] {
      later([this, entry, again] {
        openChooser(Chooser::Closed);
        closeSheets();
        if (again) {
          openAgain(entry);
        } else {
          openAside(entry);
        }
      });
    });
    chooserBody_.pack_start(b, false, false);
    chooserButtons_.push_back(&b);
  };
  // Calling again lists the view's last steps; setting aside lists its next steps.
  if (again) {
    for (const auto& c : view_->last) add(c, againKey(c.entry));
  } else {
    for (const auto& s : view_->next) add(s, asideKey(s.entry));
  }
  chooserBody_.show_all_children();
}

// Any open sheet closes first. sheet_ is recorded even without a view, but then nothing opens. The
// other-start sheet always opens with an empty number.
void ModeratorScreen::openSheet(const std::string& sheet) {
  closeSheets();
  sheet_ = sheet;
  if (!view_) return;
  if (sheet == "aside") {
    fillAsideSheet();
    asideSheet_.setOpen(true, *this);
  } else if (sheet == "panels") {
    panelsList_.show(panelsOverview(*view_));
    panelsSheet_.setOpen(true, *this);
  } else if (sheet == "other") {
    typeNumber("");
    // The platform's keyboard only where no finger would have it cover the keypad.
    ui::applyInputMode(number_.entry(), ui::judgeInputMode(*this, ui::InputMode::Numeric));
    otherSheet_.setOpen(true, *this);
    number_.entry().grab_focus();
  } else if (sheet == "more") {
    fillMore();
    moreSheet_.setOpen(true, *this);
  }
}

// Only the four sheets are closed here; the chooser and the two dialogs have their own close
// paths.
void ModeratorScreen::closeSheets() {
  sheet_.clear();
  for (ui::Sheet* s : {&asideSheet_, &panelsSheet_, &otherSheet_, &moreSheet_}) {
    if (s->shown()) s->setOpen(false, *this);
  }
  // The typed number goes whenever its sheet closes.
  if (!typed_.empty()) typeNumber("");
}

// Rebuilds the set-aside sheet from scratch: an empty state when nothing is set aside, otherwise
// one card per step in asideOrder(). A card gets a warning chip when its entry holds its category.
// It gets a call-now button when the step is ready and this function may advance, primary when it
// holds; otherwise it gets a status chip from stepLook().
void ModeratorScreen::fillAsideSheet() {
  nowButtons_.clear();
  asideParts_.clear();
  if (!view_) return;
  asideSheet_.setTitle(asideSheetTitle(*view_));
  if (view_->set_aside.empty()) {
    auto& empty = asideParts_.make<ui::Empty>(
        "Nic není odložené", "Odložený start se objeví tady; zavoláte ho, až bude moci jít.",
        ui::Glyph::CircleCheck);
    asideSheetBody_.pack_start(empty, false, false);
    asideSheetBody_.show_all_children();
    return;
  }
  auto& list = asideParts_.make<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, ui::space::S_3);
  ui::a11y::setRole(list, ATK_ROLE_LIST);
  ui::a11y::setName(list, "Odložené starty");
  const auto holding = holdingAside(*view_);
  moderator::Parts& parts = asideParts_;
  for (const shared::FlowStep& step : asideOrder(*view_)) {
    auto& card = parts.make<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, ui::space::S_2);
    card.get_style_context()->add_class(css::ASIDE_CARD);
    ui::a11y::setRole(card, ATK_ROLE_LIST_ITEM);
    moderator::HeadLook head;
    head.size = moderator::HeadSize::Md;
    head.muted = true;
    auto& start = parts.make<moderator::StartHead>();
    start.set(step, *view_, head);
    card.pack_start(start, false, false);
    auto& reason = parts.make<ui::Text>(asideReasonLine(step), ui::TextVariant::Label);
    reason.set_xalign(0);
    reason.set_line_wrap(true);
    card.pack_start(reason, false, false);
    const bool holds = holding.count(step.entry) > 0;
    if (holds) {
      card.pack_start(
          moderator::plainChip(parts, {shared::Tone::Warn, "triangle-alert", "Drží kategorii"}),
          false, false);
    }
    if (step.ready && mayAdvance_) {
      auto& now = parts.make<ui::Button>(
          "Zavolat teď", holds ? ui::ButtonVariant::Primary : ui::ButtonVariant::Secondary);
      now.setBlock(true);
      now.setIcon(ui::Glyph::Megaphone);
      now.setLoadingLabel("Volá se");
      now.setLoading(keyHolds(busy_, pressed_, nowKey(step.entry)));
      now.setDisabled(!now.loading() && busy_);
      const std::string entry = step.entry;
      now.signalPress().connect([this, entry] {
        later([this, entry] {
          closeSheets();
          send(nowKey(entry), callOutOfTurnCommand(entry));
        });
      });
      card.pack_start(now, false, false);
      nowButtons_.push_back(&now);
    } else {
      card.pack_start(moderator::plainChip(parts, stepLook(step, *view_)), false, false);
    }
    list.pack_start(card, false, false);
  }
  asideSheetBody_.pack_start(list, false, false);
  asideSheetBody_.show_all_children();
}

// show_all_children() reveals the group's new children; applyActions() then hides again those
// whose look is not shown.
void ModeratorScreen::fillMore() {
  moreGroup_.show_all_children();
  applyActions();
}

// set_text() is called only when the text differs, since it fires signal_changed, which would run
// this sheet's refresh a second time.
void ModeratorScreen::typeNumber(const std::string& digits) {
  typed_ = digits;
  if (number_.entry().get_text() != digits) number_.entry().set_text(digits);
  refreshOther();
}

void ModeratorScreen::refreshOther() {
  if (!view_) return;
  const CallOther found = callOther(*view_, typed_);
  number_.setError(found.error);
  number_.setHint(found.hint);
  otherCall_.setLabel(found.label);
  otherCall_.setDisabled(found.disabled);
  otherCall_.setReason(found.disabled ? found.reason : "");
  // The body is the screen's width less 32, kept within 240 to 420: a 300 px screen gives max(268,
  // 240) = 268, and a 1000 px screen gives 420.
  otherBody_.set_size_request(std::min(OTHER_MAX_PX, std::max(get_allocated_width() - 32, 240)),
                              -1);
}

// On a phone, every lane button in the more-actions group is returned; elsewhere, only the in-lane
// buttons currently visible.
std::vector<ui::Button*> ModeratorScreen::laneSwitchButtons() {
  std::vector<ui::Button*> out;
  if (layout_ == ModeratorLayout::Phone) {
    for (const auto& b : phoneSwitches_) out.push_back(b.get());
  } else {
    for (const auto& [panel, b] : next_.laneSwitches()) {
      if (b->get_visible()) out.push_back(b);
    }
  }
  return out;
}

// The pointers stay valid only until the next fillChooser() or fillAsideSheet() destroys their
// buttons.
std::vector<ui::Button*> ModeratorScreen::chooserButtons() {
  return chooserButtons_;
}

std::vector<ui::Button*> ModeratorScreen::asideNowButtons() {
  return nowButtons_;
}

// A new toplevel may bring different window media, so the old connection is dropped, the new
// media's changes are followed, and the style is loaded again.
void ModeratorScreen::on_hierarchy_changed(Gtk::Widget* previous) {
  Gtk::Box::on_hierarchy_changed(previous);
  media_.disconnect();
  if (ui::WindowMedia* media = ui::WindowMedia::of(*this)) {
    media_ = media->signalChanged().connect(sigc::mem_fun(*this, &ModeratorScreen::loadStyle));
  }
  loadStyle();
}

// The CSS is regenerated only when the root unit differs from the one last loaded; without window
// media, ui::ROOT_UNIT is used.
void ModeratorScreen::loadStyle() {
  const ui::WindowMedia* media = ui::WindowMedia::of(*this);
  const int rootUnit = media ? media->rootUnit() : ui::ROOT_UNIT;
  if (rootUnit == styleRootUnit_) return;
  styleRootUnit_ = rootUnit;
  style_->load_from_data(moderator::moderatorCss(rootUnit));
}

}  // namespace velto::screens
