// What the command line can ask of a start: a song opened before the first key, as F9
// opens it, and the note on the status line of a tracker that has no sound device.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/host/host_processes.h"
#include "song/hsc_file.h"
#include "tests/files/dfm_builder.h"
#include "tests/files/file_fixtures.h"

namespace wavelorn::testing {
namespace {

using namespace platform::keys;

// The status line is read back over exactly 44 columns, the length of this text, so a new wording
// needs a new count in the test below.
constexpr const char* kSoundNote = "No sound device: the tracker plays silently.";

// Makes the file with the program's own song writer, so these tests depend on writer and reader
// agreeing, not on a stored sample.
Bytes TuneFile() {
  auto song = std::make_unique<song::Song>();
  song->SongTitle = "Opened at start";
  song->InitialTempo = 3;
  // 255 is the end marker, so the song is position 0 alone, playing pattern 0, and then wraps.
  song->OrderList.fill(255);
  song->OrderList[0] = 0;
  song->InstrumentTable[0] = {0x21, 0x21, 0x10, 0x10, 0xF0, 0xF0, 0x0F, 0x0F, 0x01, 0, 0, 0};
  song->Patterns[0][0] = 37;
  MemoryWriter out;
  song::WriteSongFile(*song, out, nullptr);
  return out.bytes;
}

// Holds copies, so what one session showed can be compared after another has run.
struct Seen {
  std::vector<std::string> screen;
  std::vector<std::pair<int, int>> writes;
  std::string selector_folder;
};

// Has to be called from inside the script, at the moment of interest, since later keys change the
// screen. The writes are the whole log from start-up on, not just those of the load.
Seen Look(FileSession& s) {
  const auto& selector = s.tracker.selector;
  return {Snapshot(s.host), RegisterValues(s.writes()), selector.DrivePaths[selector.CurrentDrive]};
}

// The zero wait after each key lets a newly opened screen do its first redraw, which could
// otherwise swallow the next key.
void TypeKeys(FileSession& s, const std::vector<std::string>& keys) {
  for (const std::string& key : keys) {
    s.keys().Key(key);
    s.keys().Wait(0);
  }
}

TEST(StartOptions, ASongNamedAtStartIsLoadedAsF9LoadsIt) {
  FileSession named;
  std::filesystem::create_directory(named.dir.File("Songs"));
  named.dir.Write("Songs/tune.hsc", TuneFile());
  named.start.song = named.dir.Dos("Songs\\tune.hsc");
  Seen at_start;
  // Queued ahead of every key, so it sees what start-up alone has done; the F9 that follows would
  // cover the screen.
  named.keys().Then([&] { at_start = Look(named); });
  // The selector opens in the song's folder.
  TypeKeys(named, {kF9});
  // The song lies only in the Songs folder, so its name in the list shows that the selector did
  // not open in the folder above.
  named.keys().Then([&] {
    EXPECT_NE(named.host.Dump(15, 31).find("tune.hsc"), std::string::npos)
        << named.host.Dump(15, 31);
  });
  named.Run();

  FileSession chosen;
  std::filesystem::create_directory(chosen.dir.File("Songs"));
  chosen.dir.Write("Songs/tune.hsc", TuneFile());
  // Into the folder, Enter on the song, and the highlight back on the first entry.
  TypeKeys(chosen, {kF9, kTab, kDown, kEnter, kEnter, kUp, kUp, kUp, kUp, kUp, kUp});
  Seen after_f9;
  chosen.keys().Then([&] { after_f9 = Look(chosen); });
  chosen.Run();

  // Compares the 15 characters that were set, so anything the title carries after them does not
  // matter.
  EXPECT_EQ(named.tracker.song.SongTitle.substr(0, 15), "Opened at start");
  EXPECT_EQ(named.tracker.song.CurrentFileName, named.dir.Dos("Songs\\tune.hsc"));
  // Checked against this session's own folder, since the second session works in another one.
  EXPECT_EQ(at_start.selector_folder, named.dir.Dos("Songs"));
  EXPECT_EQ(at_start.writes, after_f9.writes) << "the start-up reset, then the load's";
  // Both lists are indexed together below, so a difference in length has to end the test here.
  ASSERT_EQ(at_start.screen.size(), after_f9.screen.size());
  for (size_t row = 0; row < at_start.screen.size(); ++row)
    EXPECT_EQ(at_start.screen[row], after_f9.screen[row]) << "row " << row + 1;
  EXPECT_EQ(named.host.TextAt(37, 22, 26), "Song title:Opened at start") << named.host.Dump(35, 39);
}

// A DFM song goes through the converter, as it does after F9.
TEST(StartOptions, ADfmSongNamedAtStartIsImported) {
  FileSession s;
  platform::HostProcesses processes(WAVELORN_BUILD_DIR, s.dir.path());
  // Must be in place before Run, because the import happens during start-up, and the runner has to
  // live until Run returns.
  s.tracker.platform.processes = &processes;
  DfmBuilder dfm;
  dfm.title = "  FROM THE SHELL";
  dfm.order[0] = 0;
  dfm.order[1] = 128;
  dfm.records.resize(1);
  s.dir.Write("old.dfm", dfm.Build());
  s.start.song = s.dir.Dos("old.dfm");
  s.keys().Then([&] {
    // The DFM title begins with two blanks, and the song's title begins with the F: the import
    // drops them.
    EXPECT_EQ(s.tracker.song.SongTitle.substr(0, 14), "FROM THE SHELL");
    EXPECT_EQ(s.tracker.song.CurrentFileName, s.dir.Dos("old.dfm"));
    EXPECT_EQ(s.host.TextAt(35, 28, 24), "Current filename:old.dfm") << s.host.Dump(35, 35);
  });
  s.Run();
  EXPECT_FALSE(s.exit_code);
}

TEST(StartOptions, ASongThatCannotBeLoadedGivesTheLoadMessageAndTheEmptySong) {
  FileSession s;
  s.start.song = s.dir.Dos("missing.hsc");
  // No key has been typed yet, so the message comes from start-up itself; the Esc that follows
  // takes it away.
  s.keys().Then([&] {
    EXPECT_EQ(s.host.TextAt(24, 24, 32), "Error loading. Can't read file!?") << s.host.Dump(23, 25);
  });
  TypeKeys(s, {kEsc});
  s.keys().Then([&] {
    EXPECT_EQ(s.host.TextAt(24, 20, 40).find("Error"), std::string::npos) << "the message is gone";
    EXPECT_EQ(s.host.TextAt(37, 30, 19), "Song title:Untitled");
    // The failed name is not kept: the tracker goes on as if started without a song.
    EXPECT_EQ(s.tracker.song.CurrentFileName, "");
  });
  s.Run();
  EXPECT_FALSE(s.exit_code);
}

TEST(StartOptions, TheNoSoundNoteStandsUntilAKeyOrTheSong) {
  struct Case {
    const char* name;
    std::string key;
    bool plays;
  };
  // Even a key without a function takes the note away. With F5 the playing song's status line
  // takes its place.
  for (const Case& c : {Case{"a key that does nothing", "x", false},
                        Case{"a move of the highlight", kDown, false}, Case{"F5", kF5, true}}) {
    SCOPED_TRACE(c.name);
    FileSession noted;
    noted.start.sound_note = kSoundNote;
    noted.keys().Then([&] {
      EXPECT_EQ(noted.host.TextAt(50, 2, 44), kSoundNote);
      EXPECT_EQ(noted.host.ForegroundAt(50, 2), 12);
    });
    TypeKeys(noted, {c.key});
    std::vector<std::string> after_noted;
    noted.keys().Then([&] { after_noted = Snapshot(noted.host); });
    noted.Run();

    // The same key in a session without the note gives the screen to expect, so the test need not
    // spell out what each key draws.
    FileSession plain;
    TypeKeys(plain, {c.key});
    std::vector<std::string> after_plain;
    plain.keys().Then([&] { after_plain = Snapshot(plain.host); });
    plain.Run();
    EXPECT_EQ(after_noted, after_plain) << "after the key the screen is as without the note";
    EXPECT_EQ(noted.tracker.playback.IsPlaying != 0, c.plays);
  }
}

}  // namespace
}  // namespace wavelorn::testing
