// The kit gallery: every control of the hall's kit in every state on one
// scrolling page, to look at and to screenshot. A development tool; it is not
// part of the shipped window.
//
//   kit-gallery [--size WxH] [--scroll PX] [--reduced-motion] [--attention-ms MS]
//               [--focus-tile]
//
// --attention-ms freezes the attention examples that many ms into their
// impulse, so a screenshot can catch them.

#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtkmm/application.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/settings.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <string>

#include "platform/glib_executor.hpp"
#include "shell/gallery_main.hpp"
#include "ui/attention.hpp"
#include "ui/bib.hpp"
#include "ui/button.hpp"
#include "ui/chip.hpp"
#include "ui/focus.hpp"
#include "ui/fonts.hpp"
#include "ui/icons.hpp"
#include "ui/input.hpp"
#include "ui/language.hpp"
#include "ui/layout.hpp"
#include "ui/segmented.hpp"
#include "ui/text.hpp"
#include "ui/theme.hpp"
#include "ui/tile.hpp"

using namespace velto::ui;

namespace {

// Defaults for every flag left off the command line: a 1280×800 window, no scroll, attention
// examples frozen 150 ms in, and keyboard focus on the button example rather than the tile.
struct Options {
  int width = 1280;
  int height = 800;
  int scroll = 0;
  bool reducedMotion = false;
  // Read only by settle, which moves the frozen clock from 0 to this value after the frozen
  // examples have started. The attention captions show the same number.
  int attentionMs = 150;
  bool focusTile = false;  // the keyboard focus on a tile instead of a button
};

// A clock that stands still: the frozen attention examples never end.
class FrozenClock final : public velto::platform::Executor {
 public:
  // Posted work is dropped, so nothing handed to this executor ever runs.
  void post(std::function<void()>) override {}
  // Ids count up from 1 because next_ starts at 0 and is pre-incremented. The callback is
  // discarded and no timer is ever started, so an attention example driven by this clock never
  // reaches a timer-driven step.
  TimerId startTimer(int64_t, std::function<void()>) override { return ++next_; }
  void cancelTimer(TimerId) override {}
  // Wall time and monotonic time both read now_, so code that uses either one sees the same still
  // instant.
  int64_t nowMs() const override { return now_; }
  int64_t monotonicMs() const override { return now_; }
  // The only way this clock's time changes. settle calls it twice, once before and once after
  // starting the plays.
  void set(int64_t ms) { now_ = ms; }

 private:
  TimerId next_ = 0;
  int64_t now_ = 0;
};

// Holds its child to at most `width` px, so a long word has to be cut or wrapped.
class Clamp : public Gtk::Box {
 public:
  // The child expands so that it takes whatever width the box is given, which is at most the
  // clamped natural width below.
  Clamp(Gtk::Widget& child, int width) : width_(width) {
    pack_start(child, Gtk::PACK_EXPAND_WIDGET);
  }

 protected:
  // The base class computes the child's sizes first. Only the natural width is then capped, so GTK
  // never allocates less than the real minimum.
  void get_preferred_width_vfunc(int& minimum, int& natural) const override {
    Gtk::Box::get_preferred_width_vfunc(minimum, natural);
    // With minimum 80, natural 400 and width_ 220, natural becomes max(80, min(400, 220)) = 220.
    // With minimum 250, it stays at 250, because the cap never goes below the minimum.
    natural = std::max(minimum, std::min(natural, width_));
  }

 private:
  // The cap in pixels. It is fixed at construction.
  int width_;
};

// Each widget is built through Keep::make, so the references handed to containers stay valid for
// as long as the window exists.
class Gallery : public Gtk::Window, private velto::shell::Keep {
 public:
  // Delay between the window being mapped and settle running, so the page has been laid out before
  // it is scrolled or focused.
  static constexpr int SETTLE_MS = 400;

