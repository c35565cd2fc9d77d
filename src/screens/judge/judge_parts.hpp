#pragma once

// The parts both judge screens are built from: the frame around a place's
// work with the acting band, the category bar with its progress and
// "Potvrdit kategorii", the sentences about the category, the list of
// starts, and the phone's band and sheet of starts. They draw what
// screens/judge/seat_logic says and decide nothing the seat view decides.

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/stack.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "judge/acting.hpp"
#include "judge/progress.hpp"
#include "live/client.hpp"
#include "platform/executor.hpp"
#include "platform/task.hpp"
#include "screens/judge/seat_logic.hpp"
#include "screens/status_report.hpp"
#include "ui/banner.hpp"
#include "ui/bib.hpp"
#include "ui/button.hpp"
#include "ui/chip.hpp"
#include "ui/confirm.hpp"
#include "ui/icons.hpp"
#include "ui/layout.hpp"
#include "ui/loading.hpp"
#include "ui/sheet.hpp"
#include "ui/states.hpp"
#include "ui/text.hpp"

namespace velto::screens::judging {

// The glyph of a Lucide name the logic gives; none for the empty name.
std::optional<ui::Glyph> glyphNamed(std::string_view name);

// The style sheet of the judge screens, following the window's root unit.
class JudgeStyle {
 public:
  explicit JudgeStyle(Gtk::Widget& owner);
  ~JudgeStyle();
  JudgeStyle(const JudgeStyle&) = delete;
  JudgeStyle& operator=(const JudgeStyle&) = delete;

 private:
  void load();
  Gtk::Widget& owner_;
  Glib::RefPtr<Gtk::CssProvider> provider_;
  int rootUnit_ = 0;
  sigc::connection hierarchy_;
  sigc::connection media_;
};

// `SeatProgress`: one mark per start and "Hotovo {done} z {total}".
class SeatProgress : public Gtk::Box {
 public:
  SeatProgress();
  void setView(const shared::SeatView& view);
  const std::vector<judge::ProgressMark>& marks() const { return marks_; }
  const Gtk::Label& words() const { return words_; }

 private:
  bool drawMarks(const Cairo::RefPtr<Cairo::Context>& cr);
  Gtk::DrawingArea strip_;
  Gtk::Label words_;
  std::vector<judge::ProgressMark> marks_;
};

// `ConfirmCategory`: the chip of a confirmed category, or the button with
// its reason; a press asks in the region's dialog and sends "category.confirm".
class ConfirmCategory : public Gtk::Box {
 public:
  ConfirmCategory(live::LiveClient& client, const judge::Acting* acting);
  void setView(const shared::SeatView& view, const live::ClientState& state);
  void setBlock(bool block);
  // The area, reason included, is at most this wide (0: no limit).
  void setMaxWidth(int px);

  ui::Button& button() { return button_; }
  ui::Chip& chip() { return chip_; }

 private:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void ask();

  live::LiveClient& client_;
  int maxWidth_ = 0;
  const judge::Acting* acting_;
  std::shared_ptr<const shared::SeatView> view_;
  ui::Button button_;
  ui::Chip chip_;
  platform::TaskScope scope_;
};

// `SeatBanners`: the sentences about the category, in their order.
class SeatBanners : public Gtk::Box {
 public:
  SeatBanners(std::string what, const judge::Acting* acting);
  void setView(const shared::SeatView& view);
  const std::vector<SeatBanner>& shown() const { return shown_; }
  std::vector<std::unique_ptr<ui::Banner>>& banners() { return banners_; }
  std::vector<std::unique_ptr<ui::Button>>& buttons() { return buttons_; }

 private:
  std::string what_;
  const judge::Acting* acting_;
  std::vector<SeatBanner> shown_;
  std::vector<std::unique_ptr<ui::Banner>> banners_;
  std::vector<std::unique_ptr<Gtk::Box>> actionBoxes_;
  std::vector<std::unique_ptr<ui::Button>> buttons_;
};

// `SeatHeader` (tablet): the category bar, then `SeatBanners`.
class SeatHeader : public Gtk::Box {
 public:
  SeatHeader(live::LiveClient& client, std::string what, const judge::Acting* acting);
  void setView(const shared::SeatView& view, const live::ClientState& state);
  void setPortrait(bool portrait);

  ui::Text& heading() { return heading_; }
  SeatProgress& progress() { return progress_; }
  ConfirmCategory& confirm() { return confirm_; }
  SeatBanners& banners() { return banners_; }

 private:
  Gtk::Box bar_;
  Gtk::Box titleColumn_;
  ui::Text heading_;
  SeatProgress progress_;
  ConfirmCategory confirm_;
  SeatBanners banners_;
};

// `EntryList`: the category's starts, one quiet button each.
class EntryList : public Gtk::Box {
 public:
  using StateOf = std::function<EntryState(const shared::SeatEntry&)>;
  EntryList();
  void setView(const shared::SeatView& view, const std::optional<std::string>& selected,
               const StateOf& stateOf);
  void setOnSelect(std::function<void(const std::string&)> onSelect);

