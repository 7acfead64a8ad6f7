// The whole program in its window on a private X server: keys typed with xdotool, the
// close button clicked as a window manager does, and the window's pixels compared with
// pictures drawn from the headless platform's screen after the same keys. The pictures
// come from a rasteriser of the test's own (glyphs of the console font, colours of the
// DAC), not from the window's drawing code.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/host/host_files.h"
#include "platform/window/window_front_end.h"
#include "tests/patterns/editor_script.h"
#include "tests/support/program_home.h"
#include "tests/support/session.h"
#include "tests/window/reference_picture.h"
#include "tests/window/x_display.h"

namespace wavelorn::testing {
namespace {

using namespace platform::keys;

constexpr int kWidth = 640;
constexpr int kHeight = 400;
constexpr Seconds kWindowTimeout{20};
constexpr Seconds kPictureTimeout{10};

const platform::TextFont& Font() {
  static const platform::TextFont font = [] {
    std::string error;
    auto loaded = platform::LoadTextFont(50, error);
    EXPECT_TRUE(loaded) << error;
    return loaded.value_or(platform::TextFont{});
  }();
  return font;
}

size_t Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.size() != b.size()) return SIZE_MAX;
  size_t count = 0;
  for (size_t i = 0; i < a.size(); ++i) count += a[i] != b[i];
  return count;
}

// The keys of a session on the headless platform that mirrors the window's, and the
// screen they lead to. Each key gets a moment with no key after it, as the keys typed in
// the window do. With a directory, the session sees the files there as the program
// started in it does.
struct Mirror {
  std::vector<std::pair<std::string, uint8_t>> keys;
  std::string directory;
  void Add(const std::string& key, uint8_t shift = 0) { keys.emplace_back(key, shift); }
  platform::TextScreen Screen() const {
    Session s;
    platform::HostFileSystem files(platform::HostFileSystem::DefaultDrives(), directory);
    if (!directory.empty()) s.tracker.platform.files = &files;
    for (const auto& [key, shift] : keys) Press(s, key, shift);
    s.Run();
    return s.host.screen;
  }
};

