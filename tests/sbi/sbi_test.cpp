// SBI instrument files and `wavelorn bank`: the byte mapping both ways, files that are
// not sounds, and the library round trip through export and import.

#include "song/sbi.h"

#include <gtest/gtest.h>

#include "song/bank.h"
#include "tests/banks/bank_run.h"

namespace wavelorn::testing {
namespace {

// An SBI as another program writes it: registers in SBI order, reserved bytes zero.
Bytes ForeignSbi(const std::string& name, const std::array<uint8_t, 11>& registers) {
  // Made at its full size first: growing a four-byte vector here makes GCC 12 at -O3 see
  // a copy past its end that never happens.
  Bytes file(52, 0);
  const uint8_t kSignature[] = {'S', 'B', 'I', 0x1A};
  std::copy(std::begin(kSignature), std::end(kSignature), file.begin());
  std::copy(name.begin(), name.end(), file.begin() + 4);
  std::copy(registers.begin(), registers.end(), file.begin() + 36);
  return file;
}

TEST(SbiFile, RegistersLandOnTheInstrumentBytesOfTheSameRegister) {
  // 0x20 0x23 0x40 0x43 0x60 0x63 0x80 0x83 0xE0 0xE3 0xC0, each marked by its register.
  const Bytes file =
      ForeignSbi("Bell", {0x20, 0x23, 0x40, 0x43, 0x60, 0x63, 0x80, 0x83, 0xE0, 0xE3, 0xC0});
  std::string error;
  const auto sbi = song::ReadSbi(file, error);
  // Stops here on a refused file, because the lines below dereference the result.
  ASSERT_TRUE(sbi) << error;
  EXPECT_EQ(sbi->name, "Bell");
  // Instrument bytes 1-11 in the order of the channel register map, then the fine tune.
  const song::Instrument expected = {0x23, 0x20, 0x43, 0x40, 0x63, 0x60,
                                     0x83, 0x80, 0xC0, 0xE3, 0xE0, 0x00};
  EXPECT_EQ(sbi->sound, expected);

  song::Instrument tuned = expected;
  tuned[11] = 0x35;
  const Bytes image = song::SbiFileImage(tuned, "Bell");
  Bytes with_tune = file;
  // Offset 51 is the last of the 52 bytes, one that other programs leave zero.
  with_tune[51] = 0x35;
  EXPECT_EQ(image, with_tune) << "same bytes back, the fine tune in the last reserved byte";
  EXPECT_EQ(song::ReadSbi(image, error)->sound, tuned);
}

TEST(SbiFile, FilesThatAreNoSoundAreRefusedWithTheReason) {
  const Bytes good = ForeignSbi("Organ", {});
  Bytes wrong_signature = good;
  wrong_signature[3] = 0x1B;
  const struct {
    const char* what;
    Bytes file;
    const char* reason;
  } cases[] = {
      {"empty", {}, "not an SBI"},
      {"another signature", wrong_signature, "not an SBI"},
      {"cut in its registers", Bytes(good.begin(), good.begin() + 46), "cut short"},
      {"a name filling its 32 bytes",
       [&] {
         Bytes b = good;
         std::fill(b.begin() + 4, b.begin() + 36, 'N');
         return b;
       }(),
       "no ending zero byte"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(song::ReadSbi(c.file, error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
  // The reserved bytes are not needed: a file ending after its registers is a sound.
  std::string error;
  EXPECT_TRUE(song::ReadSbi(Bytes(good.begin(), good.begin() + 47), error)) << error;
  // Some programs write more than 52 bytes: what follows is not read.
  Bytes longer = good;
  longer.resize(60, 0x5A);
  const auto read = song::ReadSbi(longer, error);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(read->sound, song::ReadSbi(good, error)->sound);
}

// A library file as the tracker writes it, with odd names and a fine tune.
Bytes SampleLibrary() {
  song::InstrumentBank bank;
  // The second name tries to climb out of the directory, the third is all blanks, and the fourth
  // has a blank inside.
  const char* names[] = {"PIANO", "../../etc/x", "               ", "BRASS 2"};
  for (int i = 1; i <= 4; ++i) {
    bank.BankNames[i] = names[i - 1];
    // Names are kept at a fixed 15 characters, filled up with blanks. Entries count from 1, hence
    // names[i - 1].
    bank.BankNames[i].resize(15, ' ');
    // Entry 1 holds 17 to 28, entry 2 holds 34 to 45, and so on without overlap, so a byte landing
    // in the wrong place or the wrong entry changes the library.
    for (int k = 0; k < 12; ++k) bank.BankInstruments[i][k] = static_cast<uint8_t>(17 * i + k);
  }
  bank.BankInstruments[2][11] = 0xF0;
  bank.BankCount = 4;
  return song::BankFileImage(bank, {});
}

TEST(BankCommand, ExportThenImportGivesTheSameLibraryByteForByte) {
  TempDir source;
  source.Write("WAVELORN.BNK", SampleLibrary());
  const BankRun exported = Bank(source, {"export", "sounds"});
  ASSERT_EQ(exported.code, 0) << exported.err;
  // Numbered in library order; a name never reaches outside the directory.
  const std::vector<std::string> expected = {"001-PIANO.sbi", "002-etc_x.sbi", "003.sbi",
                                             "004-BRASS_2.sbi"};
  std::vector<std::string> written;
  for (const auto& entry : std::filesystem::directory_iterator(source.File("sounds")))
    written.push_back(entry.path().filename());
  // A directory iterator returns its entries in no set order.
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, expected);

  TempDir target;
  std::vector<std::string> args = {"import"};
  // The files are named in library order because the order of the arguments decides the entry
  // numbers.
  for (const auto& name : expected) args.push_back(source.File("sounds/" + name));
  const BankRun imported = Bank(target, args);
  ASSERT_EQ(imported.code, 0) << imported.err;
  // Equality here means the names come from inside the SBI files: "../../etc/x" returns in full
  // although its file is called etc_x, and the blank name stays blank and does not turn into 003.
  EXPECT_EQ(target.Read("WAVELORN.BNK"), source.Read("WAVELORN.BNK"));
  EXPECT_NE(imported.out.find("imported BRASS 2         as entry 4"), std::string::npos)
      << imported.out;
}

TEST(BankCommand, ImportAppendsNamesFromTheFileOrItsFileName) {
  TempDir dir;
  dir.Write("WAVELORN.BNK", SampleLibrary());
  dir.Write("Nameless Pad.sbi", ForeignSbi("", {0x01}));
  dir.Write("long.sbi", ForeignSbi("A name longer than fifteen", {0x02}));
  const BankRun run = Bank(dir, {"import", "Nameless Pad.sbi", "long.sbi"});
  ASSERT_EQ(run.code, 0) << run.err;
  song::InstrumentBank bank;
  song::ReadBankFile(bank, dir.Read("WAVELORN.BNK"));
  ASSERT_EQ(bank.BankCount, 6);
  // An empty name is replaced by the file name without its extension, filled up to 15 characters.
  EXPECT_EQ(bank.BankNames[5], "Nameless Pad   ");
  // A name of 26 characters is cut to its first 15.
  EXPECT_EQ(bank.BankNames[6], "A name longer t");
  EXPECT_EQ(bank.BankInstruments[6][1], 0x02) << "modulator characteristic is byte 2";
  EXPECT_EQ(bank.BankNames[1], "PIANO          ") << "what was there stays";

  const BankRun list = Bank(dir, {"list"});
  ASSERT_EQ(list.code, 0) << list.err;
  EXPECT_NE(list.out.find("WAVELORN.BNK: 6 instruments\n"), std::string::npos) << list.out;
  // The first two bytes show the swapped pair: the file's first register, 0x02, is listed second.
  EXPECT_NE(list.out.find("  6  A name longer t  00 02 00"), std::string::npos) << list.out;
}

TEST(BankCommand, AnyBadFileLeavesTheLibraryUntouched) {
  TempDir dir;
  const Bytes library = SampleLibrary();
  dir.Write("WAVELORN.BNK", library);
  dir.Write("good.sbi", ForeignSbi("Good", {}));
  dir.Write("bad.sbi", Bytes{'M', 'Z', 0, 0});
  const BankRun bad = Bank(dir, {"import", "good.sbi", "bad.sbi"});
  EXPECT_EQ(bad.code, 1);
  EXPECT_NE(bad.err.find("bad.sbi: not an instrument file"), std::string::npos) << bad.err;
  const BankRun missing = Bank(dir, {"import", "good.sbi", "nowhere.sbi"});
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.err.find("cannot read nowhere.sbi"), std::string::npos) << missing.err;
  EXPECT_EQ(dir.Read("WAVELORN.BNK"), library);

  // A library that would pass 199 entries takes none of them.
  song::InstrumentBank full;
  full.BankCount = 198;
  const Bytes nearly_full = song::BankFileImage(full, {});
  dir.Write("WAVELORN.BNK", nearly_full);
  dir.Write("other.sbi", ForeignSbi("Other", {0x01}));
  const BankRun too_many = Bank(dir, {"import", "good.sbi", "other.sbi"});
  EXPECT_EQ(too_many.code, 1);
  EXPECT_NE(too_many.err.find("can take 1 more, not 2"), std::string::npos) << too_many.err;
  EXPECT_EQ(dir.Read("WAVELORN.BNK"), nearly_full);
  // A library its owner may not write is refused and kept.
  chmod(dir.File("WAVELORN.BNK").c_str(), 0444);
  const BankRun read_only = Bank(dir, {"import", "good.sbi"});
  EXPECT_EQ(read_only.code, 1);
  EXPECT_NE(read_only.err.find("cannot write WAVELORN.BNK: permission denied"), std::string::npos)
      << read_only.err;
  EXPECT_EQ(dir.Read("WAVELORN.BNK"), nearly_full);
  EXPECT_EQ(dir.Names(),
            (std::vector<std::string>{"WAVELORN.BNK", "bad.sbi", "good.sbi", "other.sbi"}))
      << "no scratch file left behind";
}

TEST(BankCommand, ImportIntoADirectoryWithoutALibraryStartsOne) {
  TempDir dir;
  dir.Write("good.sbi", ForeignSbi("Good", {0x11}));
  ASSERT_EQ(Bank(dir, {"import", "good.sbi"}).code, 0);
  // Two bytes, then one entry of 15 name characters and 12 instrument bytes.
  EXPECT_EQ(dir.Read("WAVELORN.BNK").size(), 2u + 27u);
  // The temporary directory lives until the end of the full expression, so it still exists while
  // the command runs.
  EXPECT_EQ(Bank(TempDir(), {"list"}).code, 1) << "no library to list";
  EXPECT_EQ(Bank(dir, {"frobnicate"}).code, 2);
  // An import without files is a usage error, code 2, like the unknown command above it.
  EXPECT_EQ(Bank(dir, {"import"}).code, 2);
}

}  // namespace
}  // namespace wavelorn::testing
