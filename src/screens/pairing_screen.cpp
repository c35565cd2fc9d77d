/*
 * Shows the pairing form, keeps what was typed in `input_` and `serverText_`, and runs one pairing
 * at a time. Each edit goes through `redraw()`, which rebuilds `view_` from those two strings with
 * `pairingView` and pushes it into every widget, together with `busy_` and `error_` from the last
 * attempt. The pair button and Enter in either field call `submit()`, which spawns `pairWith` in
 * `scope_`. That task awaits `live::pair`, keeps any failure as the banner text and hands a stored
 * identity to `onPaired_` through `lifetime_`.
 */
#include "screens/pairing_screen.hpp"

#include <algorithm>
#include <exception>
#include <utility>

#include "screens/qr_logic.hpp"
#include "shared/live/pairing.hpp"
#include "ui/tokens.hpp"

namespace velto::screens {

PairingScreen::PairingScreen(live::KV& store, platform::Executor& executor, platform::Http& http,
                             bool revoked, std::function<void(live::Identity)> onPaired)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      store_(store),
      executor_(executor),
      http_(http),
      onPaired_(std::move(onPaired)),
      serverText_(live::defaultServer(std::nullopt)),
      revoked_(ui::Tone::Err, std::string(PAIRING_REVOKED_TITLE),
               std::string(PAIRING_REVOKED_TEXT)),
      formWidth_(PAIRING_FORM_MAX_WIDTH),
      form_(Gtk::ORIENTATION_VERTICAL, ui::space::S_4),
      code_(std::string(PAIRING_CODE_LABEL)),
      server_(std::string(PAIRING_SERVER_LABEL)),
      failure_(ui::Tone::Err, ""),
      pair_(std::string(PAIRING_ACTION), ui::ButtonVariant::Primary, ui::ButtonSize::Lg),
      scope_(std::make_unique<platform::TaskScope>()) {
  // Whether a camera can scan sets both the frame's compact mode and the lead text.
  const bool camera = canScan();
  // Without a camera the dark half holds no more than the mark.
  frame_.setCompact(!camera);
  frame_.setSub(std::string(PAIRING_SUB));
  heading_.setTitle(std::string(PAIRING_TITLE));
  heading_.setLead(pairingLead(camera));

  Gtk::Entry& entry = code_.entry();
  // A code or a QR's text, never a word: nothing to complete or correct, and
  // capitals on an on-screen keyboard.
  entry.set_input_purpose(Gtk::INPUT_PURPOSE_FREE_FORM);
  entry.set_input_hints(Gtk::INPUT_HINT_NO_SPELLCHECK | Gtk::INPUT_HINT_UPPERCASE_CHARS |
                        Gtk::INPUT_HINT_NO_EMOJI);
  // Every edit is capped and redrawn; Enter submits, and submit() decides whether that does
  // anything.
  entry.signal_changed().connect(sigc::mem_fun(*this, &PairingScreen::onCodeChanged));
  entry.signal_activate().connect(sigc::mem_fun(*this, &PairingScreen::submit));

  Gtk::Entry& address = server_.entry();
  address.set_text(serverText_);
  address.set_input_purpose(Gtk::INPUT_PURPOSE_URL);
  address.set_input_hints(Gtk::INPUT_HINT_NO_SPELLCHECK | Gtk::INPUT_HINT_LOWERCASE |
                          Gtk::INPUT_HINT_NO_EMOJI);
  server_.setHint(serverHint(live::HALL_SERVER));
  // The server text is kept as typed, and each edit rebuilds the view from it.
  address.signal_changed().connect([this] {
    serverText_ = server_.entry().get_text();
    redraw();
  });
  address.signal_activate().connect(sigc::mem_fun(*this, &PairingScreen::submit));

  pair_.setBlock(true);
  pair_.setLoadingLabel(std::string(PAIRING_WORKING));
  pair_.set_margin_top(ui::space::S_2);
  pair_.signalPress().connect(sigc::mem_fun(*this, &PairingScreen::submit));

  form_.pack_start(code_, Gtk::PACK_SHRINK);
  form_.pack_start(server_, Gtk::PACK_SHRINK);
  form_.pack_start(failure_, Gtk::PACK_SHRINK);
  form_.pack_start(pair_, Gtk::PACK_SHRINK);
  formWidth_.add(form_);
  frame_.addContent(heading_);
  frame_.addContent(revoked_);
  frame_.addContent(formWidth_);
  pack_start(frame_, Gtk::PACK_EXPAND_WIDGET);

  // show_all() runs first, then these three are marked no-show-all, so a later show_all() from a
  // parent leaves their visibility to redraw() and the constructor.
  show_all();
  // What comes and goes with the form's state stays as redraw() leaves it.
  for (Gtk::Widget* w : {static_cast<Gtk::Widget*>(&revoked_), static_cast<Gtk::Widget*>(&server_),
                         static_cast<Gtk::Widget*>(&failure_)}) {
    w->set_no_show_all(true);
  }
  // Only the constructor sets the revoked banner; redraw() never touches it.
  revoked_.set_visible(revoked);
  redraw();

  // A laptop types at once.
  signal_map().connect([this] { code_.entry().grab_focus(); });
}

PairingScreen::~PairingScreen() {
  // This runs in the body, before any member is destroyed, so the pairing task goes while the
  // fields it writes still exist.
  scope_.reset();
}

void PairingScreen::onCodeChanged() {
  // set_text() below emits changed again; the flag makes that nested call return at once.
  if (capping_) return;
  Gtk::Entry& entry = code_.entry();
  const Glib::ustring text = entry.get_text();
  const std::string kept = shared::capPairingInput(text.raw());
  if (kept != text.raw()) {
    // The ninth code character and whatever follows it go; the caret stays
    // where it was, or at the end of what is left.
    const int caret = entry.get_position();
    capping_ = true;
    entry.set_text(kept);
    capping_ = false;
    // Positions count characters, so the clamp uses the ustring length; kept.size() counts bytes
    // and would be too large for text with accented letters.
    entry.set_position(std::min(caret, static_cast<int>(Glib::ustring(kept).size())));
  }
  input_ = kept;
  redraw();
}

void PairingScreen::submit() {
  // canSubmit judges from the last view and busy_, so the button and Enter in both fields share
  // one guard.
  if (!canSubmit(view_, busy_)) return;
  busy_ = true;
  error_.reset();
  // Clearing the error and redrawing before the spawn hides the old banner and shows the button
  // loading.
  redraw();
  // The target and code are taken from the view, not the raw fields, and passed by value, so edits
  // made during the pairing do not change the request.
  scope_->spawn(pairWith(view_.target, view_.code));
}

platform::Task<void> PairingScreen::pairWith(std::string target, std::string code) {
  std::optional<live::Identity> identity;
  try {
    identity = co_await live::pair(store_, executor_, http_, target, code, scope_->token());
  } catch (const platform::Cancelled&) {
    throw;
  } catch (...) {
    error_ = pairingFailure(std::current_exception());
  }
  // Reached on success and on failure alike, so the button always leaves its loading state.
  busy_ = false;
  redraw();
  if (!identity || !onPaired_) co_return;
  // Whoever is told may drop this screen, which must not happen from inside
  // the screen's own task.
  lifetime_.post(executor_, [this, identity = std::move(*identity)] { onPaired_(identity); });
}

void PairingScreen::redraw() {
  view_ = pairingView(input_, serverText_);
  code_.setChars(view_.chars);
  code_.setHint(view_.hint);
  code_.setError(view_.fieldError.value_or(""));
  server_.set_visible(view_.showServer);
  failure_.setTitle(error_.value_or(""));
  failure_.set_visible(error_.has_value());
  // The button stays disabled while the view yields no code.
  pair_.setDisabled(view_.code.empty());
  pair_.setLoading(busy_);
  pair_.setReason(view_.reason.value_or(""));
}

}  // namespace velto::screens
