#include <dlfcn.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include <csignal>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/main_window.hpp"
#include "fakes/device_records.hpp"
#include "fakes/memory_kv.hpp"
#include "fakes/scripted_http.hpp"
#include "platform/glib_executor.hpp"
#include "ui/bib.hpp"
#include "ui/tokens.hpp"
#include "ui_support.hpp"

// Last: Xlib's macros (None, Status, Bool) would break the C++ headers above.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

using velto::app::MainWindow;
using velto::testing::drain;
using velto::testing::pumpUntil;

namespace {

// ------------------------------------------------------ the window itself ---

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.show();
    ASSERT_TRUE(pumpUntil([this] { return window_.get_mapped() && clientWidth() == 1280; }));
    drain();
  }

  int clientWidth() { return window_.get_window() ? window_.get_window()->get_width() : 0; }
  int clientHeight() { return window_.get_window() ? window_.get_window()->get_height() : 0; }

  double pageFontPx() { return velto::testing::sizePx(window_.get_style_context()->get_font()); }

  velto::platform::GlibExecutor executor_;
  velto::fakes::ScriptedHttp http_{executor_};
  velto::fakes::MemoryKV store_{executor_};
  // Held before the window reads: start-up never finishes, so the window stays
  // on its loading screen.
  bool holding_ = (store_.hold(true), true);
  MainWindow window_{store_, executor_, http_};
};

TEST_F(MainWindowTest, OpensTitledWithAnInnerSizeOf1280By800) {
  EXPECT_EQ(window_.get_title(), "ORSAV IS Hala");
  EXPECT_EQ(clientWidth(), 1280);
  EXPECT_EQ(clientHeight(), 800);
}

TEST_F(MainWindowTest, CarriesTheApplicationIconsInThreeSizes) {
  // They are handed over once the first frame is drawn.
  ASSERT_TRUE(pumpUntil([&] { return !window_.get_icon_list().empty(); }));
  std::vector<int> sides;
  for (const auto& icon : window_.get_icon_list()) {
    EXPECT_EQ(icon->get_width(), icon->get_height());
    sides.push_back(icon->get_width());
  }
  EXPECT_EQ(sides, (std::vector<int>{32, 128, 256}));
}

TEST_F(MainWindowTest, StyleFollowsTheRootUnitAsTheWindowIsResized) {
  struct Case {
    int width, height, rootUnit;
    double bodyPx;
  };
  const Case cases[] = {
      {1280, 800, 17, 19.125}, {1199, 800, 16, 18}, {1280, 759, 16, 18},
      {1200, 760, 17, 19.125}, {1200, 759, 16, 18}, {1280, 800, 17, 19.125},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    window_.resize(c.width, c.height);
    ASSERT_TRUE(pumpUntil([&] { return clientWidth() == c.width && clientHeight() == c.height; }));
    ASSERT_TRUE(pumpUntil([&] { return window_.rootUnit() == c.rootUnit; }));
    EXPECT_NEAR(pageFontPx(), c.bodyPx, 0.01);
  }
}

TEST_F(MainWindowTest, ShowsTheLoadingSkeletonOnTheFloorUntilStartUpHasRead) {
  // window > layer host > app > loading page > the skeleton, read as one busy status
  AtkObject* node = window_.get_accessible()->gobj();
  g_object_ref(node);
  for (int depth = 0; depth < 3; ++depth) {
    ASSERT_EQ(atk_object_get_n_accessible_children(node), 1) << depth;
    AtkObject* child = atk_object_ref_accessible_child(node, 0);
    g_object_unref(node);
    node = child;
  }
  ASSERT_EQ(atk_object_get_n_accessible_children(node), 1) << "the storage notice is hidden";
  AtkObject* loading = atk_object_ref_accessible_child(node, 0);
  EXPECT_EQ(atk_object_get_role(loading), ATK_ROLE_STATUSBAR);
  EXPECT_STREQ(atk_object_get_name(loading), "Načítá se");
  g_object_unref(loading);
  g_object_unref(node);
  EXPECT_TRUE(window_.get_style_context()->has_class(velto::ui::css::PAGE));
}