  // Members are built in declaration order, so theme_ exists before any widget. media_ is given
  // scroller_, which is declared above it and is therefore already built.
  explicit Gallery(const Options& options)
      : theme_(Gdk::Screen::get_default(), rootUnitFor(options.width, options.height)),
        page_(Gtk::ORIENTATION_VERTICAL, space::S_6),
        media_(*this, scroller_),
        rings_(*this),
        options_(options) {
    set_title("Zaru – galerie prvků");
    set_default_size(options.width, options.height);
    move(0, 0);
    get_style_context()->add_class(css::PAGE);
    // Whenever the window's media reports a new root unit, the theme is updated with it, so the
    // sizes follow a resized window.
    media_.signalChanged().connect([this] { theme_.setRootUnit(media_.rootUnit()); });

    page_.set_border_width(space::S_6);
    // No horizontal scrolling, so the page is held to the window's width and each FlowBox has to
    // wrap its examples. Vertical scrolling appears only when needed.
    scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller_.add(page_);
    add(scroller_);

    // Each section packs onto page_ in turn, so this order is the order from top to bottom.
    // buttonSection sets focused_ and tileSection sets focusedTile_. settle dereferences one of
    // them, so both calls have to stay.
    typeSection();
    chipSection();
    buttonSection();
    bibSection();
    fieldSection();
    groupSection();
    tabsSection();
    tileSection();
    attentionSection();
    iconSection();

    // After the first layouts, so the page has its height.
    signal_map().connect(
        [this] { Glib::signal_timeout().connect([this] { return settle(); }, SETTLE_MS); });
    // Everything packed so far is shown in one pass after the sections are built.
    show_all();
    useDocumentLanguage(*this);
  }

 private:
  // A width that still fits a phone's page.
  int fit(int px) const { return std::min(px, options_.width - 2 * space::S_6 - space::S_4); }

  // A section: its eyebrow, then a wrapping row of examples on a sheet.
  Gtk::FlowBox& section(const Glib::ustring& title) {
    // An eyebrow in the ink-2 tone heads each section. Like every example widget, it is owned
    // through make.
    auto& heading = make<Text>(title, TextVariant::Eyebrow);
    heading.setTone(TextTone::Ink2);
    page_.pack_start(heading, Gtk::PACK_SHRINK);
    auto& flow = make<Gtk::FlowBox>();
    flow.set_selection_mode(Gtk::SELECTION_NONE);
    flow.set_homogeneous(false);
    flow.set_column_spacing(space::S_6);
    flow.set_row_spacing(space::S_5);
    // Up to 12 examples share a line. Examples of different widths keep their own size because the
    // FlowBox is not homogeneous.
    flow.set_max_children_per_line(12);
    // The section is aligned to the top rather than stretched, so its height is only what its rows
    // need.
    flow.set_valign(Gtk::ALIGN_START);
    // PACK_SHRINK keeps each section at its natural height, and the page stacks the sections one
    // after another.
    page_.pack_start(flow, Gtk::PACK_SHRINK);
    return flow;
  }

  // One example: a small caption over the control.
  void example(Gtk::FlowBox& flow, const Glib::ustring& caption, Gtk::Widget& control) {
    // Each example is a vertical box with the caption above the control.
    auto& box = make<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, space::S_2);
    auto& label = make<Text>(caption);
    // Captions are drawn in the ink-3 tone at the extra-small size, so they stay quieter than the
    // controls they label.
    label.setTone(TextTone::Ink3);
    label.setSize(TextSize::Xs);
    box.pack_start(label, Gtk::PACK_SHRINK);
    box.pack_start(control, Gtk::PACK_SHRINK);
    // Aligned to the start, the control keeps its natural width instead of stretching to a caption
    // that is wider than it.
    control.set_halign(Gtk::ALIGN_START);
    // The FlowBox wraps the box in its own child row. The box itself stays owned by Keep.
    flow.add(box);
  }

