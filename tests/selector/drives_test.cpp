// Drive detection at start-up: which drives the selector offers, the directory it
// shows on each, the drive it starts on, and the screen it leaves for start-up.

#include "tracker/selector/drives.h"

#include <gtest/gtest.h>

#include "tests/selector/memory_files.h"
#include "tests/support/session.h"
#include "tracker/shell/commands.h"

namespace wavelorn::testing {
namespace {

// One drive as the fake file system is to report it, before detection changes anything.
struct Drive {
  char letter;
  std::string current_directory;  // empty: the drive does not answer
};

// A set-up and what detection must make of it. Drives are numbered from A as 1, so C is 3 and Z is
// 26; entry 0 of the paths belongs to the drive the program started on.
struct Machine {
  const char* what;
  std::vector<Drive> drives;
  char current_drive;
  std::vector<std::string> drive_list;
  std::map<int, std::string> drive_paths;  // the entries that are not empty, 0 included
  int current;
};

TEST(DetectDrives, FindsTheDrivesAndTheDirectoryCurrentOnEach) {
  // Roots lose their closing backslash, so "D:\" is kept as "D:". Drives A and B are entered at
  // their root whatever their current directory is, which is why "A:\GAMES" gives "A:" in entry 1.
  // Other drives keep their directory.
  const Machine machines[] = {
      {"one floppy A, no B, hard disks C and D",
       {{'A', "A:\\GAMES"}, {'C', "C:\\MUSIC"}, {'D', "D:\\"}},
       'C',
       {"A:", "C:", "D:"},
       {{0, "C:\\MUSIC"}, {1, "A:"}, {3, "C:\\MUSIC"}, {4, "D:"}},
       3},
      {"started on D at its root",
       {{'C', "C:\\srv\\music\\new"}, {'D', "D:"}},
       'D',
       {"C:", "D:"},
       {{0, "D:"}, {3, "C:\\srv\\music\\new"}, {4, "D:"}},
       4},
      {"started on a floppy: its current directory is kept in entry 0 only",
       {{'A', "A:\\SAVES"}, {'B', "B:\\"}, {'C', "C:"}},
       'A',
       {"A:", "B:", "C:"},
       {{0, "A:\\SAVES"}, {1, "A:"}, {2, "B:"}, {3, "C:"}},
       1},
      {"a drive that does not answer is absent",
       {{'C', "C:\\srv"}, {'E', ""}, {'Z', "Z:\\net\\share"}},
       'C',
       {"C:", "Z:"},
       {{0, "C:\\srv"}, {3, "C:\\srv"}, {26, "Z:\\net\\share"}},
       3},
      {"no current drive answers: C is shown", {{'D', "D:\\x"}}, 'Q', {"D:"}, {{4, "D:\\x"}}, 3},
  };
  // A new session for each machine keeps the drives of one case from showing up in the next.
  for (const Machine& m : machines) {
    SCOPED_TRACE(m.what);
    Session s;
    MemoryFiles files;
    // An empty directory still adds the letter to the drives reported, so detection has to ask for
    // the directory to find out that the drive is silent.
    for (const Drive& drive : m.drives) files.AddDrive(drive.letter, drive.current_directory);
    files.SetCurrentDrive(m.current_drive);
    s.tracker.platform.files = &files;
    selector::DetectDrives(s.tracker);

    const selector::SelectorState& state = s.tracker.selector;
    // This has to stop the test on a mismatch, because the next loop uses the count to index the
    // expected list.
    ASSERT_EQ(state.DriveCount, static_cast<int>(m.drive_list.size()));
    for (int i = 1; i <= state.DriveCount; ++i) EXPECT_EQ(state.DriveList[i], m.drive_list[i - 1]);
    // All 27 entries are compared, so a path stored under a wrong number is caught as well as a
    // missing one.
    for (int d = 0; d <= 26; ++d) {
      const auto expected = m.drive_paths.find(d);
      EXPECT_EQ(state.DrivePaths[d], expected == m.drive_paths.end() ? "" : expected->second) << d;
    }
    EXPECT_EQ(state.CurrentDrive, m.current);
  }
}

// No file system is attached here. The current drive still gets a number, 3 for C, so later code
// has a valid index into the paths, where it finds an empty string.
TEST(DetectDrives, WithoutAFileSystemThereAreNoDrives) {
  Session s;
  selector::DetectDrives(s.tracker);
  EXPECT_EQ(s.tracker.selector.DriveCount, 0);
  EXPECT_EQ(s.tracker.selector.CurrentDrive, 3);
  for (const std::string& path : s.tracker.selector.DrivePaths) EXPECT_EQ(path, "");
}

TEST(DetectDrives, LeavesAClearedEightyByTwentyFiveScreenAndTheSilentTrap) {
  Session s;
  MemoryFiles files;
  files.AddDrive('C', "C:\\MUSIC");
  s.tracker.platform.files = &files;
  // The screen is put into another mode, colour and cursor position first, so that the checks
  // below cannot pass on a screen that was never touched.
  s.host.screen.SetMode(50);
  s.host.screen.SetColours(14, 1);
  s.host.screen.Print("left over");
  selector::DetectDrives(s.tracker);

  EXPECT_EQ(s.host.screen.rows(), 25);
  for (int row = 1; row <= 25; ++row) {
    ASSERT_EQ(s.host.RowText(row), std::string(80, ' ')) << row;
    // Foreground is sampled at the left edge and background at the right edge of each row.
    ASSERT_EQ(s.host.ForegroundAt(row, 1), 7);
    ASSERT_EQ(s.host.BackgroundAt(row, 80), 0);
  }
  EXPECT_EQ(s.host.screen.foreground(), 7);
  EXPECT_EQ(s.host.screen.background(), 0);
  EXPECT_EQ(s.host.screen.cursor_row(), 1);
  EXPECT_EQ(s.host.screen.cursor_column(), 1);
  // The trap stays in place after detection returns.
  EXPECT_EQ(s.tracker.errors.ErrorTrap, shell::ErrorHandler::kSilentResume);
}

TEST(DetectDrives, RunsOnceAsStartUpsFirstStep) {
  Session s;
  MemoryFiles files;
  files.AddDrive('C', "C:\\srv\\music\\new");
  files.AddDrive('D', "D:");
  s.tracker.platform.files = &files;
  s.StartUp();
  EXPECT_EQ(s.tracker.selector.DriveCount, 2);
  EXPECT_EQ(s.tracker.selector.DrivePaths[3], "C:\\srv\\music\\new");
  EXPECT_EQ(s.host.screen.rows(), 50) << "start-up went on to the main screen";
  EXPECT_EQ(s.host.TextAt(1, 2, 13), "Wavelorn v2.0");
  // The fake records each directory it is asked to list, failed requests included, so an empty
  // record means that none was requested.
  EXPECT_TRUE(files.listed.empty()) << "no directory is read before the selector opens";
}

}  // namespace
}  // namespace wavelorn::testing
