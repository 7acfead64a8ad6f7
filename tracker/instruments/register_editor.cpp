#include "tracker/instruments/register_editor.h"

#include <array>
#include <string>

#include "tracker/instruments/key_note.h"
#include "tracker/screen/editor_keys.h"
#include "tracker/screen/help.h"
#include "tracker/screen/keyboard.h"
#include "tracker/screen/keys.h"
#include "tracker/screen/midi_notes.h"
#include "tracker/screen/right_aligned.h"
#include "tracker/screen/screen.h"
#include "tracker/screen/services.h"
#include "tracker/tracker.h"

namespace wavelorn::instruments {
namespace {

using namespace screen::keys;

constexpr int kParameterCount = 29;
constexpr int kFirstRow = 11;  // parameter k stands on row 11 + k
constexpr int kArrowColumn = 18;
constexpr int kLabelColumn = 20;
constexpr int kValueColumn = 42;
constexpr int kBarColumn = 46;
constexpr int kBarCells = 10;
constexpr char kArrow = '\x1A';
constexpr int kArrowColour = 26;  // light green, blinking
constexpr char kBarEmpty = '\xFA';
constexpr char kBarFull = '\xCD';
constexpr uint8_t kScanAltR = AltLetterScan('R');

enum class Kind { kSwitch, kNumber };

// How one parameter sits in the instrument. A switch covers every bit of its mask: any
// of them set reads as ON, and ON sets them all. A number is its masked field shifted
// down by `shift`.
struct Parameter {
  const char* label;
  int byte;  // 1-12
  uint8_t mask;
  int shift;
  int maximum;
  Kind kind;
  int colour;  // of the value: 14 for the modulator's side, 15 for the carrier's
};

constexpr Kind S = Kind::kSwitch;
constexpr Kind N = Kind::kNumber;

// | No. | byte | bits | chip register (channel 0) |
// |  1-5  | 1 | AM, vibrato, sustain, KSR, multiplier | 0x23 |
// |  6-10 | 2 | the same                              | 0x20 |
// | 11-12 | 3 | key scaling (both bits), total level  | 0x43 |
// | 13-14 | 4 | the same                              | 0x40 |
// | 15-18 | 5, 6 | decay (low nibble), attack (high)  | 0x63, 0x60 |
// | 19-22 | 7, 8 | release rate (low), sustain level (high): labelled "Release Level" and
// |       |      | "Sustain Rate" as the screen has always called them | 0x83, 0x80 |
// | 23-24 | 9 | connection, feedback                  | 0xC0 |
// | 25-28 | 10, 11 | bit 4 ("OPL3 Waveform"), waveform | 0xE3, 0xE0 |
// |   29  | 12 | fine tune ("Signed slide"), never sent to the chip |
constexpr std::array<Parameter, kParameterCount> kParameters = {{
    {"|E0AM Modulator", 1, 0x80, 7, 1, S, 14},
    {"|E0Vibrato", 1, 0x40, 6, 1, S, 14},
    {"|E0Sustain", 1, 0x20, 5, 1, S, 14},
    {"|E0KSR", 1, 0x10, 4, 1, S, 14},
    {"|E0Multi MF [0-15]", 1, 0x0F, 0, 15, N, 14},
    {"|E0AM Modulator", 2, 0x80, 7, 1, S, 15},
    {"|E0Vibrato", 2, 0x40, 6, 1, S, 15},
    {"|E0Sustain", 2, 0x20, 5, 1, S, 15},
    {"|E0KSR", 2, 0x10, 4, 1, S, 15},
    {"|E0Multi MF [0-15]", 2, 0x0F, 0, 15, N, 15},
    {"|E0Level Key Scaling", 3, 0xC0, 6, 1, S, 14},
    {"|E0Total Level [0-63]", 3, 0x3F, 0, 63, N, 14},
    {"|F0Level Key Scaling", 4, 0xC0, 6, 1, S, 15},
    {"|F0Total Level [0-63]", 4, 0x3F, 0, 63, N, 15},
    {"|E0Decay Rate [0-15]", 5, 0x0F, 0, 15, N, 14},
    {"|E0Attack Rate [0-15]", 5, 0xF0, 4, 15, N, 14},
    {"|F0Decay Rate [0-15]", 6, 0x0F, 0, 15, N, 15},
    {"|F0Attack Rate [0-15]", 6, 0xF0, 4, 15, N, 15},
    {"|E0Release Level [0-15]", 7, 0x0F, 0, 15, N, 14},
    {"|E0Sustain Rate [0-15]", 7, 0xF0, 4, 15, N, 14},
    {"|F0Release Level [0-15]", 8, 0x0F, 0, 15, N, 15},
    {"|F0Sustain Rate [0-15]", 8, 0xF0, 4, 15, N, 15},
    {"|E0Connection", 9, 0x01, 0, 1, S, 14},
    {"|E0FeedBack (0 - 7)", 9, 0x0E, 1, 7, N, 14},
    {"|F0OPL3 Waveform", 10, 0x10, 4, 1, S, 15},
    {"|F0Waveform [0-3]", 10, 0x03, 0, 3, N, 15},
    {"|E0OPL3 Waveform", 11, 0x10, 4, 1, S, 14},
    {"|E0Waveform [0-3]", 11, 0x03, 0, 3, N, 14},
    {"|F0Signed slide [0-255]", 12, 0xFF, 0, 255, N, 15},
}};

constexpr std::array<std::pair<int, const char*>, 4> kHelpRows = {{
    {10, "|C0Select register to edit and use |A0+ - |C0to change values."},
    {20, "|C0Use |A0/ *|C0 to change octave number."},
    {8, "|C0Use keys: |A0Q2W3ER5T6Y7UI9O0P[=] |C0to play current instrument."},
    {20, "|A0ALT-R |C0Reset instrument values to 0."},
}};
constexpr int kFirstHelpRow = 45;

using Values = std::array<int, kParameterCount + 1>;  // 1-29 used

const Parameter& ParameterOf(int k) { return kParameters[static_cast<size_t>(k - 1)]; }

Values Decode(const song::Instrument& instrument) {
  Values values{};
  for (int k = 1; k <= kParameterCount; ++k) {
    const Parameter& p = ParameterOf(k);
    const int field = instrument[static_cast<size_t>(p.byte - 1)] & p.mask;
    values[k] = p.kind == Kind::kSwitch ? (field != 0 ? 1 : 0) : field >> p.shift;
  }
  return values;
}

uint8_t BuildByte(const Values& values, int byte) {
  int built = 0;
  for (int k = 1; k <= kParameterCount; ++k) {
    const Parameter& p = ParameterOf(k);
    if (p.byte != byte) continue;
    built |= p.kind == Kind::kSwitch ? (values[k] != 0 ? p.mask : 0) : values[k] << p.shift;
  }
  return static_cast<uint8_t>(built);
}

// A song playing under the editor gets its turns during the rebuild too, so that an
// edit never holds a row back past its time.
void Rebuild(Tracker& tracker, const Values& values, song::Instrument& instrument) {
  song::Instrument built{};
  for (int byte = 1; byte <= song::kInstrumentBytes; ++byte) {
    built[static_cast<size_t>(byte - 1)] = BuildByte(values, byte);
    if (byte == 1 || byte == 8) screen::PollPlayback(tracker);
  }
  for (size_t i = 0; i < built.size(); ++i) {
    screen::PollPlayback(tracker);
    instrument[i] = built[i];
  }
}

// Cells of the bar: ten times the share of the maximum, to the nearest cell. Every
// maximum is odd, so no share falls exactly half-way.
int BarCells(int value, int maximum) { return (2 * kBarCells * value + maximum) / (2 * maximum); }

void DrawBar(Tracker& tracker, const Values& values, int k) {
  const int cells = BarCells(values[k], ParameterOf(k).maximum);
  screen::SetColours(tracker, 7, 0);
  screen::PrintAt(tracker, kFirstRow + k, kBarColumn,
                  std::string(static_cast<size_t>(cells), kBarFull) +
                      std::string(static_cast<size_t>(kBarCells - cells), kBarEmpty));
}

void DrawValue(Tracker& tracker, const Values& values, int k) {
  const Parameter& p = ParameterOf(k);
  screen::SetColours(tracker, p.colour, 0);
  const std::string text = p.kind == Kind::kSwitch ? (values[k] == 1 ? "ON " : "OFF")
                                                   : screen::RightAligned(values[k], 3);
  screen::PrintAt(tracker, kFirstRow + k, kValueColumn, text);
}

void DrawParameter(Tracker& tracker, const Values& values, int k) {
  DrawBar(tracker, values, k);
  DrawValue(tracker, values, k);
}

void DrawAllParameters(Tracker& tracker, const Values& values) {
  for (int k = 1; k <= kParameterCount; ++k) DrawBar(tracker, values, k);
  for (int k = 1; k <= kParameterCount; ++k) DrawValue(tracker, values, k);
}

void DrawArrowAndOctave(Tracker& tracker) {
  screen::SetColours(tracker, kArrowColour, 0);
  screen::PrintAt(tracker, kFirstRow + tracker.instrument_editors.SelectedParameter, kArrowColumn,
                  std::string(1, kArrow));
  screen::SetColours(tracker, 7, 0);
  screen::PrintAt(tracker, 12, 2, "Octave:");
  screen::SetColours(tracker, 15, 0);
  screen::Print(tracker, screen::NumberFormat(tracker.CurrentOctave));
}

void EraseArrow(Tracker& tracker) {
  screen::SetColours(tracker, 7, 0);
  screen::PrintAt(tracker, kFirstRow + tracker.instrument_editors.SelectedParameter, kArrowColumn,
                  " ");
}

void DrawScreen(Tracker& tracker) {
  screen::ClearRows(tracker, 2, 49);
  screen::DrawBanner(tracker);
  for (size_t i = 0; i < kHelpRows.size(); ++i)
    screen::PrintCoded(tracker, kFirstHelpRow + static_cast<int>(i), kHelpRows[i].first,
                       kHelpRows[i].second);
  for (int k = 1; k <= kParameterCount; ++k)
    screen::PrintCoded(tracker, kFirstRow + k, kLabelColumn, ParameterOf(k).label);
}

}  // namespace

void RegisterEditor(Tracker& tracker, song::Instrument& instrument, std::string_view what_is_open) {
  const screen::KeyModeScope key_mode(tracker, platform::KeyMode::kNotes);
  song::Instrument work = instrument;
  DrawScreen(tracker);
  Values values = Decode(work);
  DrawAllParameters(tracker, values);
  int& selected = tracker.instrument_editors.SelectedParameter;
  if (selected == 0) selected = 1;
  KeyNoteState notes;
  DrawArrowAndOctave(tracker);

  // A changed value is on the chip only from the next key note on.
  const auto changed = [&](int k) {
    DrawParameter(tracker, values, k);
    Rebuild(tracker, values, work);
    notes.ReloadPending = true;
  };
  for (;;) {
    std::string key = screen::NextKey(tracker);
    // Only ordinary keys are upper-cased: an extended key's scan code stays as it is.
    if (key.size() == 1) key = screen::UpperCase(key);
    if (IsExtendedKey(key, kScanUp)) {
      if (selected != 1) {
        EraseArrow(tracker);
        --selected;
        DrawArrowAndOctave(tracker);
      }
    } else if (IsExtendedKey(key, kScanDown)) {
      if (selected != kParameterCount) {
        EraseArrow(tracker);
        ++selected;
        DrawArrowAndOctave(tracker);
      }
    } else if (IsCharacterKey(key, '+')) {
      if (values[selected] != ParameterOf(selected).maximum) {
        ++values[selected];
        changed(selected);
      }
    } else if (IsCharacterKey(key, '-')) {
      if (values[selected] != 0) {
        --values[selected];
        changed(selected);
      }
    } else if (ChangeOctave(tracker, key)) {
      DrawArrowAndOctave(tracker);
    } else if (IsExtendedKey(key, kScanAltR)) {
      values.fill(0);
      DrawAllParameters(tracker, values);
      Rebuild(tracker, values, work);
      notes.ReloadPending = true;
    } else if (IsCharacterKey(key, kEscKey) || IsCharacterKey(key, kEnterKey)) {
      break;
    } else if (screen::IsHelpKey(key)) {
      screen::ShowHelp(tracker, screen::HelpPage::kRegisterEditor, what_is_open);
    } else if (const int position = PianoKeyPosition(tracker, key);
               position != 0 && !IsSilent(work)) {
      KeyNote(tracker, notes, work, position);
    } else if (screen::IsMidiNoteKey(key)) {
      MidiKeyNote(tracker, notes, work, key);
    } else {
      PlayOrStopKey(tracker, notes, key);
    }
  }
  Rebuild(tracker, values, work);
  instrument = work;
}

}  // namespace wavelorn::instruments