// The program in its window, in a directory of its own on a display of its own.
class WindowProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = std::filesystem::path(::testing::TempDir()) /
                 ("window-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(directory_);
    std::filesystem::create_directories(directory_);
    std::string error;
    ASSERT_TRUE(display_.Start(error)) << error;
  }

  void TearDown() override {
    program_.reset();
    std::filesystem::remove_all(directory_);
  }

  void StartProgram() {
    std::vector<std::string> environment = {"DISPLAY=" + display_.name(), "SDL_AUDIODRIVER=dummy",
                                            "WAYLAND_DISPLAY="};
    for (std::string& entry : ProgramHome(directory_.string()))
      environment.push_back(std::move(entry));
    program_ = Child::Start({WAVELORN_PROGRAM, "--window"}, environment, directory_.string(),
                            (directory_ / "stdout.txt").string());
    ASSERT_TRUE(program_) << "cannot start " << WAVELORN_PROGRAM;
    const auto window = display_.FindWindow("Wavelorn", kWindowTimeout);
    ASSERT_TRUE(window) << "no window appeared";
    window_ = *window;
    display_.Focus(window_);
  }

  void Keys(const std::vector<std::string>& keysyms) {
    // A typist's pace: the program drops keys that arrive while it redraws a pattern.
    std::vector<std::string> argv = {"xdotool", "key", "--delay", "100"};
    argv.insert(argv.end(), keysyms.begin(), keysyms.end());
    ASSERT_TRUE(display_.RunTool(argv)) << "xdotool failed";
  }

  // Waits until the window shows the screen as the VGA would in one of its blink
  // phases; returns the phases it was seen in (bit 0: cursor shown, bit 1: cursor
  // hidden), waiting for both when `both_cursor_phases`.
  void ExpectShows(const platform::TextScreen& screen, bool both_cursor_phases = false) {
    const auto pictures = AllBlinkPictures(screen, Font());
    const auto deadline = std::chrono::steady_clock::now() + kPictureTimeout;
    int seen = 0;
    size_t closest = SIZE_MAX;
    std::vector<uint32_t> closest_shot;
    size_t closest_picture = 0;
    const int wanted = both_cursor_phases ? 3 : 1;
    while (std::chrono::steady_clock::now() < deadline) {
      const auto shot = display_.Grab(window_, kWidth, kHeight);
      for (size_t p = 0; p < pictures.size(); ++p) {
        const size_t differing = Differing(shot, pictures[p]);
        if (differing < closest) {
          closest = differing;
          closest_shot = shot;
          closest_picture = p;
        }
        if (differing == 0) seen |= (p % 2 == 0) ? 1 : (both_cursor_phases ? 2 : 1);
      }
      if ((seen & wanted) == wanted) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const std::string shot_path = ::testing::TempDir() + "/" + name + "-window.ppm";
    const std::string expected_path = ::testing::TempDir() + "/" + name + "-expected.ppm";
    WritePpm(shot_path, closest_shot);
    WritePpm(expected_path, pictures[closest_picture]);
    ADD_FAILURE() << "the window never showed the expected picture"
                  << (seen ? " in both cursor phases" : "") << "; closest differs in " << closest
                  << " pixels (" << shot_path << " against " << expected_path
                  << "). Expected screen:\n"
                  << DumpOf(screen);
  }

  static void WritePpm(const std::string& path, const std::vector<uint32_t>& pixels) {
    if (pixels.size() != static_cast<size_t>(kWidth) * kHeight) return;
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << kWidth << ' ' << kHeight << "\n255\n";
    for (uint32_t p : pixels) {
      const char rgb[3] = {static_cast<char>(p >> 16), static_cast<char>(p >> 8),
                           static_cast<char>(p)};
      out.write(rgb, 3);
    }
  }

  static std::string DumpOf(const platform::TextScreen& screen) {
    std::ostringstream out;
    for (int row = 1; row <= screen.rows(); ++row) {
      for (int column = 1; column <= platform::kScreenColumns; ++column) {
        const uint8_t ch = screen.At(row, column).character;
        out << (ch >= 32 && ch < 127 ? static_cast<char>(ch) : '.');
      }
      out << '\n';
    }
    return out.str();
  }

  std::string ProgramOutput() {
    std::ifstream in(directory_ / "stdout.txt");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  VirtualDisplay display_;
  std::optional<Child> program_;
  unsigned long window_ = 0;
  std::filesystem::path directory_;
};

TEST_F(WindowProgram, MainMenuShowsAsTheVgaDrewIt) {
  StartProgram();
  ExpectShows(Mirror{}.Screen());
  EXPECT_EQ(display_.WindowTitle(window_), "Wavelorn");
}

TEST_F(WindowProgram, PatternEditorTakesShiftAndCapsLockWithABlinkingCursor) {
  StartProgram();
  Mirror mirror;
  Keys({"F2"});
  mirror.Add(kF2);
  ExpectShows(mirror.Screen());
  // Caps Lock letters enter notes; Shift+P writes a pause.
  Keys({"q", "2", "Caps_Lock", "w", "Caps_Lock", "shift+p"});
  for (const char* key : {"q", "2", "W"}) mirror.Add(key);
  mirror.Add("P", platform::kShiftLeft);
  ExpectShows(mirror.Screen());
  // The cursor blinks on the cell it moved to.
  Keys({"Down", "Right"});
  mirror.Add(kDown);
  mirror.Add(kRight);
  ExpectShows(mirror.Screen(), /*both_cursor_phases=*/true);
}

TEST_F(WindowProgram, AWindowMadeLargerShowsTheFrameCentredOnBlackAndGoesOnBlinking) {
  // The window draws into its own pixels; a new size gives it new ones to fill.
  StartProgram();
  Mirror mirror;
  Keys({"F2"});
  mirror.Add(kF2);
  ExpectShows(mirror.Screen());
  ASSERT_TRUE(display_.RunTool(
      {"xdotool", "windowsize", std::to_string(window_), "700", "500"}));
  const int left = (700 - kWidth) / 2;
  const int top = (500 - kHeight) / 2;
  const auto pictures = AllBlinkPictures(mirror.Screen(), Font());
  int seen = 0;  // bit 0: the cursor shown, bit 1: hidden
  const auto deadline = std::chrono::steady_clock::now() + kPictureTimeout;
  while (seen != 3 && std::chrono::steady_clock::now() < deadline) {
    const auto shot = display_.Grab(window_, 700, 500);
    if (shot.size() != 700u * 500u) continue;
    bool black_around = true;
    std::vector<uint32_t> frame;
    for (int y = 0; y < 500; ++y) {
      for (int x = 0; x < 700; ++x) {
        const uint32_t pixel = shot[static_cast<size_t>(y) * 700 + x];
        const bool inside = x >= left && x < left + kWidth && y >= top && y < top + kHeight;
        if (inside) {
          frame.push_back(pixel);
        } else if (pixel != 0) {
          black_around = false;
        }
      }
    }
    for (size_t p = 0; p < pictures.size() && black_around; ++p)
      if (Differing(frame, pictures[p]) == 0) seen |= p % 2 == 0 ? 1 : 2;
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
  }
  EXPECT_EQ(seen, 3) << "the frame, centred on black, in both phases of the cursor";
}

TEST_F(WindowProgram, TitleNamesTheSongFile) {
  // A song of the old layout: 128 empty instruments, an order list playing pattern 0,
  // and that one pattern.
  std::string song(128 * 12, '\0');
  song += '\0';
  song += std::string(50, '\xFF');
  song += std::string(1152, '\0');
  std::ofstream(directory_ / "TUNE.HSC", std::ios::binary) << song;
  StartProgram();
  Keys({"F9"});
  Mirror mirror;
  mirror.directory = directory_.string();
  mirror.Add(kF9);
  ExpectShows(mirror.Screen());  // the file selector, open on the program's directory
  Keys({"Return"});              // the first file of the directory
  const auto deadline = std::chrono::steady_clock::now() + kPictureTimeout;
  while (!display_.WindowTitle(window_).ends_with("TUNE.HSC") &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const std::string title = display_.WindowTitle(window_);
  EXPECT_TRUE(title.starts_with("Wavelorn - ") && title.ends_with("TUNE.HSC")) << title;
}

TEST_F(WindowProgram, CloseButtonAsksTheQuitQuestion) {
  StartProgram();
  Mirror mirror;
  display_.Close(window_);
  mirror.Add(Ctrl('Q'));
  ExpectShows(mirror.Screen());
  Keys({"n"});  // not now: the program goes on
  mirror.Add("n");
  ExpectShows(mirror.Screen());
  EXPECT_TRUE(program_->running());

  display_.Close(window_);
  mirror.Add(Ctrl('Q'));
  ExpectShows(mirror.Screen());
  Keys({"y"});
  const auto status = program_->WaitForExit(kWindowTimeout);
  ASSERT_TRUE(status) << "the program did not end after Y";
  EXPECT_EQ(*status, 0);
  EXPECT_NE(ProgramOutput().find("Thank you for using Wavelorn version 2.0"), std::string::npos)
      << ProgramOutput();
}

TEST_F(WindowProgram, NoteKeysArePhysicalKeysOnAFrenchLayout) {
  ASSERT_TRUE(display_.RunTool({"setxkbmap", "fr"})) << "setxkbmap fr failed";
  StartProgram();
  Mirror mirror;
  Keys({"F2"});
  mirror.Add(kF2);
  ExpectShows(mirror.Screen());
  // On AZERTY the keys typing a, e-acute and z are where Q, 2 and W are on QWERTY: they
  // play C, C# and D as those do.
  Keys({"a", "eacute", "z"});
  for (const char* key : {"Q", "2", "W"}) mirror.Add(key);
  ExpectShows(mirror.Screen());
  // Shortcuts follow the letters the layout types, as in a terminal: Ctrl with the key
  // labelled Z (QWERTY's W) undoes the last note.
  Keys({"ctrl+z"});
  mirror.Add(Ctrl('Z'));
  ExpectShows(mirror.Screen());
}

TEST_F(WindowProgram, NamesFollowTheLayoutWhileNotesStayPhysical) {
  ASSERT_TRUE(display_.RunTool({"setxkbmap", "fr"})) << "setxkbmap fr failed";
  StartProgram();
  Mirror mirror;
  // The song title typed on AZERTY: its letters where the French keyboard has them, an
  // e-acute, AltGr's "@", and a dead circumflex before an "e".
  const auto title = [&] {
    Keys({"F12"});
    mirror.Add(kF12);
    Keys(
        {"a", "z", "e", "r", "t", "y", "eacute", "at", "dead_circumflex", "e", "Return", "Return"});
    for (const char* key : {"a", "z", "e", "r", "t", "y", "\x82", "@", "\x88"}) mirror.Add(key);
    mirror.Add(kEnter);
    mirror.Add(kEnter);
    ExpectShows(mirror.Screen());
  };
  title();
  // The same keys in the pattern editor are the physical note keys: C, C# and D.
  Keys({"F2"});
  mirror.Add(kF2);
  Keys({"a", "eacute", "z", "Escape"});
  for (const char* key : {"Q", "2", "W"}) mirror.Add(key);
  mirror.Add(kEsc);
  ExpectShows(mirror.Screen());
  // Back in the options dialog, text again.
  title();
}

// Regression: a MIDI note waited for the window's next event or timeout (up to 0.1 s
// in the key loops, longer in the selector) because the window could not sleep on the
// MIDI descriptor as the terminal does.
TEST_F(WindowProgram, AWaitEndsForAnotherInputThatIsReady) {
  ASSERT_EQ(setenv("DISPLAY", display_.name().c_str(), 1), 0);
  platform::TextScreen screen;
  screen.SetCursorVisible(false);  // nothing blinks, so a wait runs to its end
  std::string error;
  const auto window = platform::WindowFrontEnd::Open(screen, error);
  ASSERT_TRUE(window) << error;
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  window->AlsoWakeFor(pipe_ends[0]);
  // Let the window's own first events (mapping, exposure, focus) pass, until a wait
  // runs its whole length.
  bool settled = false;
  for (int attempt = 0; attempt < 40 && !settled; ++attempt) {
    const auto before = std::chrono::steady_clock::now();
    window->WaitForKey(0.3);
    settled = Seconds(std::chrono::steady_clock::now() - before).count() >= 0.25;
  }
  ASSERT_TRUE(settled) << "the window kept waking with nothing to do";
  ASSERT_EQ(write(pipe_ends[1], "n", 1), 1);

  const auto started = std::chrono::steady_clock::now();
  window->WaitForKey(8.0);
  const Seconds waited = std::chrono::steady_clock::now() - started;
  EXPECT_LT(waited.count(), 4.0) << "the ready input ended the wait, not its timeout";
  close(pipe_ends[0]);
  close(pipe_ends[1]);
}

}  // namespace
}  // namespace wavelorn::testing
