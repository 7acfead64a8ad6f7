// The register editor driven from the instruments editor: what comes back, the bars,
// the limits, and what the note keys write to the chip.

#include "tracker/instruments/register_editor.h"

#include <gtest/gtest.h>

#include "tests/instruments/instrument_script.h"

namespace wavelorn::testing {
namespace {

using namespace platform::keys;
const std::string kAltR = Alt('R');

// Row of parameter k.
int RowOf(int k) { return 11 + k; }
std::string ValueText(Session& s, int k) { return s.host.TextAt(RowOf(k), 42, 3); }
int BarCells(Session& s, int k) {
  const std::string bar = s.host.TextAt(RowOf(k), 46, 10);
  const int full = static_cast<int>(std::count(bar.begin(), bar.end(), '\xCD'));
  EXPECT_EQ(full + std::count(bar.begin(), bar.end(), '\xFA'), 10) << bar;
  return full;
}

struct RegisterEditorTest : ::testing::Test {
  // The writes from here on: call from a Then.
  void Mark() { mark = s.writes().size(); }
  RegisterWrites SinceMark() { return RegisterValues(s.writes(), mark); }
  Session s;
  size_t mark = 0;
};

TEST_F(RegisterEditorTest, EscAtOnceGivesBackTheRebuiltInstrument) {
  // Key scaling 1 and 2 come back as 3; bits 4-7 of byte 9 and bits 2, 3, 5-7 of bytes
  // 10 and 11 come back clear; every other bit stays.
  const song::Instrument sent = {0xFF, 0x5A, 0x40 | 0x15, 0x80 | 0x3F, 0x9C, 0x07,
                                 0xA5, 0x5A, 0xFD,        0xFF,        0x2C, 0x80};
  const song::Instrument back = {0xFF, 0x5A, 0xC0 | 0x15, 0xC0 | 0x3F, 0x9C, 0x07,
                                 0xA5, 0x5A, 0x0D,        0x13,        0x00, 0x80};
  OpenRegisterEditor(s, sent);
  Press(s, kEsc);
  s.Run();
  EXPECT_EQ(s.tracker.song.InstrumentTable[0], back);
  EXPECT_EQ(s.host.TextAt(11, 29, 22), "**Instruments Editor**") << "the list is back";
}

TEST_F(RegisterEditorTest, LabelsValuesAndBars) {
  // Each value picked for the rounding of its bar: 8 of 15 gives 5 cells, 7 of 15
  // gives 5, 4 of 7 gives 6, 1 of 3 gives 3, 2 of 3 gives 7, 12 of 255 gives 0, 63 of
  // 63 gives 10, a switch 0 or 10.
  OpenRegisterEditor(s, {0x88, 0x07, 0x3F, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x08, 0x11, 0x02, 12});
  s.Run();
  struct Case {
    int parameter;
    const char* label;
    const char* value;
    int cells;
  };
  const Case cases[] = {
      {1, "AM Modulator", "ON ", 10},        {2, "Vibrato", "OFF", 0},
      {5, "Multi MF [0-15]", "  8", 5},      {10, "Multi MF [0-15]", "  7", 5},
      {11, "Level Key Scaling", "OFF", 0},   {12, "Total Level [0-63]", " 63", 10},
      {13, "Level Key Scaling", "ON ", 10},  {19, "Release Level [0-15]", "  0", 0},
      {20, "Sustain Rate [0-15]", "  0", 0}, {24, "FeedBack (0 - 7)", "  4", 6},
      {25, "OPL3 Waveform", "ON ", 10},      {26, "Waveform [0-3]", "  1", 3},
      {28, "Waveform [0-3]", "  2", 7},      {29, "Signed slide [0-255]", " 12", 0},
  };
  for (const Case& c : cases) {
    const std::string label = c.label;
    EXPECT_EQ(s.host.TextAt(RowOf(c.parameter), 20, static_cast<int>(label.size())), label);
    EXPECT_EQ(ValueText(s, c.parameter), c.value) << c.parameter;
    EXPECT_EQ(BarCells(s, c.parameter), c.cells) << c.parameter;
  }
  EXPECT_EQ(s.host.ForegroundAt(RowOf(5), 44), 14) << "modulator side";
  EXPECT_EQ(s.host.ForegroundAt(RowOf(10), 44), 15) << "carrier side";
  EXPECT_EQ(s.host.ForegroundAt(RowOf(13), 20), 15);
  EXPECT_EQ(s.host.ForegroundAt(RowOf(12), 20), 14);
  EXPECT_EQ(s.host.TextAt(12, 18, 1), "\x1A") << "the arrow on parameter 1";
  EXPECT_EQ(s.host.ForegroundAt(12, 18), 10);
  EXPECT_TRUE(s.host.BlinkAt(12, 18));
  EXPECT_EQ(s.host.TextAt(12, 2, 10), "Octave: 3 ");
  EXPECT_EQ(s.host.TextAt(45, 10, 34), "Select register to edit and use + ");
  EXPECT_EQ(s.host.TextAt(48, 20, 35), "ALT-R Reset instrument values to 0.");
}

TEST_F(RegisterEditorTest, ThirteenOf255FillsOneCell) {
  OpenRegisterEditor(s, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 13});
  s.Run();
  EXPECT_EQ(BarCells(s, 29), 1);
}

TEST_F(RegisterEditorTest, ValuesAndTheArrowStopAtTheirLimits) {
  OpenRegisterEditor(s, {0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  PressEach(s, "+");  // AM already ON
  s.keys().Then([&] { EXPECT_EQ(ValueText(s, 1), "ON "); });
  PressEach(s, "---");  // to 0 and no further
  s.keys().Then([&] { EXPECT_EQ(ValueText(s, 1), "OFF"); });
  Press(s, kUp);  // on parameter 1 already
  PressTimes(s, kDown, 40);
  PressTimes(s, "-", 2);  // signed slide at 0
  PressTimes(s, "+", 300);
  s.Run();
  EXPECT_EQ(s.tracker.instrument_editors.SelectedParameter, 29);
  EXPECT_EQ(s.host.TextAt(40, 18, 1), "\x1A");
  EXPECT_EQ(s.host.TextAt(12, 18, 1), " ") << "the old arrow is erased";
  EXPECT_EQ(ValueText(s, 29), "255");
  EXPECT_EQ(BarCells(s, 29), 10);
}

TEST_F(RegisterEditorTest, ReopensOnTheParameterLastSelected) {
  OpenRegisterEditor(s, PianoSound());
  PressTimes(s, kDown, 5);
  Press(s, kEsc);
  Press(s, kDown);  // another instrument
  Press(s, kEnter);
  PressEach(s, "+");
  Press(s, kEsc);
  s.Run();
  EXPECT_EQ(s.tracker.instrument_editors.SelectedParameter, 6);
  EXPECT_EQ(s.tracker.song.InstrumentTable[1][1], 0x80) << "AM of the carrier switched on";
}

TEST_F(RegisterEditorTest, KeyNotesLoadChannels0To3OnlyAfterAChange) {
  const song::Instrument sound = PianoSound();
  song::Instrument raised = sound;
  raised[0] = 0xA1;  // parameter 1 switched on
  OpenRegisterEditor(s, sound);
  // Each step: the keys, then whether channels 0-3 were loaded and with what.
  struct Step {
    std::vector<std::string> keys;
    bool loaded;
    song::Instrument sound;
  };
  const std::vector<Step> steps = {
      {{"q"}, true, sound},                                   // first note after entry
      {{"w"}, false, sound},                                  // later notes start notes only
      {{"+", "e"}, true, raised},                             // after "+"
      {{"r"}, false, raised},     {{"-", "t"}, true, sound},  // after "-"
      {{kF8, "y"}, true, sound},                              // after F8
      {{"u"}, false, sound},
  };
  std::vector<RegisterWrites> seen(steps.size());
  for (size_t i = 0; i < steps.size(); ++i) {
    s.keys().Then([&] { Mark(); });
    for (const std::string& key : steps[i].keys) Press(s, key);
    s.keys().Then([&, i] { seen[i] = SinceMark(); });
  }
  s.Run();
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    EXPECT_EQ(Contains(seen[i], LoadOfChannels0To3(s.tracker, step.sound)), step.loaded) << i;
    ASSERT_EQ(NoteStarts(seen[i]).size(), 1u) << i;
    if (!step.loaded) {
      EXPECT_EQ(seen[i].size(), 3u) << i << ": a note costs three writes";
    }
  }
  // The first note after entry, in the pass that read its key: 18 operators released
  // and 9 channels keyed off, 44 writes of the instrument, 3 of the note.
  EXPECT_EQ(seen[0].size(), 18u + 9u + 44u + 3u);
  // Channels 1, 2, 0 in turn.
  std::vector<int> channels;
  for (const RegisterWrites& writes : seen) channels.push_back(NoteStarts(writes)[0].channel);
  EXPECT_EQ(channels, (std::vector<int>{1, 2, 0, 1, 2, 0, 1}));
}

TEST_F(RegisterEditorTest, AfterAltRTheNoteKeysAreSilentUntilASoundByteIsRaised) {
  OpenRegisterEditor(s, PianoSound());
  Press(s, kAltR);
  s.keys().Then([&] {
    EXPECT_EQ(ValueText(s, 5), "  0");
    Mark();
  });
  PressEach(s, "q");
  PressTimes(s, kDown, 28);
  PressEach(s, "+q");  // signed slide alone: still silent
  s.keys().Then([&] {
    EXPECT_TRUE(SinceMark().empty());
    Mark();
  });
  PressTimes(s, kUp, 24);  // parameter 5, the modulator's multiplier
  PressEach(s, "+q");
  s.keys().Then([&] { EXPECT_EQ(NoteStarts(SinceMark()).size(), 1u); });
  Press(s, kEsc);
  s.Run();
  EXPECT_EQ(s.tracker.song.InstrumentTable[0],
            (song::Instrument{0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01}));
}

TEST_F(RegisterEditorTest, NotesOfTheKeysAcrossTheOctaves) {
  // The note number is 12 x octave + key position: C-2 for "Q" at octave 1. Notes
  // above 96 (B-8) reach the chip without the key-on bit.
  struct Case {
    int octave;
    std::string key;
    NoteStart start;  // on channel 1, the first note after entry
  };
  const Case cases[] = {
      {1, "q", {1, 107, 32 + 1 + 4 * 1}},          // note 13, C on block 1
      {3, "\b", {1, 577 & 0xFF, 32 + 2 + 4 * 4}},  // G# of octave 4: note 57
      {3, "\\", {1, 611 & 0xFF, 32 + 2 + 4 * 4}},  // A of octave 4: note 58
      {7, "u", {1, 686 & 0xFF, 32 + 2 + 4 * 7}},   // note 96, B-8, the highest
      {7, "i", {1, 107, 64 + 1}},                  // note 97: silent
      {8, "q", {1, 107, 64 + 1}},                  // note 97
      {8, "]", {1, 544 & 0xFF, 32 + 2 + 4 * 9}},   // note 116: block 9 carries over the key-on bit
  };
  for (const Case& c : cases) {
    Session t;
    t.keys().Then([&] { t.tracker.CurrentOctave = c.octave; });
    OpenRegisterEditor(t, PianoSound());
    size_t from = 0;
    t.keys().Then([&] { from = t.writes().size(); });
    Press(t, c.key);
    t.Run();
    const std::vector<NoteStart> starts = NoteStarts(RegisterValues(t.writes(), from));
    ASSERT_EQ(starts.size(), 1u) << c.key;
    EXPECT_EQ(starts[0], c.start) << "octave " << c.octave << " key " << c.key;
  }
}

TEST_F(RegisterEditorTest, OctaveKeysStopAtOneAndEight) {
  OpenRegisterEditor(s, PianoSound());
  PressTimes(s, "/", 5);
  s.keys().Then([&] { EXPECT_EQ(s.host.TextAt(12, 2, 10), "Octave: 1 "); });
  PressTimes(s, "*", 9);
  s.Run();
  EXPECT_EQ(s.tracker.CurrentOctave, 8);
  EXPECT_EQ(s.host.TextAt(12, 2, 10), "Octave: 8 ");
}

TEST_F(RegisterEditorTest, AKeyNoteStopsThePlayingSongAtOnce) {
  s.keys().Then([&] {
    for (int i = 0; i < 9; ++i) s.tracker.song.InstrumentTable[i] = OrganSound();
    s.tracker.song.Patterns[0][0] = 40;
  });
  OpenRegisterEditor(s, OrganSound());
  Press(s, kF5);
  s.keys().Wait(1.0);
  double key_time = 0;
  s.keys().Then([&] {
    EXPECT_EQ(s.tracker.playback.IsPlaying, 1);
    EXPECT_NE(s.host.TextAt(50, 2, 9), "         ") << "status line shown";
    Mark();
    key_time = s.host.clock.PreciseTimeOfDaySeconds();
  });
  Press(s, "q");
  s.Run();
  EXPECT_EQ(s.tracker.playback.IsPlaying, 0);
  EXPECT_EQ(s.host.RowText(50), std::string(80, ' ')) << "status line blanked";
  const RegisterWrites writes = SinceMark();
  EXPECT_TRUE(Contains(writes, LoadOfChannels0To3(s.tracker, OrganSound())));
  // Every song channel keyed off before the note, and the note written in the pass that
  // read the key: a few dozen writes, none of them waiting on a whole-chip reset.
  for (int c = 0; c < 9; ++c)
    EXPECT_NE(std::find(writes.begin(), writes.end(), std::pair{0xB0 + c, 0}), writes.end()) << c;
  ASSERT_EQ(NoteStarts(writes).size(), 1u);
  EXPECT_LE(writes.size(), 80u);
  for (size_t i = mark; i < s.writes().size(); ++i)
    EXPECT_EQ(s.writes()[i].time_s, key_time) << "write " << i - mark;
}

TEST_F(RegisterEditorTest, TheSongKeepsItsRowsWhileTheEditorWaitsAndEdits) {
  s.keys().Then([&] {
    for (int i = 0; i < 9; ++i) s.tracker.song.InstrumentTable[i] = OrganSound();
    s.tracker.song.InitialTempo = 2;
  });
  OpenRegisterEditor(s, OrganSound());
  Press(s, kF5);
  int row_before = 0;
  s.keys().Then([&] { row_before = s.tracker.playback.CurrentRow; });
  for (int i = 0; i < 20; ++i) {
    Press(s, "+");
    s.keys().Wait(0.1);
  }
  s.Run();
  EXPECT_EQ(s.tracker.playback.IsPlaying, 1);
  EXPECT_GT(s.tracker.playback.CurrentRow, row_before + 5);
}

}  // namespace
}  // namespace wavelorn::testing
