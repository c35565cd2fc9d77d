#pragma once

// `ModeratorScreen`: the floor of a competition day. The strip of the current
// category over the zones "Na ploše" and "Na řadě", the one big call button,
// the secondary actions in a dock, and their sheets and dialogs. The server's
// flow view decides everything; the screen reads it, sends the moderator's
// three commands through the live client, and holds its buttons while a
// command is on its way. A device that does not move the competition on sees
// the same screen without any action.

#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "live/client.hpp"
#include "live/holds.hpp"
#include "live/live_read.hpp"
#include "platform/executor.hpp"
#include "platform/preferences.hpp"
#include "platform/task.hpp"
#include "screens/moderator/category.hpp"
#include "screens/moderator/moderator_screen_logic.hpp"
#include "screens/moderator/panels_list.hpp"
#include "screens/moderator/slots.hpp"
#include "screens/status_report.hpp"
#include "ui/attention.hpp"
#include "ui/button.hpp"
#include "ui/dialog.hpp"
#include "ui/input.hpp"
#include "ui/keypad.hpp"
#include "ui/layout.hpp"
#include "ui/loading.hpp"
#include "ui/segmented.hpp"
#include "ui/sheet.hpp"
#include "ui/states.hpp"

namespace velto::screens {

// Two columns whose widths follow a rule of the whole width (1.15 : 1, or a
// list between 300 px and 430 px), with a 1 px line between them.
class SplitRow : public Gtk::Box {
 public:
  // The left column's width for the row's width.
  explicit SplitRow(std::function<int(int)> leftFor);

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::function<int(int)> leftFor_;
  // Whether the columns were placed here rather than by the box.
  bool placed_ = false;
};

class ModeratorScreen : public Gtk::Box {
 public:
  // `function` is the device pairing's function; the client reads the view
  // and takes the commands; the preferences keep the view mode.
  ModeratorScreen(platform::Executor& executor, live::LiveClient& client, std::string function,
                  platform::Preferences& preferences);
  ~ModeratorScreen() override;
  ModeratorScreen(const ModeratorScreen&) = delete;
  ModeratorScreen& operator=(const ModeratorScreen&) = delete;

  // What the screen shows now.
  std::shared_ptr<const shared::FlowView> view() const { return view_; }
  const ModeratorActions& actions() const { return actions_; }
  ModeratorLayout layout() const { return layout_; }
  bool busy() const { return busy_; }
  int calls() const { return calls_; }
  ModeratorViewMode viewMode() const { return mode_.mode(); }
  const std::string& phoneZone() const { return zone_; }
  Gtk::Widget* page() { return pages_.get_visible_child(); }

  ui::Loading& loading() { return loading_; }
  ui::ErrorState& errorState() { return error_; }
  ui::Empty& noPanel() { return noPanel_; }
  moderator::FloorZone& floor() { return floor_; }
  moderator::NextZone& next() { return next_; }
  moderator::NewCategoryPanel& preview() { return preview_; }
  moderator::Strip& strip() { return strip_; }
  moderator::CategoryList& list() { return list_; }
  ui::Text& stripPosition() { return position_; }
  ui::Segmented& viewToggle() { return toggle_; }
  ui::Segmented& zoneSwitch() { return zoneSwitch_; }
  Gtk::Box& dock() { return dock_; }

  ui::Button& callButton() { return call_; }
  ui::Text& callSentence() { return sentence_; }
  ui::Button& againButton() { return again_; }
  ui::Button& asideButton() { return aside_; }
  ui::Button& otherButton() { return other_; }
  ui::Button& asideListButton() { return asideList_; }
  ui::Button& panelsButton() { return panels_; }
  ui::Button& moreButton() { return more_; }
  ui::Button& switchNowButton() { return switchNow_; }
  // The lanes' switches where they stand now: in "Na řadě" on a tablet, in
  // "Další akce" on a phone.
  std::vector<ui::Button*> laneSwitchButtons();

  ui::Dialog& againDialog() { return againDialog_; }
  ui::Dialog& asideDialog() { return asideDialog_; }
  ui::Input& reasonInput() { return reason_; }
  ui::Sheet& otherSheet() { return otherSheet_; }
  ui::Input& numberInput() { return number_; }
  ui::Keypad& keypad() { return keypad_; }
  ui::Button& otherCallButton() { return otherCall_; }
  ui::Sheet& chooser() { return chooser_; }
  std::vector<ui::Button*> chooserButtons();
  ui::Sheet& asideSheet() { return asideSheet_; }
  std::vector<ui::Button*> asideNowButtons();
  ui::Sheet& panelsSheet() { return panelsSheet_; }
  PanelsList& panelsList() { return panelsList_; }
  ui::Sheet& moreSheet() { return moreSheet_; }
  const ui::Attention& callGlow() const { return callGlow_; }
  const ui::Attention& asideGlow() const { return asideGlow_; }

