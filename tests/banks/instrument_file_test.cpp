// The readers of instrument files from other programs: register values where the
// layouts put them, what does not fit named in the notes, and bad files refused with a
// one-line reason.

#include "song/instrument_file.h"

#include <gtest/gtest.h>

#include "song/ibk.h"
#include "song/wopl.h"
#include "tests/banks/instrument_files.h"

namespace wavelorn::testing {
namespace {

song::InstrumentFile Read(const Bytes& file) {
  std::string error;
  auto result = song::ReadInstrumentFile(file, error);
  EXPECT_TRUE(result) << error;
  return result ? *result : song::InstrumentFile{};
}

// Our 12 bytes: carrier/modulator 0x20, 0x40, 0x60, 0x80, then 0xC0, the carrier's and
// the modulator's waveform, the fine tune.
const song::Instrument kFluteSound = {0x61, 0xA1, 0x00, 0x5C, 0x65, 0x60,
                                      0x1A, 0x88, 0x08, 0x00, 0x00, 0x00};

TEST(InstrumentFiles, IbkEntriesTakeTheSbiOrderAndTellBlankSlots) {
  Bytes file = IbkFile();
  // SBI order: mod 0x20, car 0x20, mod 0x40, car 0x40, mod 0x60, car 0x60, mod 0x80,
  // car 0x80, mod 0xE0, car 0xE0, 0xC0, percussion voice, transpose, drum pitch.
  IbkEntry(file, 0, {0xA1, 0x61, 0x5C, 0x00, 0x60, 0x65, 0x88, 0x1A, 0x00, 0x00, 0x08}, "Flute");
  IbkEntry(file, 1, {0xA1, 0x61, 0x5C, 0x00, 0x60, 0x65, 0x88, 0x1A, 0x05, 0x06, 0x08}, "Waves");
  IbkEntry(file, 2, {0x01, 0x01, 0, 0, 0xF0, 0xF0, 0, 0, 0, 0, 0, 7, 0xF4, 40}, "Snare");
  IbkEntry(file, 3, {}, "Named");  // no sound, but a name: an entry all the same
  const song::InstrumentFile bank = Read(file);
  EXPECT_EQ(bank.format, song::InstrumentFormat::kIbk);
  ASSERT_EQ(bank.entries.size(), 128u);
  EXPECT_EQ(bank.entries[0].sound, kFluteSound);
  EXPECT_EQ(bank.entries[0].name, "Flute");
  EXPECT_TRUE(bank.entries[0].notes.empty());

  song::Instrument waves = kFluteSound;
  waves[9] = 0x00;   // carrier: 6, the square, becomes the sine
  waves[10] = 0x01;  // modulator: 5, the camel sine, becomes the half-sine
  EXPECT_EQ(bank.entries[1].sound, waves);
  EXPECT_EQ(song::NotesText(bank.entries[1]),
            "carrier waveform 6 (square, OPL3 only) played as 0 (sine); "
            "modulator waveform 5 (camel sine, OPL3 only) played as 1 (half-sine)");
  EXPECT_EQ(song::NotesText(bank.entries[2]),
            "made for percussion voice 7, played as a melodic sound; "
            "note offset -12 semitones not kept; drum pitch 40 not kept");
  EXPECT_FALSE(bank.entries[3].blank);
  EXPECT_TRUE(bank.entries[4].blank);
  EXPECT_TRUE(bank.entries[127].blank);
}

TEST(InstrumentFiles, Op2TakesTheFirstVoiceAndNamesDrumsAndOffsets) {
  Bytes file = Op2File();
  // Instrument 0 of a public set, "Acoustic Grand Piano": two voices, its carrier on
  // waveform 4, an octave down.
  Op2Entry(file, 0, 4, 130, 0,
           {0x33, 0xE1, 0x23, 0x02, 0x80, 0x25, 0x0E, 0x31, 0xF1, 0xF4, 0x04, 0x00, 0x09, 0x00},
           -12, "Acoustic Grand Piano");
  // Instrument 128, the drum of MIDI key 35, at the fixed note 60.
  Op2Entry(file, 128, 1, 128, 60,
           {0x00, 0xF8, 0x07, 0x00, 0x40, 0x0B, 0x01, 0x00, 0xF6, 0x06, 0x01, 0x80, 0x00, 0x00},
           0, "Acoustic Bass Drum");
  const song::InstrumentFile bank = Read(file);
  EXPECT_EQ(bank.format, song::InstrumentFormat::kOp2);
  ASSERT_EQ(bank.entries.size(), 175u);
  // 0x40 = KSL | TL of each operator: 0x80 | 0x25 for the modulator, 0x00 | 0x09.
  const song::Instrument piano = {0x31, 0x33, 0x09, 0xA5, 0xF1, 0xE1,
                                  0xF4, 0x23, 0x0E, 0x00, 0x02, 0x00};
  EXPECT_EQ(bank.entries[0].sound, piano);
  EXPECT_EQ(bank.entries[0].name, "Acoustic Grand Piano");
  EXPECT_EQ(song::NotesText(bank.entries[0]),
            "carrier waveform 4 (alternating sine, OPL3 only) played as 0 (sine); "
            "two voices: the second is dropped; note offset -12 semitones not kept");
  const song::Instrument drum = {0x00, 0x00, 0x80, 0x4B, 0xF6, 0xF8,
                                 0x06, 0x07, 0x01, 0x01, 0x00, 0x00};
  EXPECT_EQ(bank.entries[128].sound, drum);
  EXPECT_EQ(song::NotesText(bank.entries[128]),
            "drum for MIDI key 35; plays at the fixed note C-4 (MIDI 60), not kept");
}

TEST(InstrumentFiles, OpliAndWoplTakeVoiceOneCarrierFirst) {
  OplData flute;  // "Flute" of a public collection, two operators
  flute.feedback1 = 0x08;
  flute.carrier1 = {0x61, 0x00, 0x65, 0x1A, 0x00};
  flute.modulator1 = {0xA1, 0x5C, 0x60, 0x88, 0x00};
  for (int version : {2, 3}) {
    const song::InstrumentFile one = Read(OpliFile(flute, "Flute", version));
    EXPECT_EQ(one.format, song::InstrumentFormat::kOpli);
    ASSERT_EQ(one.entries.size(), 1u);
    EXPECT_EQ(one.entries[0].sound, kFluteSound) << "version " << version;
    EXPECT_EQ(one.entries[0].name, "Flute");
  }
  OplData drum = flute;
  drum.drum_key = 38;
  EXPECT_EQ(song::NotesText(Read(OpliFile(drum, "Snare", 3, true)).entries[0]),
            "plays at the fixed note D-2 (MIDI 38), not kept");

  OplData four = flute;  // four operators, the second pair quite different
  four.flags = 0x01;
  four.carrier1[4] = 7;
  four.carrier2 = {0x11, 0x22, 0x33, 0x44, 0x02};
  four.detune = 9;  // voice 2's, gone with it
  OplData pseudo = flute;
  pseudo.flags = 0x02 | (3 << 3);  // two voices, rhythm-mode voice 3
  pseudo.note_offset = 12;
  OplData blank;
  blank.flags = 0x04;
  for (int version : {1, 2, 3}) {
    WoplFile wopl(1, 1, version);
    wopl.Entry(0, flute, "Flute");
    wopl.Entry(1, four, "Four");
    wopl.Entry(2, pseudo, "Pseudo");
    wopl.Entry(3, blank, "");
    wopl.Entry(128 + 36, drum, "Kick");
    const song::InstrumentFile bank = Read(wopl.bytes);
    EXPECT_EQ(bank.format, song::InstrumentFormat::kWopl);
    ASSERT_EQ(bank.entries.size(), 256u) << "version " << version;
    EXPECT_EQ(bank.entries[0].sound, kFluteSound) << "version " << version;
    song::Instrument first_pair = kFluteSound;
    first_pair[9] = 0x00;
    EXPECT_EQ(bank.entries[1].sound, first_pair);
    EXPECT_EQ(song::NotesText(bank.entries[1]),
              "carrier waveform 7 (derived square, OPL3 only) played as 0 (sine); "
              "four operators: the first two are kept");
    EXPECT_EQ(bank.entries[2].sound, kFluteSound);
    EXPECT_EQ(song::NotesText(bank.entries[2]),
              "two voices: the second is dropped; made for rhythm-mode voice 3, played as a "
              "melodic sound; note offset +12 semitones not kept");
    EXPECT_TRUE(bank.entries[3].blank);
    EXPECT_EQ(song::NotesText(bank.entries[128 + 36]),
              "drum for MIDI key 36; plays at the fixed note D-2 (MIDI 38), not kept");
  }
}

TEST(InstrumentFiles, OurOwnFilesComeBackWithTheirFineTune) {
  const song::Instrument tuned = {0x21, 0x31, 0xCF, 0x00, 0xF2, 0xD2,
                                  0x52, 0x73, 0x06, 0x12, 0x02, 0x70};
  const std::vector<song::NamedSound> sounds = {{tuned, "Tuned"}};
  for (const Bytes& file : {song::OpliFileImage(tuned, "Tuned"), song::IbkFileImage(sounds)}) {
    const song::InstrumentFile read = Read(file);
    ASSERT_FALSE(read.entries.empty());
    EXPECT_EQ(read.entries[0].sound, tuned);
    EXPECT_EQ(read.entries[0].name, "Tuned");
    EXPECT_TRUE(read.entries[0].notes.empty()) << song::NotesText(read.entries[0]);
  }
  // The OPLI holds our bytes where the layout says, the fine tune in voice 2's detune.
  const Bytes opli = song::OpliFileImage(tuned, "Tuned");
  EXPECT_EQ(Bytes(opli.begin() + 11, opli.begin() + 14), (Bytes{3, 0, 0}));
  EXPECT_EQ(Bytes(opli.begin() + 46, opli.begin() + 76),
            (Bytes{0, 0, 0, 0, 0, 0x70, 0, 0, 0x06, 0,    0x21, 0xCF, 0xF2, 0x52, 0x12,
                   0x31, 0x00, 0xD2, 0x73, 0x02, 0, 0, 0, 0, 0, 0,    0,    0,    0,    0}));
  // A foreign sound of two voices has no fine tune of ours: its detune is voice 2's.
  OplData two;
  two.flags = 0x02;
  two.detune = 5;
  EXPECT_EQ(Read(OpliFile(two, "Two")).entries[0].sound[11], 0);
}

TEST(InstrumentFiles, BadFilesAreRefusedWithOneLineOfReason) {
  const Bytes ibk = IbkFile();
  const Bytes op2 = Op2File();
  Bytes ibk_no_zero = IbkFile();
  IbkEntry(ibk_no_zero, 5, {}, "NINEBYTES");
  Bytes op2_no_zero = Op2File();
  Op2Entry(op2_no_zero, 2, 0, 0, 0, {}, 0, std::string(32, 'x'));
  Bytes opli_version = OpliFile({}, "x");
  opli_version[11] = 9;
  WoplFile thousands(3000, 0);
  thousands.bytes.resize(19);
  WoplFile counts(1, 1);
  counts.bytes.resize(counts.bytes.size() - 66);
  WoplFile extra(1, 0);
  extra.bytes.push_back(0);
  WoplFile none(0, 0);
  WoplFile no_zero(1, 0);
  no_zero.Entry(4, {}, std::string(32, 'y'));
  WoplFile future(1, 0);
  future.bytes[11] = 4;
  const struct {
    const char* what;
    Bytes file;
    const char* reason;
  } cases[] = {
      {"empty", {}, "not an instrument file"},
      {"a song", Bytes(2000, 0x20), "not an instrument file"},
      {"IBK cut short", Bytes(ibk.begin(), ibk.begin() + 3203), "cut short"},
      {"IBK name of 9 characters", ibk_no_zero, "entry 6: its name has no ending zero byte"},
      {"OP2 cut short", Bytes(op2.begin(), op2.begin() + 100), "cut short"},
      {"OP2 name filling 32 bytes", op2_no_zero, "entry 3: its name has no ending zero byte"},
      {"OPLI cut short", Bytes(opli_version.begin(), opli_version.begin() + 60), "cut short"},
      {"OPLI version 9", opli_version, "OPLI version 9"},
      {"WOPL header cut", Bytes(none.bytes.begin(), none.bytes.begin() + 12), "cut short"},
      {"WOPL of 3000 banks", thousands.bytes, "counts 3000 banks"},
      {"WOPL one instrument short", counts.bytes, "make 16983 bytes, the file has 16917"},
      {"WOPL one byte long", extra.bytes, "the file has 8502"},
      {"WOPL of no banks", none.bytes, "no banks"},
      {"WOPL name filling 32 bytes", no_zero.bytes, "entry 5: its name has no ending zero byte"},
      {"WOPL version 4", future.bytes, "WOPL version 4"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(song::ReadInstrumentFile(c.file, error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.what;
  }
}

}  // namespace
}  // namespace wavelorn::testing
