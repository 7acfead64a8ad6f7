// `wavelorn bank` with instrument files of every kind: the library round trip through
// each format we write, choosing entries, skipping what the library holds, listing a
// file, and a command line that says what it wants.

#include <gtest/gtest.h>

#include <filesystem>

#include "song/bank.h"
#include "song/ibk.h"
#include "tests/banks/bank_run.h"
#include "tests/banks/instrument_files.h"

namespace wavelorn::testing {
namespace {

// A library as the tracker writes it: names of up to 8 characters (all an IBK keeps),
// one of blanks alone, fine tunes, and waveform bytes with the editor's bit 4.
Bytes Library(int count) {
  // Entries are numbered from 1 here, so slot 0 of the names and instruments stays unused.
  song::InstrumentBank bank;
  const char* names[] = {"PIANO", "../x", "               ", "BRASS 2"};
  for (int i = 1; i <= count; ++i) {
    bank.BankNames[i] = i <= 4 ? names[i - 1] : "SOUND " + std::to_string(i);
    bank.BankNames[i].resize(15, ' ');
    // The cast wraps at 256, yet byte 0 still differs for each entry, because 17 is odd and the
    // count stays below 256. Entry 121 starts with 17 * 121 = 2057, kept as 9. Distinct sounds
    // matter because import skips an entry whose name and sound the library already holds.
    for (int k = 0; k < 12; ++k) bank.BankInstruments[i][k] = static_cast<uint8_t>(17 * i + k);
    // The low two bits keep the carrier's waveform within 0 to 3. A higher one is OPL3 only and
    // would be replaced on import, which would spoil the byte comparison.
    bank.BankInstruments[i][9] = static_cast<uint8_t>(0x10 | (i & 3));
  }
  bank.BankCount = static_cast<int16_t>(count);
  return song::BankFileImage(bank, {});
}

// Reads the library back through the song reader, so that tests can check single fields as well as
// the file's bytes.
song::InstrumentBank BankIn(const TempDir& dir) {
  song::InstrumentBank bank;
  song::ReadBankFile(bank, dir.Read("WAVELORN.BNK"));
  return bank;
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Exports a library of four from one directory, imports the result into an empty one and compares
// the two library files whole, so a change in names, order, sounds or fine tunes would show.
TEST(BankFormats, TheLibraryComesBackByteForByteFromEachFormatWeWrite) {
  const struct {
    const char* format;
    std::vector<std::string> export_args;
    std::string target;
  } cases[] = {
      {"sbi", {"export", "out"}, "out"},
      {"opli", {"export", "out", "--format", "opli"}, "out"},
      {"ibk", {"export", "all.IBK"}, "all.IBK"},
  };
  for (const auto& c : cases) {
    TempDir source;
    source.Write("WAVELORN.BNK", Library(4));
    const BankRun exported = Bank(source, c.export_args);
    ASSERT_EQ(exported.code, 0) << c.format << ": " << exported.err;

    std::vector<std::string> import = {"import"};
    // SBI and OPLI hold one instrument each, so their export makes a directory of files; an IBK
    // export is one file that holds them all.
    if (std::filesystem::is_directory(source.File(c.target))) {
      std::vector<std::string> files;
      for (const auto& entry : std::filesystem::directory_iterator(source.File(c.target)))
        files.push_back(entry.path().string());
      // A directory is walked in no promised order, while import numbers entries in the order it
      // takes them. The entry number at the front of each file name makes sorting restore the
      // library's order.
      std::sort(files.begin(), files.end());
      EXPECT_EQ(files.size(), 4u) << c.format;
      // Entry 2 is named "../x". Its file name keeps only the x behind the number, so the name
      // cannot lead out of the export directory.
      EXPECT_EQ(std::filesystem::path(files[1]).filename().string(),
                std::string("002-x.") + c.format);
      import.insert(import.end(), files.begin(), files.end());
    } else {
      import.push_back(source.File(c.target));
    }
    TempDir target;
    const BankRun imported = Bank(target, import);
    ASSERT_EQ(imported.code, 0) << c.format << ": " << imported.err;
    EXPECT_EQ(target.Read("WAVELORN.BNK"), source.Read("WAVELORN.BNK")) << c.format;
    // Notes on replaced waveforms and lines on skipped duplicates both contain a parenthesis, so
    // its absence shows that neither was printed.
    EXPECT_FALSE(Has(imported.out, "(")) << c.format << ": no notes for our own files\n"
                                          << imported.out;
  }
}

TEST(BankFormats, AnIbkHoldsAt128AndNamesOf8) {
  TempDir dir;
  dir.Write("WAVELORN.BNK", Library(130));
  const BankRun too_many = Bank(dir, {"export", "all.ibk"});
  EXPECT_EQ(too_many.code, 1);
  EXPECT_TRUE(Has(too_many.err, "holds 128 instruments, not 130: choose them with --pick"))
      << too_many.err;
  // The count is checked before anything is written, so a refused export leaves no partial bank
  // behind.
  EXPECT_FALSE(std::filesystem::exists(dir.File("all.ibk")));

  const BankRun picked = Bank(dir, {"export", "some.ibk", "--pick", "121-130"});
  ASSERT_EQ(picked.code, 0) << picked.err;
  EXPECT_TRUE(Has(picked.out, "some.ibk: 10 instruments\n")) << picked.out;
  // "SOUND 125" has 9 characters and loses its last one.
  EXPECT_TRUE(Has(picked.out, "entry 125, SOUND 125, is named SOUND 12 in the bank")) << picked.out;
  TempDir back;
  ASSERT_EQ(Bank(back, {"import", dir.File("some.ibk")}).code, 0);
  const song::InstrumentBank bank = BankIn(back);
  // Entries 121 to 129 all come back as "SOUND 12", but none is skipped: a duplicate must match in
  // sound as well as in name.
  ASSERT_EQ(bank.BankCount, 10);
  EXPECT_EQ(bank.BankInstruments[1], BankIn(dir).BankInstruments[121]);
  EXPECT_EQ(bank.BankNames[1], "SOUND 12       ");
}

// An IBK bank of five sounds, "ONE" to "FIVE", the rest of its slots empty.
Bytes FiveSounds() {
  Bytes file = IbkFile();
  const char* names[] = {"ONE", "TWO", "THREE", "FOUR", "FIVE"};
  // The first byte, the modulator's 0x20, is i + 1, so the five sounds differ from each other.
  for (size_t i = 0; i < 5; ++i)
    IbkEntry(file, i, {static_cast<uint8_t>(i + 1), 0x21, 0x10, 0, 0xF0, 0xF2, 0x11, 0x22, 0, 0, 6},
             names[i]);
  return file;
}

TEST(BankFormats, PickChoosesEntriesAndTheSameEntryIsNotTakenTwice) {
  TempDir dir;
  dir.Write("five.ibk", FiveSounds());
  // Entries are taken in the order they are picked, and a repeated one counts once: 4-5,2,4 gives
  // 4, 5, 2.
  const BankRun picked = Bank(dir, {"import", "--pick", "4-5,2,4", "five.ibk"});
  ASSERT_EQ(picked.code, 0) << picked.err;
  EXPECT_EQ(picked.out,
            "imported FOUR            as entry 1\n"
            "imported FIVE            as entry 2\n"
            "imported TWO             as entry 3\n");
  const Bytes three = dir.Read("WAVELORN.BNK");
  // The IBK puts the modulator's byte first, the library the carrier's, so TWO's 2 moves from
  // index 0 to index 1.
  EXPECT_EQ(BankIn(dir).BankInstruments[3][1], 2) << "TWO's modulator 0x20 byte";

  // Again: the library has them all, each is skipped and said.
  const BankRun again = Bank(dir, {"import", "five.ibk", "--pick=2"});
  // Skipping everything is still success, with exit code 0.
  ASSERT_EQ(again.code, 0) << again.err;
  EXPECT_EQ(again.out,
            "skipped TWO             (five.ibk entry 2): the same name and sound as library "
            "entry 3\nnothing imported\n");
  EXPECT_EQ(dir.Read("WAVELORN.BNK"), three);
  // The whole bank: the three it has are skipped, two new ones taken, blanks said once.
  const BankRun whole = Bank(dir, {"import", "five.ibk"});
  ASSERT_EQ(whole.code, 0) << whole.err;
  EXPECT_TRUE(Has(whole.out, "imported ONE             as entry 4\n")) << whole.out;
  EXPECT_TRUE(Has(whole.out, "imported THREE           as entry 5\n")) << whole.out;
  // 128 slots less the five sounds leaves 123.
  EXPECT_TRUE(Has(whole.out, "skipped 123 blank entries of five.ibk\n")) << whole.out;
  EXPECT_EQ(BankIn(dir).BankCount, 5);
  // --duplicates takes them anyway.
  const BankRun twice = Bank(dir, {"import", "--duplicates", "--pick", "1", "five.ibk"});
  ASSERT_EQ(twice.code, 0) << twice.err;
  EXPECT_EQ(twice.out, "imported ONE             as entry 6\n");

  const Bytes six = dir.Read("WAVELORN.BNK");
  // Entry 3 exists, but 129 is past the end, and one bad pick refuses the whole import.
  const BankRun beyond = Bank(dir, {"import", "--pick", "3,129", "five.ibk"});
  EXPECT_EQ(beyond.code, 1);
  EXPECT_TRUE(Has(beyond.err, "five.ibk holds 128 entries, not entry 129; nothing imported"))
      << beyond.err;
  EXPECT_EQ(dir.Read("WAVELORN.BNK"), six);
}

TEST(BankFormats, ABankBeyondTheLibrarysRoomImportsNothing) {
  TempDir dir;
  dir.Write("WAVELORN.BNK", Library(100));
  WoplFile wopl(1, 0);
  for (size_t i = 0; i < 128; ++i) {
    OplData d;
    // The second byte, the carrier's 0x40, runs from 0 to 127 to make each sound different; the
    // nonzero first byte keeps entry 1 from being all zeros.
    d.carrier1 = {0x01, static_cast<uint8_t>(i), 0xF0, 0x11, 0};
    wopl.Entry(i, d, "GM " + std::to_string(i + 1));
  }
  dir.Write("gm.wopl", wopl.bytes);
  const Bytes before = dir.Read("WAVELORN.BNK");
  const BankRun all = Bank(dir, {"import", "gm.wopl"});
  EXPECT_EQ(all.code, 1);
  EXPECT_TRUE(Has(all.err, "holds 100 instruments and can take 99 more, not 128 (choose "
                           "entries with --pick); nothing imported"))
      << all.err;
  EXPECT_EQ(dir.Read("WAVELORN.BNK"), before);
  // Exactly the room left: 100 + 99 = 199, with the last pick, GM 99, in the last place.
  ASSERT_EQ(Bank(dir, {"import", "gm.wopl", "--pick", "1-99"}).code, 0);
  EXPECT_EQ(BankIn(dir).BankCount, 199);
  EXPECT_EQ(BankIn(dir).BankNames[199], "GM 99          ");
}

TEST(BankFormats, ListShowsAFilesEntriesAndWhatWillNotFit) {
  TempDir dir;
  Bytes file = FiveSounds();
  // Replaces TWO with the same sound on carrier waveform 7, the tenth byte.
  IbkEntry(file, 1, {0x02, 0x21, 0x10, 0, 0xF0, 0xF2, 0x11, 0x22, 0, 7, 6}, "TWO");
  dir.Write("five.ibk", file);
  OplData long_name;
  long_name.carrier1 = {0x01, 0, 0xF0, 0x11, 0};
  dir.Write("pad.opli", OpliFile(long_name, "Warm Analogue Pad of the Night"));
  const BankRun list = Bank(dir, {"list", "five.ibk", "pad.opli"});
  ASSERT_EQ(list.code, 0) << list.err;
  EXPECT_TRUE(Has(list.out, "five.ibk: IBK bank, 128 entries\n"
                            "  1  ONE\n"
                            "  2  TWO              carrier waveform 7 (derived square, OPL3 "
                            "only) played as 0 (sine)\n"
                            "  3  THREE\n"))
      << list.out;
  EXPECT_TRUE(Has(list.out, "  6  (blank)\n")) << list.out;
  EXPECT_TRUE(Has(list.out, "pad.opli: OPLI instrument, 1 entry\n"
                            "  1  Warm Analogue Pad of the Night  name cut to 15 characters\n"))
      << list.out;
  EXPECT_FALSE(std::filesystem::exists(dir.File("WAVELORN.BNK"))) << "nothing imported";

  dir.Write("song.hsc", Bytes(4000, 0));
  const BankRun bad = Bank(dir, {"list", "five.ibk", "song.hsc"});
  EXPECT_EQ(bad.code, 1);
  // The good file comes first on the command line, so empty output shows that all files are read
  // before the listing is printed.
  EXPECT_EQ(bad.out, "") << "a bad file is said before anything is listed";
  EXPECT_TRUE(Has(bad.err, "song.hsc: not an instrument file")) << bad.err;
}

TEST(BankFormats, HelpComesFirstAndAnOptionIsNeverAPath) {
  const std::vector<std::vector<std::string>> asks_help = {
      {"--help"},
      {"-h"},
      {"export", "--help"},
      {"export", "out", "-h", "--format", "nonsense"},
      {"import", "missing.sbi", "--help"},
      {"list", "-h"},
      {"frobnicate", "--help"},
  };
  // Help wins over an unknown command, a bad format and a missing file alike, wherever it stands
  // among the arguments.
  for (const auto& args : asks_help) {
    TempDir dir;
    const BankRun run = Bank(dir, args);
    EXPECT_EQ(run.code, 0) << args.back();
    EXPECT_TRUE(Has(run.out, "usage: wavelorn bank list")) << run.out;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{}) << "nothing made or read";
  }

  // Each of these is a mistake in the command line itself, which exits with 2, where a problem
  // with the files or their contents exits with 1. Ranges must run upwards, entries start at 1,
  // and a shortened option such as --duplicate is not accepted.
  const std::vector<std::vector<std::string>> wrong = {
      {"export", "--output"},
      {"export", "out", "--format", "wav"},
      {"export", "out.ibk", "--format", "opli"},
      {"import", "-x.sbi"},
      {"import", "--pick"},
      {"import", "--pick", "5-2", "a.sbi"},
      {"import", "--pick", "0", "a.sbi"},
      {"import", "--duplicate", "a.sbi"},
      {"list", "--all"},
  };
  for (const auto& args : wrong) {
    TempDir dir;
    // With a library present, an export that went ahead in spite of the mistake would leave a new
    // file or directory, which the check of names below would catch.
    dir.Write("WAVELORN.BNK", Library(2));
    const BankRun run = Bank(dir, args);
    EXPECT_EQ(run.code, 2) << args[1];
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"WAVELORN.BNK"}) << args[1];
  }
  // A file whose name starts with "-" is still named, after "--".
  TempDir dir;
  dir.Write("-odd.ibk", FiveSounds());
  const BankRun odd = Bank(dir, {"import", "--pick", "1", "--", "-odd.ibk"});
  EXPECT_EQ(odd.code, 0) << odd.err;
  EXPECT_EQ(BankIn(dir).BankCount, 1);
}

}  // namespace
}  // namespace wavelorn::testing