 protected:
  void on_hierarchy_changed(Gtk::Widget* previous) override;

 private:
  enum class Chooser { Closed, Again, Aside };

  void onState(const live::ClientState& state);
  void refresh();
  void drawZones();
  void arrange();
  void placeButtons();
  void applyActions();
  void focusCall(bool asked);
  void send(std::string key, const CommandDraft& draft);
  platform::Task<void> submit(CommandDraft draft);
  void later(std::function<void()> fn);

  void openAgain(const std::string& entry);
  void openAside(const std::string& entry);
  void openChooser(Chooser which);
  void openSheet(const std::string& sheet);
  void closeSheets();
  void fillChooser();
  void fillAsideSheet();
  void fillMore();
  void typeNumber(const std::string& digits);
  void refreshOther();
  void loadStyle();

  platform::Executor& executor_;
  live::LiveClient& client_;
  std::string function_;
  ViewModeChoice mode_;
  live::ClientState state_;
  live::FlowRead read_;
  std::shared_ptr<const shared::FlowView> view_;
  std::optional<shared::FlowView> drawn_;

  // Local state.
  std::optional<live::CalledFrom> called_;
  std::optional<std::string> pressed_;
  std::optional<std::string> againEntry_;
  std::optional<std::string> asideEntry_;
  std::string sheet_;
  Chooser chooserKind_ = Chooser::Closed;
  std::optional<std::string> preview_Entry_;
  std::string zone_ = "floor";
  std::string zoneNextLabel_;
  int calls_ = 0;
  std::string typed_;

  // Derived.
  bool busy_ = false;
  bool mayAdvance_ = false;
  ModeratorActions actions_;
  ModeratorLayout layout_ = ModeratorLayout::Landscape;
  std::string placement_;
  bool shownOnce_ = false;
  bool couldCall_ = false;
  bool wasReady_ = false;
  std::size_t asideCount_ = 0;
  bool sentSinceFocus_ = false;

  // The pages.
  Gtk::Stack pages_;
  ui::Loading loading_;
  ui::ErrorState error_;
  ui::Empty noPanel_;
  Gtk::ScrolledWindow fit_;
  Gtk::Box work_;
  moderator::Parts frameParts_;

  // What the layouts place.
  Gtk::Box stripBar_;
  ui::Text position_;
  moderator::Strip strip_;
  ui::Segmented toggle_;
  moderator::FloorZone floor_;
  moderator::NextZone next_;
  moderator::NewCategoryPanel preview_;
  moderator::CategoryList list_;
  Gtk::Box dock_;
  Gtk::Box callBox_;
  ui::Button call_;
  ui::Text sentence_;
  ui::Button again_;
  ui::Button aside_;
  ui::Button other_;
  ui::Button asideList_;
  ui::Button panels_;
  ui::Button more_;
  ui::Button switchNow_;
  ui::Segmented zoneSwitch_;
  std::vector<std::unique_ptr<ui::Button>> phoneSwitches_;
  moderator::Parts dockParts_;

  // Dialogs and sheets.
  Gtk::Box againBody_;
  ui::Dialog againDialog_;
  Gtk::Box asideBody_;
  ui::Text asideText_;
  ui::Input reason_;
  ui::Dialog asideDialog_;
  Gtk::Box otherBody_;
  ui::Input number_;
  ui::Keypad keypad_;
  ui::Button otherCall_;
  ui::Sheet otherSheet_;
  Gtk::Box chooserBody_;
  moderator::Parts chooserParts_;
  std::vector<ui::Button*> chooserButtons_;
  ui::Sheet chooser_;
  Gtk::Box asideSheetBody_;
  moderator::Parts asideParts_;
  std::vector<ui::Button*> nowButtons_;
  ui::Sheet asideSheet_;
  PanelsList panelsList_;
  ui::Sheet panelsSheet_;
  Gtk::Box moreBody_;
  Gtk::Box moreGroup_;
  ui::Sheet moreSheet_;

  ui::Attention callGlow_;
  ui::Attention asideGlow_;
  ui::MediaWatch phone_;
  ui::MediaWatch portrait_;
  UseStatusNotice stale_;
  UseStatusContext context_;
  Glib::RefPtr<Gtk::CssProvider> style_;
  int styleRootUnit_ = 0;
  sigc::connection media_;
  live::Subscription stateSub_;
  live::Subscription readSub_;
  platform::Lifetime lifetime_;
  // Last: a command being stored ends before the members it reports to.
  platform::TaskScope scope_;
};

}  // namespace velto::screens
