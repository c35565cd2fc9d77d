// The kit gallery, second half: the status bar, its indicators, banners and
// the surface states. A development tool; it is not part of the shipped window.
//
//   kit-gallery-2 [--size WxH] [--reduced-motion] [--keypads] [--dialog] [--sheet]
//                 [--sheet-focus]
//
// --sheet-focus opens the sheet with the keyboard focus on its own box.
//
// The bars fill the window, so run it at each width the bar folds at.

#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtkmm/application.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/settings.h>
#include <gtkmm/window.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/glib_executor.hpp"
#include "shell/gallery_main.hpp"
#include "ui/banner.hpp"
#include "ui/button.hpp"
#include "ui/code_input.hpp"
#include "ui/confirm.hpp"
#include "ui/connection_light.hpp"
#include "ui/error_boundary.hpp"
#include "ui/fonts.hpp"
#include "ui/keypad.hpp"
#include "ui/layout.hpp"
#include "ui/loading.hpp"
#include "ui/overlay.hpp"
#include "ui/send_state.hpp"
#include "ui/sheet.hpp"
#include "ui/state_style.hpp"
#include "ui/states.hpp"
#include "ui/status_bar.hpp"
#include "ui/strings.hpp"
#include "ui/swipe_row.hpp"
#include "ui/text.hpp"
#include "ui/theme.hpp"

using namespace velto::ui;

namespace {

// The same defaults as the first gallery, plus four switches that choose which screen or overlay
// is shown.
struct Options {
  int width = 1280;
  int height = 800;
  bool reducedMotion = false;
  bool keypads = false;     // the keypads and code inputs instead of the bar
  bool dialog = false;      // a confirmation over the page, its work failed once
  bool sheet = false;       // a sheet over the page
  bool sheetFocus = false;  // ...with the keyboard focus on the sheet's own box
};

// Widgets are owned through Keep, as in the first gallery. This window keeps neither the options
// nor focus rings as members.
class Gallery : public Gtk::Window, private velto::shell::Keep {
 public:
  // Members are built in declaration order, so scroller_ exists before media_ receives it.
  explicit Gallery(const Options& options)
      : theme_(Gdk::Screen::get_default(), rootUnitFor(options.width, options.height)),
        page_(Gtk::ORIENTATION_VERTICAL, space::S_4),
        media_(*this, scroller_) {
    set_title("Zaru – galerie prvků 2");
    set_default_size(options.width, options.height);
    move(0, 0);
    get_style_context()->add_class(css::PAGE);
    // The theme's root unit follows the window media, as in the first gallery.
    media_.signalChanged().connect([this] { theme_.setRootUnit(media_.rootUnit()); });
    scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller_.add(page_);
    // The layers nest as host_, then provider_, then scroller_, then page_. This gives the
    // confirmation provider and the layer host a place above the scrolling page.
    provider_.pack_start(scroller_);
    host_.add(provider_);
    add(host_);
    // --keypads replaces all four bar sections with the keypad page.
    if (options.keypads) {
      keypads();
    } else {
      bars();
      indicators();
      banners();
      states();
    }
    show_all();
    // The options are captured by copy, so the timeout does not rely on the constructor's argument
    // still existing 800 ms later. connect_once makes it fire a single time.
    if (options.dialog || options.sheet) {
      // Once the page is on screen and laid out.
      Glib::signal_timeout().connect_once([this, options] { openLayer(options); }, 800);
    }
  }

 private:
  // Headings are indented to match the sections and wrap at 90 characters, so the long ones stay
  // readable on a narrow window.
  void heading(const Glib::ustring& title) {
    auto& t = make<Text>(title, TextVariant::Eyebrow);
    t.setTone(TextTone::Ink2);
    t.set_margin_start(space::S_6);
    t.set_margin_top(space::S_2);
    t.set_halign(Gtk::ALIGN_START);
    t.set_line_wrap(true);
    t.set_max_width_chars(90);
    t.set_xalign(0);
    page_.pack_start(t, Gtk::PACK_SHRINK);
  }

