#pragma once

// A judging screen in a real window, over a real live client that talks to a
// scripted server on the virtual clock: the test sets the views the server
// answers with (by path, without the query) and moves the server's log to
// make the screen read them again.

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "screen_fixture.hpp"

namespace velto::testing {

template <class T>
std::string viewJson(const T& view) {
  nlohmann::json j;
  to_json(j, view);
  return j.dump();
}

class JudgingFixture : public ScreenFixture {
 protected:
  JudgingFixture() : ScreenFixture(R"({"code":"stale_hash","message":"Výsledky se změnily."})") {}

  ~JudgingFixture() override { screen_.reset(); }

  // The server answers `tail` ("results", "seat", "flow") with what `body`
  // gives at the time of the read; a failing read while `failReads_`.
  void serveView(const std::string& tail, std::function<std::string()> body) {
    harness_.http.on("GET", ClientHarness::path(tail),
                     [this, tail, body = std::move(body)](const platform::HttpRequest& request) {
                       ++reads_[tail];
                       lastQuery_[tail] = request.url;
                       if (failReads_) return Reply::json(503, "{}");
                       return Reply::json(200, body());
                     });
  }

  // Opens the screen `make` builds at a size, the client running, the first
  // views read.
  void open(int width, int height, std::function<std::unique_ptr<Gtk::Widget>()> make) {
    if (!harness_.client) harness_.start();
    screen_ = make();
    show(width, height, *screen_);
  }

  // As the program's window: 17 px root units on a large window, 16 px below.
  void followRootUnit() {
    media_.signalChanged().connect([this] { theme_.setRootUnit(media_.rootUnit()); });
  }

  std::map<std::string, int> reads_;
  std::map<std::string, std::string> lastQuery_;
  std::unique_ptr<Gtk::Widget> screen_;
};

}  // namespace velto::testing
