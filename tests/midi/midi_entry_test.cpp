// Notes from a MIDI keyboard, through the scripted twin: a note entered as the key of
// the same pitch, chords across the channels, note-offs ignored, and the loops that do
// not take notes left as they were.

#include <gtest/gtest.h>

#include "platform/midi/scripted_midi_input.h"
#include "tests/patterns/editor_script.h"
#include "tracker/screen/keyboard.h"

namespace wavelorn::testing {
namespace {

using namespace platform::keys;
const std::string kUndo = Ctrl('Z');

struct MidiEntry : ::testing::Test {
  MidiEntry() { s.tracker.platform.midi = &midi; }
  uint8_t Note(int row, int channel) {
    return s.tracker.song.Patterns[0][song::CellOffset(row, channel)];
  }
  // Notes that arrive together, at this point of the key script.
  void Play(std::vector<int> notes) {
    s.keys().Then([this, notes] {
      for (int note : notes) midi.NoteOn(note);
    });
    s.keys().Wait(0.001);
  }
  int CursorRow() {
    return s.tracker.pattern_editor.PatternScroll + s.tracker.pattern_editor.CursorLine;
  }
  Session s;
  platform::ScriptedMidiInput midi;
};

TEST_F(MidiEntry, MiddleCIsEnteredAsC4AndTheCursorMovesOn) {
  Press(s, kF2);
  Play({60});
  s.keys().Wait(0.2);
  Play({59});  // B-3, on the next row
  s.keys().Wait(0.2);
  Play({24});  // the lowest named note
  s.keys().Wait(0.2);
  Play({12});  // below C-1: no name, no key
  s.Run();
  EXPECT_EQ(Note(0, 0), 37);
  EXPECT_EQ(s.host.TextAt(8, 9, 3), "C-4");
  EXPECT_EQ(Note(1, 0), 36);
  EXPECT_EQ(Note(2, 0), 1);
  EXPECT_EQ(Note(3, 0), 0);
  EXPECT_EQ(CursorRow(), 3);
}

TEST_F(MidiEntry, AChordFillsTheRowToTheRightAndIsUndoneAsOne) {
  Press(s, kF2);
  Press(s, kRight);
  Press(s, kRight);  // channel 2
  Play({60, 64, 67});
  s.keys().Wait(0.2);
  Play({62});
  s.keys().Then([&] {
    EXPECT_EQ(Note(0, 1), 37);
    EXPECT_EQ(Note(0, 2), 41);
    EXPECT_EQ(Note(0, 3), 44);
    EXPECT_EQ(s.host.TextAt(8, 7 * 3 + 9, 3), "G-4");
    EXPECT_EQ(Note(1, 1), 39) << "the next note goes below the chord's first";
    EXPECT_EQ(CursorRow(), 2);
  });
  Press(s, kUndo);
  Press(s, kUndo);
  s.Run();
  EXPECT_EQ(s.tracker.song.Patterns[0], song::Pattern{});
}

TEST_F(MidiEntry, NoteOffsAndSilentNoteOnsEnterNothing) {
  Press(s, kF2);
  s.keys().Then([&] {
    midi.NoteOff(60);
    midi.NoteOn(62, 0);         // velocity 0: MIDI's other way to say note-off
    midi.Send({0xB0, 7, 100});  // a controller
  });
  s.keys().Wait(0.1);
  s.Run();
  EXPECT_TRUE(midi.empty());
  EXPECT_EQ(s.tracker.song.Patterns[0], song::Pattern{});
  EXPECT_EQ(CursorRow(), 0);
}

TEST_F(MidiEntry, OnlyTheNoteFieldTakesNotes) {
  Press(s, kF2);
  Press(s, kRight);  // the effect field
  Play({60});
  s.keys().Wait(0.1);
  Press(s, kTab);  // the order column takes no notes either
  Play({61});
  s.keys().Wait(0.1);
  s.Run();
  EXPECT_EQ(s.tracker.song.Patterns[0], song::Pattern{});
  EXPECT_EQ(s.tracker.song.OrderList[0], 0);
}

// A message that waits for a key is answered by keys, not by notes.
TEST_F(MidiEntry, ANoteDoesNotAnswerAKeyWait) {
  s.StartUp();
  s.keys().Then([&] { midi.NoteOn(60); });
  s.keys().Key("x");
  std::string answered;
  s.RunProcedure([&] {
    screen::WaitKey(s.tracker);
    answered = s.tracker.keys.LastKey;
  });
  EXPECT_EQ(answered, "X");
}

}  // namespace
}  // namespace wavelorn::testing

namespace wavelorn::testing {
namespace {

// The instrument screens sound a MIDI note at the pitch the song plays the same note
// at: middle C as a C-4 cell plays, block 3, on the key notes' channels in turn.
TEST_F(MidiEntry, TheInstrumentScreensSoundTheNoteAsTheSongWouldPlayIt) {
  const struct {
    const char* what;
    std::string open;
  } screens[] = {{"instruments editor", kF3}, {"library browser", kF4}, {"register editor", kF3}};
  for (const auto& screen : screens) {
    SCOPED_TRACE(screen.what);
    auto session = std::make_unique<Session>();
    Session& t = *session;
    platform::ScriptedMidiInput keyboard;
    t.tracker.platform.midi = &keyboard;
    const song::Instrument sound = {0x21, 0x21, 0x10, 0x1F, 0xF2, 0xF2, 0x24, 0x24, 0x06, 0, 0, 0};
    t.keys().Then([&] {
      t.tracker.song.InstrumentTable[0] = sound;
      t.tracker.bank.BankCount = 1;
      t.tracker.bank.BankInstruments[1] = sound;
      t.tracker.bank.BankNames[1] = "ORGAN          ";
    });
    Press(t, screen.open);
    if (std::string(screen.what) == "register editor") Press(t, kEnter);
    size_t before = 0;
    t.keys().Then([&] {
      before = t.writes().size();
      keyboard.NoteOff(50);
      keyboard.NoteOn(60);
      keyboard.NoteOn(64);
    });
    t.keys().Wait(0.1);
    t.Run();
    const auto writes = RegisterValues(t.writes(), before);
    // The instrument to channels 0-3 first (44 writes), then the two notes.
    ASSERT_EQ(writes.size(), 27u + 44u + 6u) << "stop, load, two notes; nothing for the note-off";
    EXPECT_EQ(std::vector(writes.end() - 6, writes.end()),
              (std::vector<std::pair<int, int>>{{0xB1, 0},
                                                {0xA1, 107},
                                                {0xB1, 32 + 12 + 1},
                                                {0xB2, 0},
                                                {0xA2, 0xCA},
                                                {0xB2, 32 + 12 + 1}}));
  }
}

}  // namespace
}  // namespace wavelorn::testing