// Labels lay their text out on their widget's Pango context, which GTK gives
// the process locale's language (not Czech under the tests' C locale);
// a box or a scroll never makes one.
std::string languageOf(const Glib::RefPtr<Pango::Layout>& layout) {
  return pango_language_to_string(
      pango_context_get_language(pango_layout_get_context(layout->gobj())));
}

TEST_F(MainWindowTest, TextIsLaidOutInCzech) {
  ASSERT_NE(std::string(pango_language_to_string(pango_language_get_default())), "cs")
      << "under a Czech locale this test proves nothing";
  // Added later, deep in boxes of their own: a label, an entry and a drawing
  // of ours that lays out its own text.
  Gtk::Box outer;
  Gtk::Box inner;
  Gtk::Label later("Přihláška");
  Gtk::Entry field;
  velto::ui::Bib bib(12);
  inner.add(later);
  inner.add(field);
  inner.add(bib);
  outer.add(inner);
  window_.app().add(outer);
  EXPECT_EQ(languageOf(later.get_layout()), "cs");
  EXPECT_EQ(languageOf(field.get_layout()), "cs");
  EXPECT_EQ(languageOf(bib.create_pango_layout("12")), "cs");
  window_.app().remove(outer);
}

// A device that knows its role builds that role's screen once the skeleton is
// drawn: by then the window's size is known, and the screen comes into it
// arranged for that size, never first for a phone and then again.
TEST(MainWindowStart, ARolesScreenComesIntoTheWindowArrangedForItsSize) {
  velto::platform::GlibExecutor executor;
  velto::fakes::ScriptedHttp http{executor};
  velto::fakes::MemoryKV store{executor};
  store.seed("identity", velto::fakes::testIdentity());
  store.seed("pairing", velto::fakes::testPairing("moderator"));
  MainWindow window{store, executor, http};
  // The phone query of the window's content, told with whether the role's
  // screen was in it yet.
  velto::ui::PhoneWatch phone(window.app());
  std::vector<std::string> told;
  phone.signalChanged().connect([&](bool now) {
    told.push_back(std::string(now ? "phone" : "wide") +
                   (window.app().paired() ? " with the screen" : " before it"));
  });
  window.show();
  ASSERT_TRUE(pumpUntil([&] { return window.app().paired() != nullptr; }));
  drain();
  EXPECT_EQ(window.media().facts().width, 1280);
  EXPECT_FALSE(phone.matches());
  for (const std::string& change : told)
    EXPECT_EQ(change.find("with the screen"), std::string::npos) << change;
}

// ------------------------------------------------------------ the program ---

const std::string BINARY = HALL_BINARY_DIR "/src/shell/velto-hall";

