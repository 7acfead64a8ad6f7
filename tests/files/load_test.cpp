// Loading songs as the musician does after choosing a file: both HSC variants, a DFM
// import through the real converter program, playback restarted, and every failure
// leaving the song in memory as it was. The file selector is another subsystem's; these
// sessions start where it hands over the chosen name (LoadChosenFile), with the screen
// under it saved in page 1 as it leaves it.

#include <gtest/gtest.h>

#include "platform/host/host_processes.h"
#include "song/commands/load_command.h"
#include "song/hsc_file.h"
#include "tests/files/dfm_builder.h"
#include "tests/files/file_fixtures.h"
#include "tracker/screen/screen.h"
#include "tracker/shell/commands.h"

namespace wavelorn::testing {
namespace {

using platform::keys::kF9;

// Does what the selector does before it hands over a name. The copy has to come first, since the
// loader brings the screen back from that page and would otherwise show whatever was in it.
void LoadFrom(FileSession& s, const std::string& name) {
  s.RunProcedure([&] {
    screen::CopyPage(s.tracker, 0, screen::kFullScreenSavePage);
    song::commands::LoadChosenFile(s.tracker, name);
  });
}

// Makes the bytes of a small song file with the real writer. Order position 0 names pattern 1, so
// patterns 0 and 1 are in it and the length is 1587 + 2 * 1152 = 3891 bytes whatever the title.
Bytes SongFile(const std::string& title, int tempo, bool new_variant) {
  auto s = std::make_unique<song::Song>();
  s->SongTitle = title;
  s->InitialTempo = static_cast<int16_t>(tempo);
  s->OrderList.fill(255);
  s->OrderList[0] = 1;
  s->InstrumentTable[0] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  // Eleven nines and a fine tune of 0, to be found in a library that holds the same sound.
  // Instrument 0 above is one that no library here contains.
  s->InstrumentTable[2] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 0};
  s->Patterns[1][0] = 13;
  MemoryWriter out;
  song::WriteSongFile(*s, out, nullptr);
  // Spoiling the first marker byte turns the finished file into the old variant, with its title
  // and tempo bytes left in as instrument data.
  if (!new_variant) out.bytes[12 * 127] = 0;
  return out.bytes;
}

// What the song looks like before a load: a title, a note, a file name.
void MarkSong(Tracker& tracker) {
  tracker.song.SongTitle = "KEEP ME";
  tracker.song.Patterns[4][10] = 77;
  tracker.song.CurrentFileName = "C:\\OLD.HSC";
}

// Checks the marks set by MarkSong. A load that reached the patterns would lose the 77, since
// SongFile holds no pattern 4 and patterns missing from a file are cleared.
void ExpectSongKept(const Tracker& tracker) {
  EXPECT_EQ(tracker.song.SongTitle, "KEEP ME");
  EXPECT_EQ(tracker.song.Patterns[4][10], 77);
  EXPECT_EQ(tracker.song.CurrentFileName, "C:\\OLD.HSC");
}

TEST(LoadCommand, LoadsBothVariantsAndNamesTheInstruments) {
  struct Case {
    bool new_variant;
    std::string title;
    int tempo;
    std::string description;
  };
  const Case cases[] = {
      {true, "Groove" + std::string(18, ' '), 7, "(New HSC format)   "},
      {false, "", 1, "(Old HSC format)   "},
  };
  for (const Case& c : cases) {
    FileSession s;
    // A library written out by hand: the count 1 in two bytes, a name of 15 characters, eleven
    // nines and a fine tune of 0. It must be in place before StartUp, which is when the library is
    // read.
    Bytes library = {1, 0};
    const std::string name = "NINES          ";
    library.insert(library.end(), name.begin(), name.end());
    library.insert(library.end(), 11, 9);
    library.push_back(0);
    s.dir.Write("WAVELORN.BNK", library);
    s.dir.Write("Tune.hsc", SongFile("Groove", 7, c.new_variant));
    s.StartUp();
    // Position 70 is set after the start and is not part of the file, so it has to come through
    // the load unchanged.
    s.tracker.song.OrderList[70] = 9;
    const auto before = Snapshot(s.host);
    const size_t writes_before = s.writes().size();

    LoadFrom(s, s.dir.Dos("Tune.hsc"));
    const song::Song& loaded = s.tracker.song;
    EXPECT_EQ(loaded.CurrentFileName, s.dir.Dos("Tune.hsc"));
    EXPECT_EQ(loaded.SongTitle, c.title);
    EXPECT_EQ(loaded.InitialTempo, c.tempo);
    EXPECT_EQ(loaded.FormatDescription, c.description);
    EXPECT_EQ(loaded.Patterns[1][0], 13);
    EXPECT_EQ(loaded.OrderList[0], 1);
    EXPECT_EQ(loaded.OrderList[70], 9) << "positions 50-99 stay";
    EXPECT_EQ(s.tracker.naming.InstrumentDisplayNames[2], "NINES          (01)");
    // Instrument 0 has no entry in the library, but its bytes are not zero, so it is called
    // unknown and not empty.
    EXPECT_EQ(s.tracker.naming.InstrumentDisplayNames[0], "Description unknown");
    EXPECT_GT(s.writes().size(), writes_before) << "the chip is reset";
    EXPECT_EQ(s.tracker.playback.IsPlaying, 0) << "a stopped song stays stopped";
    EXPECT_EQ(ChangedRows(s.host, before), "") << "the screen under the selector is back";
  }
}

TEST(LoadCommand, LoadingWhileASongPlaysRestartsItWithTheNewSong) {
  FileSession s;
  s.dir.Write("Tune.hsc", SongFile("Groove", 3, true));
  s.StartUp();
  s.RunProcedure([&] { shell::PlaySong(s.tracker); });
  // Position and row are moved away from 0 by hand; otherwise zeros after the load would not prove
  // that playback started over.
  s.tracker.playback.SequencePosition = 4;
  s.tracker.playback.CurrentRow = 20;
  LoadFrom(s, s.dir.Dos("Tune.hsc"));
  EXPECT_EQ(s.tracker.playback.IsPlaying, 1);
  EXPECT_EQ(s.tracker.playback.SequencePosition, 0);
  EXPECT_EQ(s.tracker.playback.CurrentRow, 0);
  EXPECT_EQ(s.tracker.playback.CurrentTempo, 3);
  EXPECT_EQ(s.host.TextAt(50, 62, 19), "(New HSC format)   ");
  // Instrument 0 of the new song is in channel 0 (op 0): byte 1 went to register 0x23.
  const auto loaded = RegisterValues(s.writes(), s.writes().size() - 99, 1);
  EXPECT_EQ(loaded, (std::vector<std::pair<int, int>>{{0x23, 1}}));
}

TEST(LoadCommand, AFileThatCannotBeReadLeavesTheSongAsItWas) {
  // Two ways to fail with one outcome: a name that does not exist, and an existing file whose
  // reading is refused.
  for (const bool missing : {true, false}) {
    FileSession s(true);
    s.dir.Write("Tune.hsc", SongFile("Groove", 3, true));
    s.StartUp();
    MarkSong(s.tracker);
    // The error is switched on after StartUp. Set earlier, it would hit the reading of the
    // library, and that ends the program.
    if (!missing) s.failing.read_error = platform::kPermissionDenied;
    const auto before = Snapshot(s.host);
    s.keys().Then([&] {
      EXPECT_EQ(s.host.TextAt(24, 24, 32), "Error loading. Can't read file!?");
      EXPECT_EQ(s.host.ForegroundAt(24, 24), 12);
    });
    s.keys().Type("x");
    LoadFrom(s, s.dir.Dos(missing ? "Gone.hsc" : "Tune.hsc"));
    EXPECT_TRUE(s.keys().script_empty()) << "the message waited for its key";
    ExpectSongKept(s.tracker);
    EXPECT_FALSE(s.exit_code) << "the general handler does not end the program";
    EXPECT_EQ(ChangedRows(s.host, before), "");
  }
}

TEST(LoadCommand, CancellingTheSelectorLoadsNothing) {
  FileSession s;
  // Run does the start-up itself, so the song is marked from inside the key script, once the
  // program is up.
  s.keys().Then([&] { MarkSong(s.tracker); });
  s.keys().Key(kF9);
  s.keys().Then([&] { ExpectSongKept(s.tracker); });
  s.Run();
  EXPECT_FALSE(s.exit_code);
}

// Keeps page 0 as it stood at each Present: what the user saw while the converter ran.
class FrameRecorder : public platform::Display {
 public:
  // Keeps a reference to the host and no copy, so the session must outlive the recorder's use, and
  // each frame shows the screen as it is at that moment.
  explicit FrameRecorder(platform::HeadlessPlatform& host) : host_(host) {}
  bool OffersTextMode(int) override { return true; }
  // Frames are appended in the order shown, which makes the last one the final picture before the
  // window went away.
  void Present() override { frames.push_back(Snapshot(host_)); }
  std::vector<std::vector<std::string>> frames;