  // Every bar shares clock_ and the same context line. The context contains b tags for the
  // competition and category names.
  StatusBar& bar(const Glib::ustring& who) {
    auto& b = make<StatusBar>(clock_);
    b.setWho(who);
    b.setContext("Soutěž <b>Mistrovství ČR 2026</b> · kategorie <b>Junioři – sóla</b>");
    page_.pack_start(b, Gtk::PACK_SHRINK);
    return b;
  }

  void bars() {
    heading("Stavový pruh bez upozornění (odesílá se · 2)");
    auto& plain = bar("Stůl 1 · Plusový porotce 2");
    plain.setOnWho([] {});
    // The counts 2 and 0 match the heading's two items still sending.
    plain.setSend(2, 0);
    plain.setLight(LightState::Connected);

    heading("Bez upozornění, vše uloženo, spojení kolísá");
    auto& idle = bar("Moderátor");
    idle.setLight(LightState::Flaky);

    heading("Upozornění warn, +2 a akce");
    auto& warn = bar("Stůl 1 · Plusový porotce 2");
    warn.setOnWho([] {});
    // The second count is used alone here, while the warn notice shows its action button.
    warn.setSend(0, 3);
    warn.setLight(LightState::Lost);
    auto& ok = make<Button>("Rozumím", ButtonVariant::Inverse, ButtonSize::Sm);
    StatusNotice n;
    n.tone = Tone::Warn;
    n.message = "Server odmítl příkaz: kategorie je už uzavřená. Zkontrolujte pořadí.";
    // more adds the extra-notices count named in the heading.
    n.more = 2;
    n.onOpen = [] {};
    // The action button is passed by pointer and owned by Keep, not by the notice.
    n.action = &ok;
    n.id = "refusal-1";
    warn.setNotice(n);

    heading("Upozornění err (úložiště), zastaralý server");
    auto& err = bar("Prezence");
    err.setLight(LightState::Stale);
    StatusNotice e;
    e.tone = Tone::Err;
    e.message = "Zadání se nepodařilo uložit do zařízení.";
    // The icon is overridden with a database glyph for the storage error.
    e.icon = Glyph::Database;
    err.setNotice(e);

    heading("Ladicí zařízení, připojuje se");
    auto& debug = bar("Ladění · jedná za: Stůl 2 · Technický porotce 1");
    // Debug mode together with a connecting light and both send counts non-zero.
    debug.setDebug(true);
    debug.setOnWho([] {});
    debug.setLight(LightState::Connecting);
    debug.setSend(1, 4);
  }

  void indicators() {
    heading("Světlo spojení a stav odesílání mimo pruh");
    auto& flow = make<Gtk::FlowBox>();
    flow.set_selection_mode(Gtk::SELECTION_NONE);
    flow.set_max_children_per_line(10);
    flow.set_min_children_per_line(1);
    flow.set_column_spacing(space::S_4);
    flow.set_margin_start(space::S_6);
    // One light for each entry in LIGHT_LABELS, so every light state appears outside a bar.
    for (const LightLabel& l : LIGHT_LABELS) flow.add(make<ConnectionLight>(l.state));
    flow.add(make<SendState>(1, 5));
    flow.add(make<SendState>(0, 2));
    flow.add(make<SendState>(0, 0));
    // Narrow send states with a one-digit and a three-digit count, to compare their widths.
    for (int saved : {3, 123}) {
      auto& narrow = make<SendState>(0, saved);
      narrow.setNarrow(true);
      flow.add(narrow);
    }
    page_.pack_start(flow, Gtk::PACK_SHRINK);
  }

