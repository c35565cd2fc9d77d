#pragma once

// `StatusReport`: what a screen inside the status frame tells the frame, a
// read that failed beside a view it still shows, and the bar's context for
// the screen. A screen finds it from its own widget; `UseStatusNotice` and
// `UseStatusContext` report while they live and take the report back when
// they go, and do nothing outside a frame.

#include <gtkmm/box.h>
#include <sigc++/connection.h>
#include <sigc++/signal.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace velto::screens {

class StatusReport : public Gtk::Box {
 public:
  StatusReport();

  // The report of the frame `widget` stands in; none outside a frame.
  static StatusReport* of(Gtk::Widget& widget);

  void setStaleRead(bool stale);
  // A text such as a competition, category or panel name; none for the frame's own.
  void setContext(std::optional<std::string> context);

  bool staleRead() const { return staleRead_; }
  const std::optional<std::string>& context() const { return context_; }
  // After either report changed.
  sigc::signal<void()>& signalChanged() { return changed_; }

  // Expires with the report, so a screen that outlives its frame touches nothing.
  std::weak_ptr<StatusReport*> handle() const { return self_; }

 private:
  bool staleRead_ = false;
  std::optional<std::string> context_;
  sigc::signal<void()> changed_;
  std::shared_ptr<StatusReport*> self_ = std::make_shared<StatusReport*>(this);
};

// Follows which report a widget stands in as it is put into a window or taken
// out of one: the report it leaves is cleared, the one it joins is told.
class StatusReportLink {
 public:
  using Tell = std::function<void(StatusReport&)>;

  StatusReportLink(Gtk::Widget& widget, Tell tell, Tell clear);
  ~StatusReportLink();
  StatusReportLink(const StatusReportLink&) = delete;
  StatusReportLink& operator=(const StatusReportLink&) = delete;

  // Tells the report the widget stands in again, after the value changed.
  void tell();
  StatusReport* report() const;

 private:
  void relink();

  Gtk::Widget& widget_;
  Tell tell_;
  Tell clear_;
  std::weak_ptr<StatusReport*> report_;
  sigc::connection hierarchy_;
};

// `useStatusNotice`: the screen's latest read failed while it still shows a
// view (which may be old). The message belongs in the bar, never in the
// screen's own alert.
class UseStatusNotice {
 public:
  explicit UseStatusNotice(Gtk::Widget& screen, bool stale = false);

  void set(bool stale);
  bool stale() const { return stale_; }

 private:
  bool stale_;
  StatusReportLink link_;
};

// `useStatusContext`: the bar's context while the screen shows.
class UseStatusContext {
 public:
  explicit UseStatusContext(Gtk::Widget& screen, std::optional<std::string> context = {});

  void set(std::optional<std::string> context);
  const std::optional<std::string>& context() const { return context_; }

 private:
  std::optional<std::string> context_;
  StatusReportLink link_;
};

}  // namespace velto::screens
