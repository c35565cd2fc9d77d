/*
 * Turns a seat view into the words and decisions both judge screens draw, with no GTK. `Chosen`
 * ties a judge's pick of a start to the start that was current when the pick was made, so a new
 * start on the floor drops the pick. The confirm functions read the view's category, `can_confirm`
 * flag and the outbox to build the button, its reason and the "category.confirm" command.
 * `frameShows` chooses loading, error, empty or content, and `seatBanners` builds the category's
 * sentences in a fixed order.
 */
#include "screens/judge/seat_logic.hpp"

#include "judge/progress.hpp"
#include "live/holds.hpp"
#include "screens/moderator/moderator_logic.hpp"
#include "shared/live/labels.hpp"

namespace velto::screens::judging {

// Returns the first entry flagged current; any later entry with the flag is ignored.
std::optional<std::string> currentEntry(const shared::SeatView& view) {
  for (const auto& e : view.entries)
    if (e.current) return e.entry;
  return std::nullopt;
}

std::optional<std::string> Chosen::picked(const shared::SeatView* view) const {
  // A pick made while entry A was current is dropped once the current entry is B or none;
  // optionals compare equal when both are none, so a pick made with no current start counts while
  // none is current.
  if (!view || !pick_ || pick_->at != currentEntry(*view)) return std::nullopt;
  // The picked start must still be listed in the view, otherwise the pick gives none.
  for (const auto& e : view->entries)
    if (e.entry == pick_->entry) return e.entry;
  return std::nullopt;
}

std::optional<std::string> Chosen::entry(const shared::SeatView* view) const {
  if (!view) return std::nullopt;
  // Fallback order: a valid pick, then the current start, then the first listed start, and none
  // only for a view without entries.
  if (auto pick = picked(view)) return pick;
  if (auto current = currentEntry(*view)) return current;
  if (!view->entries.empty()) return view->entries.front().entry;
  return std::nullopt;
}

void Chosen::choose(const shared::SeatView* view, std::string entry) {
  // Without a view the pick's `at` is none, so it counts only while a later view has no current
  // start.
  pick_ = Pick{std::move(entry), view ? currentEntry(*view) : std::nullopt};
}

bool confirmSending(const live::Outbox& outbox, const shared::SeatView& view,
                    const judge::Acting* acting) {
  if (!view.category) return false;
  return live::confirmSending(outbox, *view.category, judge::actingStation(acting));
}

bool canConfirm(const shared::SeatView& view, bool sending) {
  return view.can_confirm && !sending;
}

CommandDraft confirmCommand(const shared::SeatView& view, const judge::Acting* acting) {
  // A missing category or panel is sent as an empty string rather than left out.
  nlohmann::json data = {{"category", view.category.value_or("")},
                         {"panel", view.panel.value_or("")}};
  judge::addActing(data, acting);
  return {"category.confirm", std::move(data)};
}

std::optional<std::string> confirmReason(const shared::SeatView& view, bool sending) {
  // No reason while sending, and none while the button may be pressed.
  if (sending || canConfirm(view, sending)) return std::nullopt;
  const auto progress = judge::seatProgress(view);
  // Remaining starts take priority over the general sentence, which is left for a disabled button
  // with nothing remaining.
  if (!progress.remaining.empty()) return "Zbývá č. " + judge::numberRuns(progress.remaining);
  return "Kategorii zatím nejde potvrdit.";
}

ConfirmDialogWords confirmDialogWords(const shared::SeatView& view) {
  return {"Potvrdit kategorii?", "Potvrdit kategorii",
          "Hodnocení kategorie " + view.category_name + " za " +
              shared::stationLabel(view.station) +
              " se zamkne. Pak ho může změnit jen předseda poroty."};
}

std::optional<std::string> frameContext(const shared::SeatView* view) {
  // An empty category name is treated like a missing view.
  if (!view || view->category_name.empty()) return std::nullopt;
  if (view->panel_name.empty()) return view->category_name;
  return view->panel_name + " · " + view->category_name;
}

FrameShows frameShows(const shared::SeatView* view, bool failed) {
  // `failed` matters only before any view has arrived; once a view exists the frame shows empty or
  // content.
  if (!view) return failed ? FrameShows::Error : FrameShows::Loading;
  if (!view->category) return FrameShows::Empty;
  return FrameShows::Content;
}

std::string actingTitle(const shared::Station& station, bool phone) {
  // The phone form drops "Jednáte za" and gives the table number with the seat code built from the
  // seat kind and position.
  if (phone)
    return "Stůl " + std::to_string(station.table) + " · " +
           seatCode(shared::Seat{station.seat_kind, station.seat_position});
  return "Jednáte za " + shared::stationLabel(station);
}

ProgressWords progressWords(const shared::SeatView& view) {
  const auto progress = judge::seatProgress(view);
  return {std::to_string(progress.done), std::to_string(progress.total)};
}

std::vector<SeatBanner> seatBanners(const shared::SeatView& view, const judge::Acting* acting,
                                    const std::string& what) {
  using shared::Tone;
  std::vector<SeatBanner> out;
  // Banners are appended in the order not seated, earlier category, confirmed, behind; several can
  // be shown at once.
  if (!view.seated)
    out.push_back({BannerKind::NotSeated,
                   Tone::Info,
                   "",
                   "V této kategorii toto místo nehodnotí. Blok potřebuje méně porotců.",
                   {}});
  if (acting && acting->category)
    out.push_back({BannerKind::Earlier,
                   Tone::Info,
                   "",
                   "Dohodnocujete předchozí kategorii.",
                   {{"Zpět na otevřenou kategorii", std::nullopt}}});
  // Confirmation is reported only for a seated place: a warning with an open lock while acting,
  // else an ok with a lock.
  if (view.seated && view.confirmed) {
    if (acting)
      out.push_back({BannerKind::ConfirmedActing,
                     Tone::Warn,
                     "lock-open",
                     "Toto místo už kategorii potvrdilo. Jako předseda poroty můžete " + what +
                         " ještě změnit.",
                     {}});
    else
      out.push_back(
          {BannerKind::Confirmed,
           Tone::Ok,
           "lock",
           "Kategorie je za toto místo potvrzená; změnit " + what + " může jen předseda poroty.",
           {}});
  }
  if (!view.behind.empty()) {
    if (acting) {
      SeatBanner banner{BannerKind::BehindActing,
                        Tone::Warn,
                        "",
                        "Z předchozí kategorie toto místo ještě nehodnotilo:",
                        {}};
      for (const auto& e : view.behind) {
        // An unknown category id falls back to the word "kategorie"; each behind start gets its
        // own button that opens its category.
        const auto c = view.categories.find(e.category);
        const std::string category = c == view.categories.end() ? "kategorie" : c->second;
        banner.buttons.push_back(
            {"Dohodnotit " + judge::startName(view, e.entry) + " (" + category + ")", e.category});
      }
      out.push_back(std::move(banner));
    } else {
      std::string starts;
      // Without acting, the start names are joined with ", " into one sentence with no buttons.
      for (const auto& e : view.behind)
        starts += (starts.empty() ? "" : ", ") + judge::startName(view, e.entry);
      out.push_back({BannerKind::Behind,
                     Tone::Warn,
                     "",
                     "V předchozí kategorii ještě čeká na hodnocení " + starts +
                         ". Dohodnotí to předseda poroty.",
                     {}});
    }
  }
  return out;
}

std::string bandName(const shared::SeatView& view, const std::optional<std::string>& entry) {
  if (!entry) return "Starty kategorie";
  return judge::startName(view, *entry) + ". Starty kategorie";
}

std::string entryRowName(const shared::SeatView& view, const std::string& entry,
                         const EntryState& state) {
  std::string name = judge::startName(view, entry);
  // An empty word leaves just the start's name.
  if (!state.word.empty()) name += ", " + state.word;
  return name;
}

std::string bandTitle(const shared::SeatView& view, const std::optional<std::string>& entry) {
  if (!entry) return "Vyberte start";
  const auto name = view.names.find(*entry);
  // A start missing from `names` is titled "Start".
  return name == view.names.end() ? std::string("Start") : name->second.title;
}

}  // namespace velto::screens::judging
