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

#include "live/client_fixture.hpp"
#include "screens/status_report.hpp"
#include "ui/button.hpp"
#include "ui/layout.hpp"
#include "ui/overlay.hpp"
#include "ui/theme.hpp"
#include "ui/tokens.hpp"
#include "ui_support.hpp"

namespace velto::testing {

template <class T>
std::string viewJson(const T& view) {
  nlohmann::json j;
  to_json(j, view);
  return j.dump();
}

class JudgingFixture : public ::testing::Test {
 protected:
  JudgingFixture() {
    window_.get_style_context()->add_class(ui::css::PAGE);
    window_.add(host_);
    host_.add(page_);
    page_.pack_start(report_, Gtk::PACK_EXPAND_WIDGET);
    harness_.http.on(
        "POST", ClientHarness::path("commands"), [this](const platform::HttpRequest& request) {
          const auto body = nlohmann::json::parse(request.body->text);
          commands_.push_back(body);
          if (refuseNext_) {
            refuseNext_ = false;
            return Reply::json(422, R"({"code":"stale_hash","message":"Výsledky se změnily."})");
          }
          ++seq_;
          return commandResult("1:" + std::to_string(seq_), 1);
        });
  }

  ~JudgingFixture() override {
    screen_.reset();
    harness_.scope.reset();
    harness_.client.reset();
  }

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
    window_.set_default_size(width, height);
    window_.resize(width, height);
    if (!harness_.client) harness_.start();
    screen_ = make();
    report_.pack_start(*screen_, Gtk::PACK_EXPAND_WIDGET);
    page_.show_all();
    ASSERT_TRUE(showAndWait(window_));
    settle();
  }

  // As the program's window: 17 px root units on a large window, 16 px below.
  void followRootUnit() {
    media_.signalChanged().connect([this] { theme_.setRootUnit(media_.rootUnit()); });
  }

  void settle() {
    for (int i = 0; i < 3; ++i) {
      harness_.ex.runUntilIdle();
      drain();
    }
  }

  // The server's log moves on (as after any event), so the screen reads again.
  void serverMoves() {
    ++seq_;
    harness_.stream().push(eventMsg(1, seq_));
    settle();
  }

  // The last command the server took is in its log: the outbox lets it go.
  void confirmLast() {
    const std::string id = commands_.back().at("command_id");
    harness_.stream().push(eventMsg(1, seq_, id));
    settle();
  }

  void resize(int width, int height) {
    ASSERT_TRUE(pumpUntil([&] {
      // The media's facts follow the allocation in an idle of their own.
      if (window_.get_allocated_width() == width && window_.get_allocated_height() == height &&
          media_.facts().width == width && media_.facts().height == height) {
        return true;
      }
      window_.resize(width, height);
      harness_.ex.runUntilIdle();
      return false;
    })) << "the window stays at "
        << window_.get_allocated_width() << " x " << window_.get_allocated_height();
    settle();
  }

  void press(ui::Button& button) {
    button.control().clicked();
    settle();
  }

  std::vector<nlohmann::json> sent(const std::string& type) const {
    std::vector<nlohmann::json> out;
    for (const auto& c : commands_) {
      if (c.at("type") == type) out.push_back(c);
    }
    return out;
  }

  ui::Theme theme_{Gdk::Screen::get_default(), ui::ROOT_UNIT};
  ClientHarness harness_;
  Gtk::Window window_;
  ui::LayerHost host_;
  Gtk::Box page_{Gtk::ORIENTATION_VERTICAL};
  screens::StatusReport report_;
  ui::WindowMedia media_{window_, page_};
  std::vector<nlohmann::json> commands_;
  bool refuseNext_ = false;
  bool failReads_ = false;
  std::map<std::string, int> reads_;
  std::map<std::string, std::string> lastQuery_;
  std::int64_t seq_ = 0;
  std::unique_ptr<Gtk::Widget> screen_;
};

}  // namespace velto::testing