  void typeSection() {
    auto& flow = section("Písmo a Text");
    struct V {
      const char* caption;
      const char* text;
      TextVariant variant;
    };
    // The sample strings mix Czech diacritics, dashes, digits and a decimal comma, so each variant
    // is seen with the glyphs it will meet.
    for (const V& v : {V{"body", "Přihláška č. 12 — Žlutý kůň", TextVariant::Body},
                       V{"label", "Kategorie", TextVariant::Label},
                       V{"name", "TJ Sokol Říčany – Hvězdičky", TextVariant::Name},
                       V{"num", "0123456789 8,50", TextVariant::Num},
                       V{"eyebrow (text „na ploše“)", "na ploše", TextVariant::Eyebrow}}) {
      example(flow, v.caption, make<Text>(v.text, v.variant));
    }
    // The same sentence is shown in both secondary tones side by side, for comparison.
    for (auto [caption, tone] :
         {std::pair{"tón ink-2", TextTone::Ink2}, std::pair{"tón ink-3", TextTone::Ink3}}) {
      auto& t = make<Text>("Sekundární text");
      t.setTone(tone);
      example(flow, caption, t);
    }
    struct S {
      const char* caption;
      TextSize size;
    };
    for (const S& s : {S{"xs", TextSize::Xs}, S{"sm", TextSize::Sm}, S{"md", TextSize::Md},
                       S{"lg", TextSize::Lg}, S{"xl", TextSize::Xl}, S{"2xl", TextSize::X2l},
                       S{"num", TextSize::Num}, S{"hero", TextSize::Hero}}) {
      // Sizes that compare at or above Num, which here are num and hero, show digits only in the
      // Num variant. The smaller sizes show "Aa 12" in Body.
      auto& t = make<Text>(s.size >= TextSize::Num ? "12" : "Aa 12",
                           s.size >= TextSize::Num ? TextVariant::Num : TextVariant::Body);
      t.setSize(s.size);
      // Captions are built as std::string and converted when passed to example.
      example(flow, std::string("velikost ") + s.caption, t);
    }
  }

  void chipSection() {
    auto& flow = section("Chip");
    struct C {
      Tone tone;
      const char* word;
      Glyph icon;
    };
    // There is one entry for each Tone, each with its own word and glyph. The same table feeds
    // both loops below.
    const C chips[] = {{Tone::Ok, "Připojeno", Glyph::CircleCheck},
                       {Tone::Warn, "Spojení kolísá", Glyph::TriangleAlert},
                       {Tone::Err, "Spojení přerušené", Glyph::CircleX},
                       {Tone::Info, "Nová kategorie", Glyph::Info},
                       {Tone::Mute, "Čeká", Glyph::Hourglass},
                       {Tone::Live, "Na ploše", Glyph::Megaphone}};
    for (const C& c : chips) {
      // The caption is the tone's name from toneName, and the chip uses the default fill.
      example(flow, std::string(toneName(c.tone)), make<Chip>(c.tone, c.word, c.icon));
    }
    for (const C& c : chips) {
      // The fourth argument, true, asks for the plain form of the same chip.
      example(flow, std::string(toneName(c.tone)) + " plain",
              make<Chip>(c.tone, c.word, c.icon, true));
    }
    // std::nullopt as the glyph gives a chip without an icon, here in the plain mute form.
    example(flow, "mute plain bez ikony", make<Chip>(Tone::Mute, "Nezahájeno", std::nullopt, true));
    example(flow, "bez ikony", make<Chip>(Tone::Info, "Jen slovo"));
    auto& longChip = make<Chip>(Tone::Warn, "Velmi dlouhé slovo, které se nevejde do místa",
                                Glyph::TriangleAlert);
    // The long warning chip is held to 220 px, so it cannot take its natural width and has to show
    // its cut form.
    example(flow, "zkrácené výpustkou", make<Clamp>(longChip, 220));
    auto& wrapped =
        make<Chip>(Tone::Err, "Plain slovo se zalamuje na další řádek", Glyph::CircleX, true);
    // The plain chip is held to 200 px instead, for the wrapped form named in its caption.
    example(flow, "plain zalomené", make<Clamp>(wrapped, 200));
  }

