// The instrument library file and the naming of song instruments by it: counts the
// file cannot back, the bytes a rewrite keeps, the first start, failures, and the
// names the instruments editor will show.

#include "song/bank.h"

#include <gtest/gtest.h>

#include "song/commands/commands.h"
#include "tests/files/file_fixtures.h"
#include "tracker/instruments/naming.h"
#include "tracker/shell/commands.h"

namespace wavelorn::testing {
namespace {

// Byte k is seed + k, so a byte found in the wrong place or entry shows up. The sum wraps at 256:
// Sound(250) holds 4 in byte 10.
song::Instrument Sound(uint8_t seed) {
  song::Instrument instrument{};
  for (size_t k = 0; k < instrument.size(); ++k) instrument[k] = static_cast<uint8_t>(seed + k);
  return instrument;
}

std::string EntryName(int i) {
  std::string name = "ENTRY" + std::to_string(i);
  // BankFile copies the name as it is, so it must be exactly 15 characters for an entry to come to
  // 15 + 12 = 27 bytes.
  name.resize(15, ' ');
  return name;
}

// A library file of `count` in its first two bytes and `entries` entries behind.
Bytes BankFile(int count, int entries) {
  // The count is stored low byte first. A negative one goes in as two's complement: -5 becomes FB
  // FF.
  Bytes file = {static_cast<uint8_t>(count & 0xFF), static_cast<uint8_t>((count >> 8) & 0xFF)};
  for (int i = 1; i <= entries; ++i) {
    const std::string name = EntryName(i);
    file.insert(file.end(), name.begin(), name.end());
    const song::Instrument sound = Sound(static_cast<uint8_t>(i));
    file.insert(file.end(), sound.begin(), sound.end());
  }
  return file;
}

TEST(BankFile, TheCountIsCutToWhatTheLibraryAndTheFileHold) {
  struct Case {
    int count;
    int entries;
    size_t length;  // of the file, 0 for all of it
    int loaded;
  };
  // Two limits act on the count: the 199 entries a library takes, and the entries the file has
  // bytes for. A negative count gives an empty library.
  const Case cases[] = {
      {3, 3, 0, 3},
      {250, 250, 0, 199},
      {-5, 3, 0, 0},
      {10, 3, 0, 3},               // the file holds fewer entries than it says
      {3, 3, 2 + 27 * 2 + 20, 3},  // the third entry cut short: its missing bytes read 0
      {0, 3, 0, 0},
  };
  for (const Case& c : cases) {
    Bytes file = BankFile(c.count, c.entries);
    if (c.length) file.resize(c.length);
    song::InstrumentBank bank;
    song::ReadBankFile(bank, file);
    EXPECT_EQ(bank.BankCount, c.loaded) << c.count;
    // Entry 2 is whole in each of the cases that load three or more, the shortened file included,
    // so one check serves them all.
    if (c.loaded >= 3) {
      EXPECT_EQ(bank.BankNames[2], EntryName(2));
      EXPECT_EQ(bank.BankInstruments[2], Sound(2));
    }
  }
  song::InstrumentBank cut;
  Bytes file = BankFile(3, 3);
  file.resize(2 + 27 * 2 + 20);
  song::ReadBankFile(cut, file);
  // The file ends after 2 + 54 + 20 = 76 bytes, which leaves the third entry its 15 name bytes and
  // 5 sound bytes. Sound(3) has 7 in byte 4, the last one present; byte 5 would have been 8.
  EXPECT_EQ(cut.BankInstruments[3][4], 7);
  EXPECT_EQ(cut.BankInstruments[3][5], 0);
}

TEST(BankFile, ARewriteLeavesTheBytesBehindTheEntriesAsTheyWere) {
  // Of the 250 entries 199 are loaded. They end at byte 2 + 27 * 199 = 5375, so 51 entries lie
  // behind them that the bank in memory knows nothing of.
  const Bytes previous = BankFile(250, 250);
  song::InstrumentBank bank;
  song::ReadBankFile(bank, previous);
  bank.BankNames[1] = "RENAMED";  // stored padded to 15
  Bytes image = song::BankFileImage(bank, previous);
  ASSERT_EQ(image.size(), previous.size());
  EXPECT_EQ(image[0], 199);
  EXPECT_EQ(image[1], 0);
  EXPECT_EQ(std::string(image.begin() + 2, image.begin() + 17), "RENAMED        ");
  // Byte 17 is where the sound of entry 1 starts. From there on nothing was changed, so both the
  // loaded entries and the 51 behind them must come out byte for byte.
  EXPECT_TRUE(std::equal(image.begin() + 17, image.end(), previous.begin() + 17));

  bank.BankCount = 0;  // the last entry deleted
  image = song::BankFileImage(bank, previous);
  EXPECT_EQ(image.size(), previous.size()) << "the file is not shortened";
  EXPECT_EQ(image[0], 0);
  // Without an earlier file there is nothing to keep, and an empty library is its two count bytes
  // alone.
  EXPECT_EQ(song::BankFileImage(bank, {}), (Bytes{0, 0}));
}

TEST(LibraryFile, TheFirstStartCreatesAnEmptyLibrary) {
  FileSession s;
  s.StartUp();
  ASSERT_FALSE(s.exit_code);
  EXPECT_TRUE(s.dir.Has("WAVELORN.BNK"));
  // The created file has no bytes at all, not even a count, and still has to read as a library of
  // no entries.
  EXPECT_TRUE(s.dir.Read("WAVELORN.BNK").empty());
  EXPECT_EQ(s.tracker.bank.BankCount, 0);
}

TEST(LibraryFile, RoundTripsThroughSaveAndTheNextStart) {
  FileSession first;
  first.dir.Write("WAVELORN.BNK", BankFile(2, 2));
  first.StartUp();
  ASSERT_EQ(first.tracker.bank.BankCount, 2);
  auto& bank = first.tracker.bank;
  bank.BankCount = 3;
  bank.BankNames[3] = EntryName(3);
  bank.BankInstruments[3] = Sound(30);
  first.RunProcedure([&] { song::commands::SaveBank(first.tracker); });

  FileSession second;
  // Each session has a scratch directory of its own, so the saved file is carried over by hand for
  // the second start to find it.
  second.dir.Write("WAVELORN.BNK", first.dir.Read("WAVELORN.BNK"));
  second.StartUp();
  EXPECT_EQ(second.tracker.bank.BankCount, 3);
  // Whole arrays are compared, so positions beyond the count must agree between the two sessions
  // as well.
  EXPECT_EQ(second.tracker.bank.BankNames, bank.BankNames);
  EXPECT_EQ(second.tracker.bank.BankInstruments, bank.BankInstruments);
  EXPECT_EQ(first.dir.Read("WAVELORN.BNK").size(), 2 + 27 * 3u);
}

TEST(LibraryFile, ALibraryThatCannotBeReadAtStartUpEndsTheProgramWithItsNumber) {
  // The argument routes the tracker through `failing`; without it the tracker uses the real file
  // system directly and read_error would have no effect.
  FileSession s(true);
  s.dir.Write("WAVELORN.BNK", BankFile(1, 1));
  s.failing.read_error = platform::kPermissionDenied;
  // The check is queued ahead of the key, so it sees the screen while the message is still waiting
  // for the x.
  s.keys().Then(
      [&] { EXPECT_EQ(s.host.RowText(1).substr(0, 33), "Unknown error occured, number 70 "); });
  s.keys().Type("x");
  s.Run();
  EXPECT_EQ(s.exit_code, 1);
}

TEST(LibraryFile, ALibraryThatCannotBeWrittenIsReportedAndTheProgramGoesOn) {
  FileSession s(true);
  s.dir.Write("WAVELORN.BNK", BankFile(1, 1));
  s.StartUp();
  // This is set after the start, so the library loads normally and the later save is what fails.
  s.failing.read_only.insert("WAVELORN.BNK");
  s.tracker.bank.BankCount = 0;
  s.keys().Then([&] { EXPECT_EQ(s.host.TextAt(24, 26, 27), "Error saving WAVELORN.BNK!?"); });
  s.keys().Type("x");
  s.RunProcedure([&] { song::commands::SaveBank(s.tracker); });
  // An empty script means the x was consumed, which shows that the message did wait for a key.
  EXPECT_TRUE(s.keys().script_empty());
  EXPECT_FALSE(s.exit_code);
  EXPECT_EQ(s.dir.Read("WAVELORN.BNK"), BankFile(1, 1));
  EXPECT_EQ(s.host.TextAt(24, 26, 27), std::string(27, ' '))
      << "the screen under the message is back";
}

TEST(InstrumentNaming, NamesComeFromTheFirstMatchingLibraryEntry) {
  Session s;
  auto& bank = s.tracker.bank;
  bank.BankCount = 123;
  for (int d = 1; d <= 123; ++d) {
    bank.BankNames[d] = EntryName(d);
    // The seeds run from 101 to 223 without wrapping, so no two entries start out with the same
    // sound.
    bank.BankInstruments[d] = Sound(static_cast<uint8_t>(100 + d));
  }
  bank.BankNames[5] = "PIANO          ";
  bank.BankInstruments[7] = bank.BankInstruments[5];  // the lower entry gives the name
  bank.BankInstruments[9] = song::Instrument{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 44};
  song::Instrument fine_tuned = Sound(105);
  // Byte 11 is the fine tune. Sound(105) has 116 there, so this copy differs from entry 5 in that
  // byte alone.
  fine_tuned[11] = 200;

  struct Case {
    int instrument;
    song::Instrument sound;
    std::string shown;
  };
  // A shown name is 19 characters: 15 of the entry's name, then its number in parentheses with at
  // least two digits. Sound(142) is 100 + 42 and so finds entry 42, while Sound(1) lies below all
  // the seeds and finds none.
  const Case cases[] = {
      {0, {}, "empty              "},
      {1, Sound(105), "PIANO          (05)"},
      {2, fine_tuned, "PIANO          (05)"},  // the fine tune takes no part
      {3, Sound(142), "ENTRY42        (42)"},
      {4, Sound(223), "ENTRY123       (123"},  // three digits push the parenthesis out
      {5, Sound(1), "Description unknown"},
      {6, song::Instrument{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9}, "ENTRY9         (09)"},
      {63, Sound(110), "ENTRY10        (10)"},
  };
  for (const Case& c : cases) s.tracker.song.InstrumentTable[c.instrument] = c.sound;
  // This is the sound of entry 5, so instrument 64 would read PIANO if the naming went past 63.
  s.tracker.song.InstrumentTable[64] = Sound(105);
  instruments::NameInstruments(s.tracker);
  for (const Case& c : cases)
    EXPECT_EQ(s.tracker.naming.InstrumentDisplayNames[c.instrument], c.shown) << c.instrument;
  EXPECT_EQ(s.tracker.naming.InstrumentDisplayNames[64], std::string(19, '\0'))
      << "64-127 are never named";

  // Entry 9 still lies in the arrays and would match instrument 6, but a count of 0 puts it out of
  // the search.
  bank.BankCount = 0;
  instruments::NameInstruments(s.tracker);
  EXPECT_EQ(s.tracker.naming.InstrumentDisplayNames[6], "Description unknown")
      << "bytes 1-11 zero but a fine tune: not empty";
}

}  // namespace
}  // namespace wavelorn::testing