 private:
  platform::HeadlessPlatform& host_;
};

using Frame = std::vector<std::string>;
uint8_t CharacterIn(const Frame& frame, int row, int column) {
  return static_cast<uint8_t>(frame[row - 1][static_cast<size_t>(2 * (column - 1))]);
}
// The attribute is the byte behind the character, so column 22 is byte 43. Its low four bits are
// the foreground and the bits above them the background.
uint8_t AttributeIn(const Frame& frame, int row, int column) {
  return static_cast<uint8_t>(frame[row - 1][static_cast<size_t>(2 * (column - 1) + 1)]);
}

TEST(DfmImport, ThroughTheRealConverterWithItsWindowOverTheScreen) {
  FileSession s;
  // The first directory is where the converter program is looked for, the second is the scratch
  // directory in which its output turns up.
  platform::HostProcesses processes(WAVELORN_BUILD_DIR, s.dir.path());
  FrameRecorder recorder(s.host);
  s.tracker.platform.processes = &processes;
  s.tracker.platform.display = &recorder;
  DfmBuilder dfm;
  // The blanks in front are dropped by the import, and the rest is filled up to 24 characters
  // again.
  dfm.title = "  MY SONG";
  dfm.speed = 12;
  // The eleven distinct bytes show the reordering: the first eight come out swapped in pairs, the
  // last three reversed, and a fine tune of 0 is added as the twelfth.
  dfm.instruments[1] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  dfm.order[0] = 1;
  // The first three records keep the number 0 and the fourth gets 1. Its cell has to arrive in
  // pattern 1, so the record's number decides and not its place in the file.
  dfm.records.resize(4);
  dfm.records[3].number = 1;
  // Cell 9 is row 1, channel 0, which is bytes 18 and 19 of the song's pattern. The note byte 0xA3
  // has bit 7 set, so the builder writes the effect byte behind it.
  dfm.records[3].cells[9] = {0xA3, 0x47};
  // Blanks and a semicolon: the name reaches the converter whole and runs nothing.
  const std::string file = "My Tune; touch PWNED.Dfm";
  s.dir.Write(file, dfm.Build());
  s.StartUp();
  const auto before = Snapshot(s.host);

  LoadFrom(s, s.dir.Dos(file));
  const song::Song& loaded = s.tracker.song;
  EXPECT_EQ(loaded.FormatDescription, "(Digital FM format)");
  EXPECT_EQ(loaded.SongTitle, "MY SONG" + std::string(17, ' '));
  EXPECT_EQ(loaded.InitialTempo, 2);
  EXPECT_EQ(loaded.InstrumentTable[1], (song::Instrument{2, 1, 4, 3, 6, 5, 8, 7, 11, 10, 9, 0}));
  EXPECT_EQ(loaded.Patterns[1][18], 26);
  EXPECT_EQ(loaded.Patterns[1][19], 0xC7);
  EXPECT_EQ(loaded.CurrentFileName, s.dir.Dos(file));
  EXPECT_TRUE(s.dir.Has("WAVELORN.HSC")) << "the scratch file stays";
  // Had the name gone through a shell, the part after the semicolon would have run as a command
  // and created this file.
  EXPECT_FALSE(s.dir.Has("PWNED.Dfm"));
  EXPECT_EQ(ChangedRows(s.host, before), "") << "the window is gone once the song is in";

  // Calling back() on an empty vector is undefined, so the test has to stop here if nothing was
  // presented.
  ASSERT_FALSE(recorder.frames.empty());
  const Frame& last = recorder.frames.back();
  // Corners of a double-line frame in the PC character set: the window covers rows 19 to 24 and
  // columns 22 to 58.
  EXPECT_EQ(CharacterIn(last, 19, 22), 0xC9);
  EXPECT_EQ(CharacterIn(last, 19, 58), 0xBB);
  EXPECT_EQ(CharacterIn(last, 24, 58), 0xBC);
  EXPECT_EQ(AttributeIn(last, 19, 22), 0x1F) << "15 on 1";
  std::string title;
  for (int column = 27; column < 27 + 28; ++column)
    title += static_cast<char>(CharacterIn(last, 20, column));
  EXPECT_EQ(title, "Importing Digital FM format.");
  EXPECT_EQ(AttributeIn(last, 20, 27), 0x1A);
  // The last frame shows the progress bar full, 25 solid blocks in columns 28 to 52, coloured 14
  // on 1.
  for (int column = 28; column < 28 + 25; ++column) {
    EXPECT_EQ(CharacterIn(last, 22, column), 0xDB) << column;
    EXPECT_EQ(AttributeIn(last, 22, column), 0x1E) << column;
  }
  EXPECT_EQ(CharacterIn(last, 18, 22), CharacterIn(before, 18, 22))
      << "drawn over the screen, not on a cleared one";
  EXPECT_EQ(CharacterIn(last, 1, 2), 'W') << "the title bar still shows";

  s.RunProcedure([&] { shell::PlaySong(s.tracker); });
  EXPECT_EQ(s.host.TextAt(50, 62, 19), "(Digital FM format)");
}

// A converter that runs no program: it carries out `effect` if there is one and returns `status`.
// The name, the arguments and the output callback are ignored, so no progress is ever reported.
class ScriptedProcesses : public platform::Processes {
 public:
  int RunSibling(const std::string&, const std::vector<std::string>&,
                 const std::function<void(std::string_view)>&) override {
    if (effect) effect();
    return status;
  }
  int status = 0;
  // Left empty, it plays a converter that ends without writing a file.
  std::function<void()> effect;
};

TEST(DfmImport, AFailedConversionLeavesTheSongAsItWas) {
  struct Case {
    const char* what;
    int status;
    bool writes_scratch;
    bool missing_program;
  };
  // The last case is the subtle one: the status reports success, but the scratch file in the
  // directory is from an earlier import and must not be taken for the result.
  const Case cases[] = {
      {"the converter is missing", 0, false, true},
      {"the converter fails", 3, true, false},
      {"it leaves only the old scratch file", 0, false, false},
  };
  for (const Case& c : cases) {
    FileSession s;
    // A fresh directory with nothing in it, so the converter cannot be found there.
    TempDir no_programs;
    platform::HostProcesses missing(no_programs.path(), s.dir.path());
    ScriptedProcesses scripted;
    scripted.status = c.status;
    scripted.effect = [&] { s.dir.Write("WAVELORN.HSC", SongFile("NEW", 1, true)); };
    if (!c.writes_scratch) scripted.effect = nullptr;
    // The cast gives both branches the same type; pointers to two different derived classes would
    // not combine in one conditional expression.
    s.tracker.platform.processes =
        c.missing_program ? static_cast<platform::Processes*>(&missing) : &scripted;
    // The old scratch file is there in all three cases. Loading it by mistake would replace the
    // title KEEP ME and fail the check below.
    s.dir.Write("WAVELORN.HSC", SongFile("OLD IMPORT", 1, true));
    s.dir.Write("tune.dfm", DfmBuilder().Build());
    s.StartUp();
    MarkSong(s.tracker);
    const auto before = Snapshot(s.host);
    s.keys().Then([&] {
      EXPECT_EQ(s.host.TextAt(24, 22, 35), "Error importing. Converter failed!?") << c.what;
    });
    s.keys().Type("x");
    LoadFrom(s, s.dir.Dos("tune.dfm"));
    EXPECT_TRUE(s.keys().script_empty()) << c.what;
    ExpectSongKept(s.tracker);
    EXPECT_EQ(ChangedRows(s.host, before), "") << c.what;
  }

  FileSession s;  // and a converter that does leave a fresh file beside an old one
  ScriptedProcesses fresh;
  // The counterpart to the failures: the file is written anew during the run and so must be
  // accepted. Old and new are both 3891 bytes long, so their size cannot tell them apart.
  fresh.effect = [&] { s.dir.Write("WAVELORN.HSC", SongFile("NEW", 1, true)); };
  s.tracker.platform.processes = &fresh;
  s.dir.Write("WAVELORN.HSC", SongFile("OLD IMPORT", 1, true));
  s.dir.Write("tune.dfm", DfmBuilder().Build());
  s.StartUp();
  LoadFrom(s, s.dir.Dos("tune.dfm"));
  EXPECT_EQ(s.tracker.song.SongTitle, "NEW" + std::string(21, ' '));
}

}  // namespace
}  // namespace wavelorn::testing