  void buttonSection() {
    auto& flow = section("Button");
    struct V {
      const char* caption;
      ButtonVariant variant;
    };
    // Each variant gets a normal, a hover and a pressed example.
    const V variants[] = {{"primary", ButtonVariant::Primary},
                          {"secondary", ButtonVariant::Secondary},
                          {"quiet", ButtonVariant::Quiet},
                          {"danger", ButtonVariant::Danger},
                          {"inverse", ButtonVariant::Inverse}};
    for (const V& v : variants) {
      auto& b = make<Button>("Potvrdit", v.variant);
      b.setIcon(Glyph::Check);
      example(flow, v.caption, b);
      auto& hover = make<Button>("Pod ukazatelem", v.variant);
      // Passing false adds the prelight flag without clearing the existing flags, so the button is
      // drawn as hovered without a pointer over it.
      hover.control().set_state_flags(Gtk::STATE_FLAG_PRELIGHT, false);
      example(flow, std::string(v.caption) + " :hover", hover);
      auto& down = make<Button>("Stisknuto", v.variant);
      // Prelight and active together are drawn as pressed under the pointer.
      down.control().set_state_flags(Gtk::STATE_FLAG_PRELIGHT | Gtk::STATE_FLAG_ACTIVE, false);
      example(flow, std::string(v.caption) + " :active", down);
    }
    // The toggle is shown on-state for the first four variants only: primary, secondary, quiet and
    // danger. Inverse is left out.
    for (const V& v : {variants[0], variants[1], variants[2], variants[3]}) {
      auto& t = make<Button>("Přítomen", v.variant);
      t.setIcon(Glyph::UserRoundCheck);
      t.setPressed(true);
      example(flow, std::string(v.caption) + " přepínač zapnutý", t);
    }
    // A button made with only a label, using Button's default variant, shows the toggle switched
    // off.
    auto& off = make<Button>("Přítomen");
    off.setIcon(Glyph::UserRoundCheck);
    off.setPressed(false);
    example(flow, "přepínač vypnutý", off);

    struct Sz {
      const char* caption;
      ButtonSize size;
      const char* label;
    };
    for (const Sz& s :
         {Sz{"sm", ButtonSize::Sm, "Rozumím"}, Sz{"md", ButtonSize::Md, "Uložit"},
          Sz{"lg", ButtonSize::Lg, "Odeslat"}, Sz{"hero", ButtonSize::Hero, "Zavolat č. 12"}}) {
      // The two larger sizes are primary buttons and sm and md are secondary ones, so each size
      // appears in a typical role.
      auto& b = make<Button>(s.label,
                             s.size == ButtonSize::Lg || s.size == ButtonSize::Hero
                                 ? ButtonVariant::Primary
                                 : ButtonVariant::Secondary,
                             s.size);
      if (s.size == ButtonSize::Hero) b.setIcon(Glyph::Megaphone);
      if (s.size == ButtonSize::Lg) b.setIcon(Glyph::Send);
      example(flow, std::string("velikost ") + s.caption, b);
    }
    // This button has a working label set but is not loading, for the caption that compares its
    // width with the working label.
    auto& idle = make<Button>("Uložit");
    idle.setIcon(Glyph::Check);
    idle.setLoadingLabel("Ukládá se na server");
    example(flow, "před prací (šířka pracovního popisku)", idle);
    auto& busy = make<Button>("Uložit");
    busy.setIcon(Glyph::Check);
    busy.setLoadingLabel("Ukládá se na server");
    busy.setLoading(true);
    example(flow, "pracuje", busy);
    // No setLoadingLabel is called here, so the loading state shows whatever label Button uses on
    // its own.
    auto& busyPrimary = make<Button>("Odeslat", ButtonVariant::Primary, ButtonSize::Lg);
    busyPrimary.setLoading(true);
    example(flow, "primary pracuje (výchozí popisek)", busyPrimary);
    // A disabled primary button with a reason set next to a disabled danger button without one.
    auto& disabled = make<Button>("Potvrdit start", ButtonVariant::Primary);
    disabled.setDisabled(true);
    disabled.setReason("Nejdřív zavolejte další start.");
    example(flow, "zakázané s důvodem", disabled);
    auto& disabledSecondary = make<Button>("Smazat", ButtonVariant::Danger);
    disabledSecondary.setIcon(Glyph::Delete);
    disabledSecondary.setDisabled(true);
    example(flow, "danger zakázané", disabledSecondary);
    // A button with no text, only an X glyph. The accessible label gives it a name that a screen
    // reader can announce.
    auto& close = make<Button>();
    close.setIcon(Glyph::X);
    close.setAccessibleLabel("Zavřít");
    example(flow, "jen ikona („Zavřít“)", close);
    // An empty label with the quiet variant gives a quiet icon-only button.
    auto& quietIcon = make<Button>("", ButtonVariant::Quiet);
    quietIcon.setIcon(Glyph::Settings2);
    quietIcon.setAccessibleLabel("Nastavení");
    example(flow, "jen ikona, quiet", quietIcon);
    // The pointer is kept for settle, which gives this button the keyboard focus unless
    // --focus-tile is passed. It stays valid because Keep owns the button.
    focused_ = &make<Button>("Klávesnicový fokus", ButtonVariant::Secondary);
    focused_->setIcon(Glyph::Keyboard);
    example(flow, "fokus z klávesnice", *focused_);
    auto& block = make<Button>("Celá šířka (block)", ButtonVariant::Primary);
    block.setBlock(true);
    // fit caps the requested 320 px at the window width minus the page's two borders and one more
    // gap, so the block button does not run past a narrow window.
    block.set_size_request(fit(320), -1);
    example(flow, "block", block);
  }

