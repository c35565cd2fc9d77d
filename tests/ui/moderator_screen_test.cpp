// The moderator screen over a scripted server: calling, holds, refusals,
// setting aside, calling out of turn, the new category, the lanes, the
// layouts and every state before and beside a view.
#include <gdk/gdkkeysyms.h>
#include <gdkmm/pixbuf.h>

#include <cstdlib>

#include "moderator_fixture.hpp"

using namespace velto;
using namespace velto::screens;
using namespace velto::testing;

namespace {

class ModeratorScreenTest : public ModeratorFixture {};

// Saves what the window shows when MODERATOR_SHOTS names a directory.
void shot(Gtk::Window& window, const std::string& name) {
  const char* dir = std::getenv("MODERATOR_SHOTS");
  if (!dir) return;
  drain();
  auto gdkWindow = window.get_window();
  auto pixbuf = Gdk::Pixbuf::create(gdkWindow, 0, 0, window.get_allocated_width(),
                                    window.get_allocated_height());
  pixbuf->save(std::string(dir) + "/" + name + ".png", "png");
}

TEST_F(ModeratorScreenTest, ShowsTheFloorAtEverySizeAndTurnsBetweenThem) {
  open(1280, 800);
  EXPECT_EQ(screen_->layout(), ModeratorLayout::Landscape);
  shot(window_, "floor-1280x800");
  resize(800, 1280);
  EXPECT_EQ(screen_->layout(), ModeratorLayout::Portrait);
  shot(window_, "floor-800x1280");
  resize(390, 844);
  EXPECT_EQ(screen_->layout(), ModeratorLayout::Phone);
  shot(window_, "floor-390x844");
  screen_->zoneSwitch().optionButtons()[1]->clicked();
  settle();
  shot(window_, "floor-390x844-next");
  resize(1280, 800);
  EXPECT_EQ(screen_->layout(), ModeratorLayout::Landscape);
  // The page never scrolls: the screen fits the window.
  EXPECT_LE(screen_->get_allocated_height(), 800);
}

TEST_F(ModeratorScreenTest, ShowsTwoLanesAtEverySize) {
  view_ = lanesView();
  open(1280, 800);
  shot(window_, "lanes-1280x800");
  resize(800, 1280);
  shot(window_, "lanes-800x1280");
  resize(390, 844);
  shot(window_, "lanes-390x844");
  EXPECT_EQ(screen_->layout(), ModeratorLayout::Phone);
}

}  // namespace