namespace wavelorn::testing {
namespace {

// The whole road on the real file system: F9, walk into a subdirectory in the
// selector, Enter on the song, and the song is in memory with its full name.
TEST(LoadCommand, ThroughTheSelectorOnARealDirectoryTree) {
  using namespace platform::keys;
  FileSession s;
  // The directory name has blanks and the song name is far longer than DOS allowed, so both must
  // pass through the selector uncut.
  std::filesystem::create_directory(s.dir.File("Songs of 2026"));
  s.dir.Write("Songs of 2026/a-rather-long-song-name.HSC", SongFile("Deep", 4, true));
  s.dir.Write("notes.txt", {1, 2, 3});
  // F9 opens the selector, Tab and Down move to the subdirectory, the first Enter goes into it and
  // the second takes the song.
  for (const std::string& key : {kF9, kTab, kDown, kEnter, kEnter}) {
    s.keys().Key(key);
    s.keys().Wait(0);
  }
  // The checks are the last step of the script because Run returns when the program has ended, and
  // the screen has to be read while it is still running.
  s.keys().Then([&] {
    EXPECT_EQ(s.tracker.song.CurrentFileName,
              s.dir.Dos("Songs of 2026\\a-rather-long-song-name.HSC"));
    EXPECT_EQ(s.tracker.song.SongTitle.substr(0, 4), "Deep");
    EXPECT_EQ(s.tracker.song.InitialTempo, 4);
    // The label takes 17 of the 29 columns, which leaves 12 for the name; the full name is kept in
    // the song itself.
    EXPECT_EQ(s.host.TextAt(35, 26, 29), "Current filename:a-rather-lon")
        << "the first 12 characters";
  });
  s.Run();
  EXPECT_FALSE(s.exit_code);
}

}  // namespace
}  // namespace wavelorn::testing