// A NULL-terminated view for g_spawn_*.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// The program's environment: ours without the given variables, with a private
// temporary directory so we can see what it leaves behind.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GError* error = nullptr;
    char* dir = g_dir_make_tmp("velto-hall-shell-test-XXXXXX", &error);
    ASSERT_NE(dir, nullptr) << error->message;
    tmp_ = dir;
    g_free(dir);
    dir = g_dir_make_tmp("velto-hall-shell-home-XXXXXX", &error);
    ASSERT_NE(dir, nullptr) << error->message;
    home_ = dir;
    g_free(dir);
  }
  void TearDown() override {
    for (const std::string& dir : {tmp_, home_}) {
      for (const std::string& entry : entries(dir)) removeTree(dir + "/" + entry);
      g_rmdir(dir.c_str());
    }
  }

  std::vector<std::string> environment(std::initializer_list<const char*> unset) {
    char** env = g_get_environ();
    for (const char* name : unset) env = g_environ_unsetenv(env, name);
    env = g_environ_setenv(env, "TMPDIR", tmp_.c_str(), TRUE);
    // The device's store and preferences go to a home of the test's own.
    env = g_environ_setenv(env, "XDG_DATA_HOME", (home_ + "/data").c_str(), TRUE);
    env = g_environ_setenv(env, "XDG_CONFIG_HOME", (home_ + "/config").c_str(), TRUE);
    std::vector<std::string> out;
    for (char** e = env; *e; ++e) out.emplace_back(*e);
    g_strfreev(env);
    return out;
  }
  static std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> out;
    GDir* d = g_dir_open(dir.c_str(), 0, nullptr);
    if (!d) return out;
    while (const char* name = g_dir_read_name(d)) out.emplace_back(name);
    g_dir_close(d);
    return out;
  }

  static void removeTree(const std::string& path) {
    if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
      for (const std::string& entry : entries(path)) removeTree(path + "/" + entry);
      g_rmdir(path.c_str());
    } else {
      g_remove(path.c_str());
    }
  }

  // Runs a helper tool to completion, or for 20 s at most; its standard output.
  static std::string run(std::vector<std::string> argv) {
    argv = velto::testing::bounded(std::move(argv));
    std::vector<char*> args = pointers(argv);
    char* out = nullptr;
    int status = 0;
    GError* error = nullptr;
    bool spawned = g_spawn_sync(nullptr, args.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr,
                                nullptr, &out, nullptr, &status, &error);
    EXPECT_TRUE(spawned) << (error ? error->message : "");
    g_clear_error(&error);
    std::string text = out ? out : "";
    g_free(out);
    return text;
  }

  std::string tmp_;
  std::string home_;
};

TEST_F(ProgramTest, WithoutADisplayItSaysWhyAndFails) {
  std::vector<std::string> env = environment({"DISPLAY", "WAYLAND_DISPLAY"});
  std::vector<std::string> argv = velto::testing::bounded({BINARY});
  std::vector<char*> args = pointers(argv);
  std::vector<char*> envp = pointers(env);
  char* err = nullptr;
  int status = 0;
  GError* error = nullptr;
  ASSERT_TRUE(g_spawn_sync(nullptr, args.data(), envp.data(), G_SPAWN_STDOUT_TO_DEV_NULL, nullptr,
                           nullptr, nullptr, &err, &status, &error))
      << error->message;
  std::string stderrText = err;
  g_free(err);

  EXPECT_FALSE(g_spawn_check_wait_status(status, nullptr));
  EXPECT_EQ(stderrText.rfind("error while running the hall app: ", 0), 0u) << stderrText;
  EXPECT_EQ(stderrText.find('\n'), stderrText.size() - 1) << stderrText;
  // The faces it wrote before GTK refused are gone again.
  EXPECT_EQ(entries(tmp_), std::vector<std::string>{});
}