  void bibSection() {
    auto& flow = section("Bib");
    struct B {
      const char* caption;
      BibSize size;
    };
    // The same three-digit number appears at every size, so only the size changes between these
    // examples.
    for (const B& b : {B{"xs", BibSize::Xs}, B{"sm", BibSize::Sm}, B{"md", BibSize::Md},
                       B{"lg", BibSize::Lg}, B{"xl", BibSize::Xl}}) {
      example(flow, b.caption, make<Bib>(128, b.size));
    }
    auto& live = make<Bib>(7, BibSize::Lg);
    live.setLive(true);
    example(flow, "live (na ploše)", live);
    auto& muted = make<Bib>(23, BibSize::Lg);
    muted.setMuted(true);
    example(flow, "muted", muted);
    auto& struck = make<Bib>(41, BibSize::Lg);
    struck.setStruck(true);
    example(flow, "struck", struck);
    // A four-digit number at md shows how the bib takes a wider number.
    auto& wide = make<Bib>(1024, BibSize::Md);
    example(flow, "čtyři číslice", wide);
    auto& liveXl = make<Bib>(12, BibSize::Xl);
    liveXl.setLive(true);
    example(flow, "xl live", liveXl);
  }

  void fieldSection() {
    auto& flow = section("Input a Select");
    auto& plain = make<Input>("Jméno zařízení");
    plain.setHint("Jak se zařízení ukáže v seznamu.");
    // The placeholder is set on the entry that Input exposes, not on Input itself.
    plain.entry().set_placeholder_text("např. Stůl 1 vlevo");
    plain.set_size_request(fit(300), -1);
    example(flow, "field s nápovědou", plain);
    auto& error = make<Input>("Kód pro spárování");
    // The text is set before the error, so the field shows a value together with its error
    // message.
    error.entry().set_text("AB12");
    error.setError("Kód má osm znaků.");
    error.set_size_request(fit(300), -1);
    example(flow, "field s chybou", error);
    auto& disabled = make<Input>("Soutěž");
    disabled.entry().set_text("Mistrovství ČR 2026");
    disabled.setDisabled(true);
    disabled.set_size_request(fit(300), -1);
    example(flow, "field zakázané", disabled);
    auto& code = make<Input>("Kód");
    code.setMono(true);
    // A monospace value at the 2xl size, as a pairing code would be shown.
    code.setValueSize(TextSize::X2l);
    code.entry().set_text("7KQ4-M2XD");
    code.set_size_request(fit(360), -1);
    example(flow, "mono 2xl (párovací kód)", code);
    auto& cell = make<Input>("Technika", InputVariant::Cell);
    cell.entry().set_text("8,50");
    // The 96 px request together with 4 width characters keeps the cell entry narrow. Without
    // setting the width characters, the entry's own natural width could push past 96.
    cell.set_size_request(96, -1);
    cell.entry().set_width_chars(4);
    example(flow, "cell", cell);
    auto& cellError = make<Input>("Choreografie", InputVariant::Cell);
    cellError.entry().set_text("12,5");
    cellError.setError("Max 10");
    cellError.set_size_request(96, -1);
    cellError.entry().set_width_chars(4);
    example(flow, "cell s chybou", cellError);

    auto& select = make<Select>("Role zařízení");
    // Two groups of options. setValue picks a key from the first group, so the select opens
    // showing the second function's label.
    select.setGroups({{"Funkce", {{"moderator", "Moderátor"}, {"head_judge", "Předseda poroty"}}},
                      {"Místa u stolů", {{"station:1:plus:1", "Stůl 1 · Plusový porotce 1"}}}});
    select.setValue("head_judge");
    select.setHint("Skupiny Funkce a Místa u stolů.");
    select.set_size_request(fit(320), -1);
    example(flow, "select se skupinami", select);
    auto& selectError = make<Select>("Den");
    // No value is set, so the error is shown on a select with nothing chosen.
    selectError.setOptions({{"1", "Sobota"}, {"2", "Neděle"}});
    selectError.setError("Vyberte den.");
    selectError.set_size_request(fit(240), -1);
    example(flow, "select s chybou", selectError);
    auto& selectOff = make<Select>("Den");
    selectOff.setOptions({{"1", "Sobota"}, {"2", "Neděle"}});
    selectOff.setValue("2");
    // A value is chosen first and the select is then disabled, so the disabled look is shown with
    // a selection in place.
    selectOff.setDisabled(true);
    selectOff.set_size_request(fit(240), -1);
    example(flow, "select zakázaný", selectOff);
  }