  void banners() {
    heading("Bannery");
    auto& box = make<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, space::S_3);
    box.set_margin_start(space::S_6);
    box.set_margin_end(space::S_6);
    struct B {
      Tone tone;
      const char* title;
      const char* text;
    };
    for (const B& b : {B{Tone::Info, "Kategorie čeká na schválení", "Hlavní rozhodčí ji schválí."},
                       B{Tone::Warn, "Porotce 3 ještě nehodnotil", ""},
                       B{Tone::Err, "Výsledky nelze načíst", "Chyba serveru. Zkuste to znovu."},
                       B{Tone::Ok, "Vše odesláno", "Hodnocení je uložené na serveru."},
                       B{Tone::Mute, "Mimo pořadí", "Start je odložený."}}) {
      auto& banner = make<Banner>(b.tone, b.title, b.text);
      // Only the warning banner, whose text is empty, gets an action button.
      if (b.tone == Tone::Warn)
        banner.setAction(make<Button>("Zavolat teď", ButtonVariant::Secondary, ButtonSize::Sm));
      box.pack_start(banner, Gtk::PACK_SHRINK);
    }
    auto& fixed =
        make<Banner>(Tone::Info, "Pevná výška (76 px)",
                     "Dlouhý text, který se do pevné výšky nevejde a je oříznut. Druhá "
                     "věta pokračuje. Třetí věta ještě dál, aby přetekla i na širokém okně "
                     "a bylo vidět, že pruh drží svou výšku a nic neposune.");
    // Fixed mode keeps the banner at its set height even though the three sentences overflow it.
    fixed.setFixed(true);
    box.pack_start(fixed, Gtk::PACK_SHRINK);
    page_.pack_start(box, Gtk::PACK_SHRINK);
  }

  void states() {
    heading("Stavy plochy: načítání, prázdno, chyba, pád obrazovky");
    auto& row = make<Gtk::FlowBox>();
    row.set_selection_mode(Gtk::SELECTION_NONE);
    row.set_homogeneous(true);
    row.set_min_children_per_line(1);
    row.set_max_children_per_line(4);
    row.set_margin_start(space::S_6);
    row.set_margin_end(space::S_6);
    row.add(make<Loading>(2));
    auto& empty = make<Empty>("Žádné přihlášky", "V této kategorii zatím nikdo není.");
    row.add(empty);
    // An ErrorState built from a stored runtime_error, with a retry handler that does nothing.
    auto& error = make<ErrorState>(std::make_exception_ptr(std::runtime_error("HTTP 500")));
    error.setOnRetry([] {});
    row.add(error);
    // The factory always throws, so the boundary is shown only in its failure state.
    auto& boundary = make<ErrorBoundary>(
        []() -> std::unique_ptr<Gtk::Widget> { throw std::runtime_error("obrazovka spadla"); });
    row.add(boundary);
    page_.pack_start(row, Gtk::PACK_SHRINK);
    heading("Dlouhý nadpis a text se lámou na 36 em svého písma");
    // A long title and text, used to check the wrapping width named in the heading.
    auto& wide = make<Empty>(
        "V této kategorii zatím nikdo není přihlášený, protože přihlášky se otevřou až po "
        "schválení rozpisu hlavním rozhodčím a ředitelem soutěže",
        "Jakmile se první tanečník přihlásí, objeví se tady i s číslem a klubem. Do té doby "
        "není co odbavovat ani kontrolovat; seznam se obnoví sám.");
    page_.pack_start(wide, Gtk::PACK_SHRINK);
  }