// A started program, reaped through the main loop; ended by force if a test
// leaves it running.
class Child {
 public:
  Child(std::vector<std::string> argv, std::vector<std::string> env) {
    std::vector<char*> args = pointers(argv);
    std::vector<char*> envp = pointers(env);
    GError* error = nullptr;
    started_ = g_spawn_async(nullptr, args.data(), envp.data(), G_SPAWN_DO_NOT_REAP_CHILD, nullptr,
                             nullptr, &pid_, &error);
    EXPECT_TRUE(started_) << error->message;
    g_clear_error(&error);
    if (started_) watch_ = g_child_watch_add(pid_, &Child::onExit, this);
  }
  ~Child() {
    if (!started_ || done_) return;
    kill(pid_, SIGKILL);
    if (!pumpUntil([this] { return done_; })) g_source_remove(watch_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return started_; }
  GPid pid() const { return pid_; }
  bool waitForExit(int timeoutMs) {
    return pumpUntil([this] { return done_; }, timeoutMs);
  }
  int status() const { return status_; }

 private:
  static void onExit(GPid pid, int status, gpointer data) {
    auto* self = static_cast<Child*>(data);
    self->done_ = true;
    self->status_ = status;
    g_spawn_close_pid(pid);
  }

  bool started_ = false;
  GPid pid_ = 0;
  guint watch_ = 0;
  bool done_ = false;
  int status_ = 0;
};

// The polite way a desktop closes a window: WM_DELETE_WINDOW. libX11 is in
// the process through GDK, but not on our link line.
void askToClose(const std::string& windowId) {
  using SendEvent = Status (*)(Display*, Window, Bool, long, XEvent*);
  auto send = reinterpret_cast<SendEvent>(dlsym(RTLD_DEFAULT, "XSendEvent"));
  ASSERT_NE(send, nullptr);
  GdkDisplay* display = gdk_display_get_default();
  ASSERT_TRUE(GDK_IS_X11_DISPLAY(display));
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = std::stoul(windowId);
  event.xclient.message_type = gdk_x11_get_xatom_by_name_for_display(display, "WM_PROTOCOLS");
  event.xclient.format = 32;
  event.xclient.data.l[0] =
      static_cast<long>(gdk_x11_get_xatom_by_name_for_display(display, "WM_DELETE_WINDOW"));
  event.xclient.data.l[1] = CurrentTime;
  ASSERT_NE(
      send(gdk_x11_display_get_xdisplay(display), event.xclient.window, False, NoEventMask, &event),
      0);
  gdk_display_flush(display);
}

void sendTerm(GPid pid, const std::string&) {
  kill(pid, SIGTERM);
}

void closeWindow(GPid, const std::string& windowId) {
  askToClose(windowId);
}

// Whether the process maps the program's Archivo face from memory, as it
// does once it has laid out a word; waits 5 s at most.
bool mapsOwnFace(GPid pid) {
  const std::string maps = "/proc/" + std::to_string(pid) + "/maps";
  const gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
  do {
    gchar* text = nullptr;
    if (g_file_get_contents(maps.c_str(), &text, nullptr, nullptr)) {
      const bool found = std::strstr(text, "/memfd:archivo-latin-wdth-normal.ttf") != nullptr;
      g_free(text);
      if (found) return true;
    }
    g_usleep(50'000);
  } while (g_get_monotonic_time() < deadline);
  return false;
}

TEST_F(ProgramTest, OpensOneWindowAndEndsWellWhenClosedOrAskedToStop) {
  struct Ending {
    const char* name;
    void (*end)(GPid, const std::string& windowId);
  };
  for (const Ending& ending :
       {Ending{"closing the window", closeWindow}, Ending{"SIGTERM from the session", sendTerm}}) {
    SCOPED_TRACE(ending.name);
    // Arguments are not the program's business; it must not trip over them.
    Child child({BINARY, "--unknown-option", "extra"}, environment({}));
    ASSERT_TRUE(child.started());

    std::string ids =
        run({"xdotool", "search", "--sync", "--onlyvisible", "--pid", std::to_string(child.pid())});
    std::vector<std::string> windows;
    std::istringstream lines(ids);
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty()) windows.push_back(line);
    }
    ASSERT_EQ(windows.size(), 1u) << ids;
    EXPECT_EQ(run({"xdotool", "getwindowname", windows[0]}), "ORSAV IS Hala\n");
    EXPECT_NE(run({"xdotool", "getwindowgeometry", windows[0]}).find("Geometry: 1280x800"),
              std::string::npos);

    // While it runs, it draws with its own faces, held in memory: it writes
    // no file of its own.
    EXPECT_TRUE(mapsOwnFace(child.pid()));
    EXPECT_EQ(entries(tmp_), std::vector<std::string>{});

    ending.end(child.pid(), windows[0]);
    ASSERT_TRUE(child.waitForExit(20000)) << "the program did not end";
    GError* statusError = nullptr;
    EXPECT_TRUE(g_spawn_check_wait_status(child.status(), &statusError))
        << (statusError ? statusError->message : "");
    g_clear_error(&statusError);
    EXPECT_EQ(entries(tmp_), std::vector<std::string>{});
  }
}

}  // namespace