  void groupSection() {
    auto& flow = section("Segmented");
    // The third argument is the key that starts selected. An empty {} in place of a glyph means
    // that option has no icon.
    example(flow, "bez ikon, zvoleno B",
            make<Segmented>("Písmena",
                            std::vector<SegmentedOption>{
                                {"a", "Áčko", {}}, {"b", "Béčko", {}}, {"c", "Céčko", {}}},
                            "b"));
    example(flow, "s ikonami",
            make<Segmented>("Zobrazení",
                            std::vector<SegmentedOption>{{"list", "Seznam", Glyph::List},
                                                         {"cols", "Sloupce", Glyph::Columns2}},
                            "cols"));
    auto& off = make<Segmented>(
        "Den", std::vector<SegmentedOption>{{"1", "Sobota", {}}, {"2", "Neděle", {}}}, "1");
    off.setDisabled(true);
    example(flow, "zakázané", off);
    auto& block = make<Segmented>(
        "Kdo posouvá",
        std::vector<SegmentedOption>{{"mod", "Moderátor", {}}, {"head", "Předseda", {}}}, "mod");
    // Block mode is combined with a fitted size request, so the segments share a known width.
    block.setBlock(true);
    block.set_size_request(fit(360), -1);
    example(flow, "block", block);
  }

  void tabsSection() {
    auto& flow = section("Tabs");
    std::vector<TabItem> items{{"flow", "Průběh", {}},
                               {"checkin", "Prezence", {}},
                               {"devices", "Zařízení", {}},
                               {"codes", "Kódy", {}},
                               {"log", "Záznam", {}}};
    // The third argument selects the tab with that key when the example starts.
    auto& top = make<Tabs>("Části", items, "checkin");
    auto& content = make<Text>("Obsah karty Prezence. Panel může převzít fokus.");
    top.setContent(content);
    top.set_size_request(fit(520), 160);
    example(flow, "nahoře", top);
    // Seven tabs inside at most 340 px do not fit, which triggers the overflow case that the
    // caption describes.
    std::vector<TabItem> many{{"flow", "Průběh", {}},      {"checkin", "Prezence", {}},
                              {"devices", "Zařízení", {}}, {"codes", "Kódy", {}},
                              {"log", "Záznam", {}},       {"results", "Výsledky", {}},
                              {"map", "Mapa míst", {}}};
    auto& wide = make<Tabs>("Části", many, "results");
    auto& wideContent = make<Text>("Karet je víc, než se vejde: řada se posouvá do strany.");
    // The content wraps because the tabs request less width than the sentence needs.
    wideContent.set_line_wrap(true);
    wide.setContent(wideContent);
    wide.set_size_request(fit(340), 180);
    example(flow, "nahoře, přetéká", wide);
    std::vector<TabItem> phone{{"flow", "Průběh", Glyph::ListChecks},
                               {"checkin", "Prezence", Glyph::UserRoundCheck},
                               {"devices", "Zařízení", Glyph::TabletSmartphone},
                               {"log", "Záznam", Glyph::ScrollText}};
    // Bottom placement with a glyph on every tab, as the phone layout uses.
    auto& bottom = make<Tabs>("Části", phone, "devices", TabsPlacement::Bottom);
    auto& bottomContent = make<Text>("Obsah části Zařízení.");
    bottom.setContent(bottomContent);
    bottom.set_size_request(fit(360), 160);
    example(flow, "dole (telefon)", bottom);
  }