  void keypads() {
    heading("Klávesnice: grid (další), dock (odeslat), phone (bez čárky)");
    // They wrap in a narrow window rather than widen it past its edge.
    auto& row = make<Gtk::FlowBox>();
    row.set_selection_mode(Gtk::SELECTION_NONE);
    row.set_min_children_per_line(1);
    // No more than three keypads per line. With a minimum of one, a narrow window stacks them.
    row.set_max_children_per_line(3);
    row.set_column_spacing(space::S_6);
    row.set_row_spacing(space::S_6);
    row.set_valign(Gtk::ALIGN_START);
    row.set_margin_start(space::S_6);
    row.set_margin_end(space::S_6);
    // All the keypads, like the bars, share the real GLib clock.
    auto& grid = make<Keypad>(clock_, KeypadLayout::Grid, KeypadAction::Next);
    grid.setCaption(fill(S.typing, "Oblast 2 · Technika"));
    grid.set_size_request(260, -1);
    // flash is called on the "5" key while the page is being built.
    grid.flash("5");
    auto& dock = make<Keypad>(clock_, KeypadLayout::Dock, KeypadAction::Submit);
    dock.setCaption(fill(S.typing, "Srážka"));
    dock.set_size_request(420, -1);
    auto& phone = make<Keypad>(clock_, KeypadLayout::Phone, KeypadAction::Next);
    // The phone layout without the comma key, as the heading says.
    phone.setComma(false);
    phone.set_size_request(300, -1);
    // The casts give the initializer list a single element type.
    for (Gtk::Widget* w : {static_cast<Gtk::Widget*>(&grid), static_cast<Gtk::Widget*>(&dock),
                           static_cast<Gtk::Widget*>(&phone)}) {
      w->set_valign(Gtk::ALIGN_START);
      w->set_halign(Gtk::ALIGN_START);
      row.add(*w);
    }
    page_.pack_start(row, Gtk::PACK_SHRINK);

    heading("Zakázaná klávesnice, bez širokého klíče");
    // std::nullopt in place of an action leaves out the wide key.
    auto& off = make<Keypad>(clock_, KeypadLayout::Grid, std::nullopt);
    off.setDisabled(true);
    off.set_size_request(260, -1);
    off.set_halign(Gtk::ALIGN_START);
    off.set_margin_start(space::S_6);
    page_.pack_start(off, Gtk::PACK_SHRINK);

    heading("Kód pro spárování: rozepsaný (kurzor na pátém), s chybou");
    auto& code = make<CodeInput>("Kód pro spárování");
    code.setHint("Kód ukáže IT na svém zařízení.");
    code.entry().set_text("ABCD-");
    // The entry holds "ABCD-" while setChars receives the characters without the dash. The cursor
    // is moved to the end on map, below.
    code.setChars("ABCD");
    code.set_size_request(520, -1);
    code.set_halign(Gtk::ALIGN_START);
    code.set_margin_start(space::S_6);
    page_.pack_start(code, Gtk::PACK_SHRINK);
    auto& wrong = make<CodeInput>("Kód pro spárování");
    wrong.entry().set_text("ABCD-EFGH");
    wrong.setChars("ABCDEFGH");
    wrong.setError("Kód neplatí. Požádejte IT o nový.");
    wrong.set_size_request(520, -1);
    wrong.set_halign(Gtk::ALIGN_START);
    wrong.set_margin_start(space::S_6);
    page_.pack_start(wrong, Gtk::PACK_SHRINK);
    heading("Řádek s tahem: klid, tažený doprava (přítomen), doleva (chybí)");
    // Three rows: 0 leaves the row at rest, 140 drags it right and -140 drags it left.
    for (int dx : {0, 140, -140}) {
      auto& row = make<SwipeRow>(clock_, "Jana Nováková");
      row.setRight({"Přítomen", Glyph::Check, Tone::Ok, {}});
      row.setLeft({"Chybí", Glyph::X, Tone::Err, {}});
      auto& name = make<Text>("Jana Nováková · TJ Sokol Říčany", TextVariant::Name);
      row.setContent(name);
      row.set_size_request(420, -1);
      row.set_halign(Gtk::ALIGN_START);
      row.set_margin_start(space::S_6);
      page_.pack_start(row, Gtk::PACK_SHRINK);
      if (dx != 0) {
        // Caught mid-drag, as a finger would hold it.
        row.gesture().setWidth(420);
        row.gesture().press(0, 0, 0);
        row.gesture().move(0, dx, 0);
      }
    }
    // The focus and cursor are set once the window is mapped. set_position(-1) moves the cursor to
    // the end of the text. The lambda holds code by reference, which relies on Keep.
    signal_map().connect([&code] {
      code.entry().grab_focus();
      code.entry().set_position(-1);
    });
  }

