/*
 * StatusReport marks its own widget with a data key that points back to itself, so any widget
 * inside it can find the nearest report by walking up its parents. StatusReportLink watches its
 * widget's hierarchy changes. It clears the report the widget leaves and tells the report it
 * joins, and it keeps only a weak handle, so a report that has been destroyed is never touched.
 * UseStatusNotice and UseStatusContext each pair one value with a link. Their `set` re-tells the
 * report only when the value changed.
 */
#include "screens/status_report.hpp"

namespace velto::screens {

namespace {
constexpr const char* REPORT_KEY = "velto-status-report";
}

StatusReport::StatusReport() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  set_data(REPORT_KEY, this);
}

StatusReport* StatusReport::of(Gtk::Widget& widget) {
  // Starts at the widget itself and climbs to the toplevel, so the nearest enclosing report wins;
  // a widget outside any frame gets nullptr.
  for (Gtk::Widget* w = &widget; w; w = w->get_parent()) {
    if (auto* report = static_cast<StatusReport*>(w->get_data(REPORT_KEY))) return report;
  }
  return nullptr;
}

void StatusReport::setStaleRead(bool stale) {
  // An unchanged value emits nothing, so re-telling the same value does not make the frame
  // refresh.
  if (stale == staleRead_) return;
  staleRead_ = stale;
  changed_.emit();
}

void StatusReport::setContext(std::optional<std::string> context) {
  if (context == context_) return;
  context_ = std::move(context);
  changed_.emit();
}

// ------------------------------------------------------------------ link ---

StatusReportLink::StatusReportLink(Gtk::Widget& widget, Tell tell, Tell clear)
    : widget_(widget), tell_(std::move(tell)), clear_(std::move(clear)) {
  // A screen is built before it is put into the frame; it joins the report
  // when it comes into the window.
  hierarchy_ = widget_.signal_hierarchy_changed().connect([this](Gtk::Widget*) { relink(); });
  // The first relink covers a widget that is already inside a window when the link is built.
  relink();
}

StatusReportLink::~StatusReportLink() {
  hierarchy_.disconnect();
  // Disconnecting first keeps a late hierarchy signal from reaching a link that is being
  // destroyed.
  if (StatusReport* report = this->report()) clear_(*report);
}

StatusReport* StatusReportLink::report() const {
  // The lock yields empty once the report, which owns the shared pointer, is gone.
  const std::shared_ptr<StatusReport*> handle = report_.lock();
  return handle ? *handle : nullptr;
}

void StatusReportLink::tell() {
  if (StatusReport* report = this->report()) tell_(*report);
}

void StatusReportLink::relink() {
  StatusReport* now = StatusReport::of(widget_);
  StatusReport* before = report();
  // Moving within the same frame changes nothing, so nothing is cleared or re-told.
  if (now == before) return;
  if (before) clear_(*before);
  report_ = now ? now->handle() : std::weak_ptr<StatusReport*>{};
  if (now) tell_(*now);
}

// ---------------------------------------------------------------- hooks ---

UseStatusNotice::UseStatusNotice(Gtk::Widget& screen, bool stale)
    : stale_(stale),
      link_(
          screen, [this](StatusReport& report) { report.setStaleRead(stale_); },
          [](StatusReport& report) { report.setStaleRead(false); }) {}

void UseStatusNotice::set(bool stale) {
  if (stale == stale_) return;
  stale_ = stale;
  link_.tell();
}

// context_ is declared before link_, so it is already set when the link's constructor tells the
// report.
UseStatusContext::UseStatusContext(Gtk::Widget& screen, std::optional<std::string> context)
    : context_(std::move(context)),
      link_(
          screen, [this](StatusReport& report) { report.setContext(context_); },
          [](StatusReport& report) { report.setContext(std::nullopt); }) {}

void UseStatusContext::set(std::optional<std::string> context) {
  if (context == context_) return;
  context_ = std::move(context);
  link_.tell();
}

}  // namespace velto::screens