  void tileSection() {
    auto& flow = section("Tile");
    auto& open = make<Tile>("Prezence", Glyph::UserRoundCheck);
    // Kept for settle, which focuses this tile's open button when --focus-tile is passed.
    focusedTile_ = &open;
    open.setOpenHint("otevře kartu Prezence");
    // An empty handler is enough to make the tile openable. The err tile below gets none and is
    // captioned as read-only.
    open.setOnOpen([] {});
    open.body().pack_start(make<Chip>(Tone::Ok, "42 přítomno", Glyph::CircleCheck, true),
                           Gtk::PACK_SHRINK);
    open.body().pack_start(make<Chip>(Tone::Mute, "3 chybí", std::nullopt, true), Gtk::PACK_SHRINK);
    open.body().show_all();
    open.set_size_request(fit(300), 150);
    example(flow, "otevírá se", open);

    auto& warn = make<Tile>("Zařízení", Glyph::TabletSmartphone);
    warn.setOpenHint("otevře kartu Zařízení");
    warn.setOnOpen([] {});
    warn.setTone(TileTone::Warn);
    auto& aside = make<Button>("Spárovat", ButtonVariant::Secondary, ButtonSize::Sm);
    // The aside button is passed by pointer. It is owned by Keep, not by the tile.
    warn.setAside(&aside);
    warn.body().pack_start(make<Chip>(Tone::Warn, "2 nepřipojena", Glyph::TriangleAlert, true),
                           Gtk::PACK_SHRINK);
    warn.body().show_all();
    warn.set_size_request(fit(300), 150);
    example(flow, "warn s aside", warn);

    auto& err = make<Tile>("Server", Glyph::ServerCrash);
    err.setTone(TileTone::Err);
    err.body().pack_start(make<Chip>(Tone::Err, "Zastaralý server", Glyph::ServerCrash, true),
                          Gtk::PACK_SHRINK);
    err.body().show_all();
    err.set_size_request(fit(300), 150);
    example(flow, "err, jen ke čtení", err);

    auto& scroll = make<Tile>("Záznam", Glyph::ScrollText);
    scroll.setOnOpen([] {});
    scroll.setOpenHint("otevře kartu Záznam");
    // Twelve rows inside a 200 px tall tile with scrolling turned on, so the body overflows as its
    // caption describes.
    scroll.setScroll(true);
    for (int i = 1; i <= 12; ++i) {
      scroll.body().pack_start(make<Text>("Řádek záznamu " + std::to_string(i)), Gtk::PACK_SHRINK);
    }
    scroll.body().show_all();
    scroll.set_size_request(fit(300), 200);
    example(flow, "scroll, přetéká (konec mizí)", scroll);
  }