  void openLayer(const Options& options) {
    if (options.dialog) {
      ConfirmOptions ask;
      ask.title = "Odebrat zařízení „Stůl 2 · Technický porotce 1“?";
      ask.body = "Zařízení přestane posílat hodnocení. Spárovat ho půjde znovu.";
      ask.confirmLabel = "Odebrat";
      ask.tone = DialogTone::Danger;
      // The confirm handler settles at once with an error, so the dialog shows its failed state.
      ask.onConfirm = [](ConfirmSettle settle) {
        settle(
            std::make_exception_ptr(std::runtime_error("Server odmítl: zařízení právě odesílá.")));
      };
      // The result callback ignores the answer.
      provider_.confirm(ask, [](bool) {});
      // Clicking the confirm button programmatically runs onConfirm straight away, without waiting
      // for a user.
      provider_.dialog().confirmButton().control().clicked();
    } else {
      // A sheet on the shared clock, with a callback that does nothing.
      auto& sheet = make<Sheet>(clock_, [] {});
      sheet.setTitle("Upozornění (3)");
      auto& list = make<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, space::S_3);
      list.pack_start(make<Banner>(Tone::Err, "Zadání se nepodařilo uložit do zařízení."),
                      Gtk::PACK_SHRINK);
      list.pack_start(make<Banner>(Tone::Warn, "Server odmítl příkaz",
                                   "Kategorie je už uzavřená. Zkontrolujte pořadí."),
                      Gtk::PACK_SHRINK);
      list.pack_start(make<Banner>(Tone::Info, "Spojení kolísá", "Naposledy slyšeno před 7 s."),
                      Gtk::PACK_SHRINK);
      list.show_all();
      sheet.setContent(list);
      // The sheet opens over page_ with three banners of different tones as its content.
      sheet.setOpen(true, page_);
      if (options.sheetFocus) {
        // The sheet's own box takes the focus, and the focus ring is shown without a key press.
        sheet.box().grab_focus();
        set_focus_visible(true);
      }
    }
  }

  Theme theme_;
  velto::platform::GlibExecutor clock_;
  LayerHost host_;
  ConfirmProvider provider_;
  Gtk::ScrolledWindow scroller_;
  Gtk::Box page_;
  WindowMedia media_;
};

// This parser is strict: any unknown argument throws, runGallery prints the message, and the
// program exits with 1.
Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    // A --size given as the last argument fails this test, falls through to the final branch, and
    // is reported as an unknown option.
    if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
      // sscanf must fill both numbers. "900" fills only one and throws.
      if (std::sscanf(argv[++i], "%dx%d", &o.width, &o.height) != 2) {
        throw std::runtime_error("--size takes WxH");
      }
    } else if (std::strcmp(argv[i], "--dialog") == 0) {
      o.dialog = true;
    } else if (std::strcmp(argv[i], "--sheet-focus") == 0) {
      // --sheet-focus also turns on the sheet itself.
      o.sheet = true;
      o.sheetFocus = true;
    } else if (std::strcmp(argv[i], "--sheet") == 0) {
      o.sheet = true;
    } else if (std::strcmp(argv[i], "--keypads") == 0) {
      o.keypads = true;
    } else if (std::strcmp(argv[i], "--reduced-motion") == 0) {
      o.reducedMotion = true;
    } else {
      throw std::runtime_error(std::string("unknown option ") + argv[i]);
    }
  }
  return o;
}

}  // namespace

// The same entry path as the first gallery, with its own name and application id.
int main(int argc, char** argv) {
  return velto::shell::runGallery<Gallery>("kit-gallery-2", "cz.orsav.VeltoHall.KitGallery2", argc,
                                           argv, parse);
}
