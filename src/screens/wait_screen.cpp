/*
 * Builds the wait screen's widgets once, then lets `WaitAsking` drive them. Every answer calls
 * `redraw`, which rebuilds the `WaitView` from the asking's state and sets texts, glyph, role
 * buttons and banner from it. The unpair button and the confirmation banner swap through
 * `confirming_`. Role picks and the unpair confirmation reach the owner only through `later`, on a
 * later turn of the executor.
 */
#include "screens/wait_screen.hpp"

#include <utility>

#include "ui/state_style.hpp"
#include "ui/tokens.hpp"

namespace velto::screens {

WaitScreen::WaitScreen(platform::Executor& executor, platform::Http& http, live::Identity identity,
                       std::function<void(shared::Role)> onRole, std::function<void()> onGone,
                       std::function<void()> onUnpair)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      executor_(executor),
      identity_(identity),
      onRole_(std::move(onRole)),
      onUnpair_(std::move(onUnpair)),
      glyph_(ui::Glyph::Hourglass, WAIT_GLYPH_SIZE),
      roles_(Gtk::ORIENTATION_VERTICAL, ui::space::S_3),
      answer_(ui::Tone::Warn, ""),
      unpair_(std::string(WAIT_UNPAIR_ACTION), ui::ButtonVariant::Quiet),
      confirm_(ui::Tone::Warn, std::string(WAIT_UNPAIR_QUESTION)),
      confirmContent_(Gtk::ORIENTATION_VERTICAL),
      confirmActions_(ui::space::S_3),
      confirmUnpair_(std::string(WAIT_UNPAIR_ACTION), ui::ButtonVariant::Danger),
      keep_(std::string(WAIT_KEEP_ACTION)) {
  glyph_.get_style_context()->add_class(SETUP_DIM_CLASS);
  glyph_.set_halign(Gtk::ALIGN_CENTER);
  frame_.setSide(glyph_);
  heading_.setLive(true);

  unpair_.setIcon(ui::Glyph::Unlink);
  unpair_.signalPress().connect([this] { setConfirming(true); });

  confirmText_.get_style_context()->add_class(ui::css::BANNER_TEXT);
  confirmText_.set_xalign(0);
  confirmText_.set_line_wrap(true);
  confirmText_.set_text(unpairText(identity_.kind));
  confirmActions_.set_margin_top(ui::space::S_3);
  confirmActions_.add(confirmUnpair_);
  confirmActions_.add(keep_);
  // `later` receives a copy of `onUnpair_`, and an empty one is dropped there.
  confirmUnpair_.signalPress().connect([this] { later(onUnpair_); });
  keep_.signalPress().connect([this] { setConfirming(false); });
  confirmContent_.pack_start(confirmText_, Gtk::PACK_SHRINK);
  confirmContent_.pack_start(confirmActions_, Gtk::PACK_SHRINK);
  confirm_.setContent(confirmContent_);

  frame_.addContent(heading_);
  frame_.addContent(roles_);
  frame_.addContent(answer_);
  frame_.addContent(unpair_);
  frame_.addContent(confirm_);
  pack_start(frame_, Gtk::PACK_EXPAND_WIDGET);
  // Everything is shown first. The four widgets whose visibility `redraw` decides then get
  // no-show-all, so that a later `show_all` from a parent leaves them as `redraw` set them.
  show_all();
  for (Gtk::Widget* w :
       {static_cast<Gtk::Widget*>(&roles_), static_cast<Gtk::Widget*>(&answer_),
        static_cast<Gtk::Widget*>(&unpair_), static_cast<Gtk::Widget*>(&confirm_)}) {
    w->set_no_show_all(true);
  }

  // Created after the widgets and before the first `redraw`, which reads `asking_->state()` and
  // needs it to exist.
  asking_ = std::make_unique<WaitAsking>(executor_, http, identity_, onRole_, std::move(onGone));
  told_ = asking_->subscribe([this] { redraw(); });
  // The first drawing has no answer yet: the identity's name, no buttons, no banner.
  redraw();
}

WaitScreen::~WaitScreen() {
  // The subscription goes first and the asking after it, both before the widgets that `redraw`
  // touches.
  told_.reset();
  asking_.reset();
}

std::vector<ui::Button*> WaitScreen::roleButtons() {
  std::vector<ui::Button*> out;
  for (const auto& b : roleButtons_) out.push_back(b.get());
  return out;
}

void WaitScreen::redraw() {
  // Rebuilt whole from the state each time; nothing of the old view is kept except `shownRoles_`
  // below.
  view_ = waitView(identity_, asking_->state());
  frame_.setSub(view_.name);
  glyph_.setGlyph(view_.over ? ui::Glyph::CalendarCheck : ui::Glyph::Hourglass);
  heading_.setTitle(view_.title);
  heading_.setLead(view_.lead);

  std::vector<shared::Role> offered;
  for (const RoleChoice& choice : view_.choices) offered.push_back(choice.role);
  // Rebuilt only when the roles change: an answer every three seconds must
  // not take the focus from the button a person is on.
  if (offered != shownRoles_) {
    shownRoles_ = offered;
    roleButtons_.clear();
    for (const RoleChoice& choice : view_.choices) {
      auto button = std::make_unique<ui::Button>(choice.label, ui::ButtonVariant::Secondary,
                                                 ui::ButtonSize::Lg);
      button->setBlock(true);
      // The role is copied into the press handler. The pick is posted rather than called, so
      // `onRole_` may drop this screen.
      button->signalPress().connect([this, role = choice.role] {
        later([this, role] {
          if (onRole_) onRole_(role);
        });
      });
      roles_.pack_start(*button, Gtk::PACK_SHRINK);
      button->show();
      roleButtons_.push_back(std::move(button));
    }
  }
  // An empty `roles_` box is hidden so that it takes no space in the frame.
  roles_.set_visible(!roleButtons_.empty());

  // Without a banner the old texts stay in `answer_`, but it is hidden just below.
  if (view_.banner) {
    answer_.setTone(view_.banner->tone);
    answer_.setTitle(view_.banner->title);
    answer_.setText(view_.banner->text);
  }
  answer_.set_visible(view_.banner.has_value());
  // At any time exactly one of the two shows: the unpair button, or the question with its two
  // buttons.
  unpair_.set_visible(!confirming_);
  confirm_.set_visible(confirming_);
}

void WaitScreen::setConfirming(bool confirming) {
  confirming_ = confirming;
  redraw();
  // The button pressed has gone from under the focus: the focus goes where
  // the person's next choice is, the safe one first.
  if (confirming) {
    keep_.control().grab_focus();
  } else {
    unpair_.control().grab_focus();
  }
}

void WaitScreen::later(std::function<void()> fn) {
  // An empty callback is not posted at all, for example when no `onRole` was given.
  if (!fn) return;
  lifetime_.post(executor_, std::move(fn));
}

}  // namespace velto::screens