  void attentionSection() {
    auto& flow = section("Pozornost");
    struct A {
      const char* caption;
      AttentionKind kind;
      AttentionShape shape;
    };
    for (const A& a : {A{"glow live", AttentionKind::Live, AttentionShape::Glow},
                       A{"glow ok", AttentionKind::Ok, AttentionShape::Glow},
                       A{"pop live", AttentionKind::Live, AttentionShape::Pop},
                       A{"flash warn", AttentionKind::Warn, AttentionShape::Flash},
                       A{"flash err", AttentionKind::Err, AttentionShape::Flash}}) {
      Gtk::Widget* element;
      // A pop impulse is shown on a live bib. The glow and flash impulses are shown on an info
      // chip.
      if (a.shape == AttentionShape::Pop) {
        auto& bib = make<Bib>(12, BibSize::Lg);
        bib.setLive(true);
        element = &bib;
      } else {
        auto& chip = make<Chip>(Tone::Info, "Nové upozornění", Glyph::Info);
        element = &chip;
      }
      // Each element gets its own bordered box, so there is a margin of S_3 around whatever the
      // impulse draws.
      auto& frame = make<Gtk::Box>();
      frame.set_border_width(space::S_3);
      frame.pack_start(*element, Gtk::PACK_SHRINK);
      // The caption includes the frozen moment, for example "glow live v 150 ms" with the
      // defaults.
      example(flow, std::string(a.caption) + " v " + std::to_string(options_.attentionMs) + " ms",
              frame);
      // Each of these impulses is driven by frozen_, and its pointer is stored so that settle can
      // play all of them once the page is on screen.
      frozenPlays_.push_back(&make<Attention>(*element, a.kind, a.shape, frozen_));
    }
    auto& target = make<Button>("Cíl");
    auto& replay = make<Button>("Přehrát glow", ButtonVariant::Quiet);
    // This example runs on the real GLib clock, so its impulse plays through in real time.
    auto& live = make<Attention>(target, AttentionKind::Ok, AttentionShape::Glow, clock_);
    // The lambda captures live by reference, which is safe only because Keep owns it for the
    // window's lifetime.
    replay.signalPress().connect([&live] { live.play(); });
    auto& row = make<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, space::S_4);
    row.set_border_width(space::S_3);
    row.pack_start(target, Gtk::PACK_SHRINK);
    row.pack_start(replay, Gtk::PACK_SHRINK);
    example(flow, "živě", row);
  }

  void iconSection() {
    auto& flow = section("Ikony");
    // One cell for each entry in ALL_GLYPHS. Each cell shows the glyph at 24 px over its file
    // name.
    for (Glyph glyph : ALL_GLYPHS) {
      auto& box = make<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, space::S_1);
      // Every cell requests 112 px, so the icon grid lines up into even columns.
      box.set_size_request(112, -1);
      box.pack_start(make<Icon>(glyph, 24), Gtk::PACK_SHRINK);
      auto& name = make<Text>(std::string(glyphFileName(glyph)));
      name.setSize(TextSize::Xs);
      name.setTone(TextTone::Ink2);
      name.set_xalign(0.5);
      box.pack_start(name, Gtk::PACK_SHRINK);
      flow.add(box);
    }
  }

  // Once shown: the frozen impulses play, the keyboard focus sits on its
  // example, and the page scrolls where it was asked to.
  bool settle() {
    // The plays start while the frozen clock reads 0. The clock is then moved to attentionMs and
    // never moved again, and its timers never fire.
    frozen_.set(0);
    for (Attention* attention : frozenPlays_) attention->play();
    frozen_.set(options_.attentionMs);
    if (options_.focusTile) {
      // The focus target depends on --focus-tile. Both pointers are filled while the constructor
      // builds the sections.
      focusedTile_->openButton().grab_focus();
    } else {
      focused_->control().grab_focus();
    }
    // The focus ring is drawn even though no key has been pressed in the window.
    set_focus_visible(true);
    auto adjustment = scroller_.get_vadjustment();
    // The requested offset is capped at upper minus page size, the furthest the page can scroll.
    // For example, with upper 3000 and page 800, a request of 5000 becomes 2200.
    adjustment->set_value(
        std::min<double>(options_.scroll, adjustment->get_upper() - adjustment->get_page_size()));
    // Returning false removes the timeout, so settle runs once per mapping.
    return false;
  }

  // Declared first, so the theme is built before any widget that is styled by it.
  Theme theme_;
  // Must be declared before media_, which takes it in its constructor.
  Gtk::ScrolledWindow scroller_;
  Gtk::Box page_;
  WindowMedia media_;
  KeyboardFocusRings rings_;
  Options options_;
  velto::platform::GlibExecutor clock_;
  // Shared by all the frozen attention examples. The live example uses clock_ instead.
  FrozenClock frozen_;
  // Non-owning pointers. Keep owns the Attention objects they point to.
  std::vector<Attention*> frozenPlays_;
  Button* focused_ = nullptr;
  Tile* focusedTile_ = nullptr;
};

// Options the parser does not recognise are ignored, and any missing value leaves the default in
// place.
Options parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Returns the next argument and steps past it, or an empty string when the flag is the last
    // argument.
    auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (arg == "--size") {
      std::string size = value();
      // "1024x600" sets both the width and the height. "900" sets only the width. A string that
      // does not start with a number leaves both defaults unchanged.
      std::sscanf(size.c_str(), "%dx%d", &options.width, &options.height);
    } else if (arg == "--scroll") {
      // atoi gives 0 for a value that is not a number, so a bad --scroll value leaves the page at
      // the top.
      options.scroll = std::atoi(value().c_str());
    } else if (arg == "--reduced-motion") {
      options.reducedMotion = true;
    } else if (arg == "--focus-tile") {
      options.focusTile = true;
    } else if (arg == "--attention-ms") {
      // A bad value, or no value, gives 0, which freezes the impulses at their start.
      options.attentionMs = std::atoi(value().c_str());
    }
  }
  return options;
}

}  // namespace

// runGallery parses the options, applies --reduced-motion and runs the window. It returns 1 if
// there is no display or an exception is thrown.
int main(int argc, char** argv) {
  return velto::shell::runGallery<Gallery>("kit-gallery", "cz.orsav.VeltoHall.KitGallery", argc,
                                           argv, parse);
}