  struct Row {
    std::string entry;
    Gtk::Button button;
    Gtk::Box content;
    ui::Bib bib{"?", ui::BibSize::Sm};
    ui::Text title;
    ui::Chip chip{shared::Tone::Info, ""};
  };
  std::vector<std::unique_ptr<Row>>& rows() { return rows_; }

 private:
  bool onKey(GdkEventKey* event, std::size_t index);
  std::vector<std::unique_ptr<Row>> rows_;
  std::function<void(const std::string&)> onSelect_;
};

// `PhoneStartBand`: the start on a phone, a button that opens the starts.
class PhoneStartBand : public Gtk::Button {
 public:
  explicit PhoneStartBand(std::string label);
  // `line`: under the title; none for the start's team.
  void setStart(const shared::SeatView& view, const std::optional<std::string>& entry,
                const std::string& figure, std::optional<std::string> line = std::nullopt);
  const ui::Text& title() const { return title_; }
  const ui::Text& figure() const { return figure_; }

 private:
  Gtk::Box content_;
  ui::Bib bib_{"?", ui::BibSize::Md};
  Gtk::Box column_;
  ui::Text title_;
  ui::Text line_;
  Gtk::Box aside_;
  ui::Text label_;
  ui::Text figure_;
  ui::Icon chevron_{ui::Glyph::ChevronRight};
};

// `StartsSheet` (phone): the category's starts from the bottom.
class StartsSheet {
 public:
  StartsSheet(platform::Executor& clock, Gtk::Widget& anchor);
  void setView(const shared::SeatView& view, const std::optional<std::string>& selected,
               const EntryList::StateOf& stateOf);
  // Under the list while seated; the sheet does not own it.
  void setConfirm(Gtk::Widget& confirm);
  void setOnSelect(std::function<void(const std::string&)> onSelect);
  void setOpen(bool open);
  ui::Sheet& sheet() { return sheet_; }
  EntryList& list() { return list_; }

 private:
  Gtk::Widget& anchor_;
  ui::Sheet sheet_;
  Gtk::Box body_;
  SeatProgress progress_;
  EntryList list_;
  Gtk::Box confirmSlot_;
  std::function<void(const std::string&)> onSelect_;
};

// `ActingBand`: "Jednáte za …" with the note and the ways out.
class ActingBand : public Gtk::Box {
 public:
  explicit ActingBand(const judge::Acting& acting);
  void setPhone(bool phone, bool portrait);
  Gtk::Entry& note() { return note_; }
  ui::Button* otherPlace() { return other_.get(); }
  ui::Button* stop() { return stop_.get(); }
  const ui::Text& title() const { return title_; }

 protected:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;

 private:
  const judge::Acting& acting_;
  Gtk::Box line_;
  ui::Icon icon_{ui::Glyph::UserCog, 24};
  ui::Text title_;
  Gtk::Entry note_;
  std::unique_ptr<ui::Button> other_;
  std::unique_ptr<ui::Button> stop_;
};

// `JudgeFrame`: the frame of both judge screens. It reports the bar's
// context and a stale read, draws the acting frame and band, and shows the
// loading, error or empty state until a view with a category gives way to
// the screen's own content.
class JudgeFrame : public ui::ConfirmProvider {
 public:
  explicit JudgeFrame(const judge::Acting* acting);
  ~JudgeFrame() override;
  // `content` is shown for a view with a category; the frame does not own it.
  void setContent(Gtk::Widget& content);
  void setView(const shared::SeatView* view, std::exception_ptr error);
  FrameShows shows() const { return shows_; }

  ActingBand* band() { return band_.get(); }
  ui::ErrorState& errorState() { return error_; }
  ui::Empty& empty() { return empty_; }
  ui::Loading& loading() { return loading_; }

 private:
  bool drawEdge(const Cairo::RefPtr<Cairo::Context>& cr);

  const judge::Acting* acting_;
  JudgeStyle style_;
  UseStatusContext context_;
  UseStatusNotice notice_;
  Gtk::Overlay overlay_;
  Gtk::Box column_;
  std::unique_ptr<ActingBand> band_;
  Gtk::Stack stack_;
  ui::Loading loading_;
  ui::ErrorState error_;
  ui::Empty empty_;
  Gtk::Box contentSlot_;
  Gtk::DrawingArea edge_;
  ui::PhoneWatch phone_;
  ui::MediaWatch portrait_;
  FrameShows shows_ = FrameShows::Loading;
};

}  // namespace velto::screens::judging
