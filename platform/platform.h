#pragma once
// Everything the program asks of the machine, gathered so that a test can hand a fresh
// headless set to a fresh tracker.

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/midi/midi_input.h"
#include "platform/opl_port.h"
#include "platform/text_screen.h"

namespace wavelorn::platform {

struct Platform {
  TextScreen* screen = nullptr;
  Display* display = nullptr;
  Keyboard* keyboard = nullptr;
  Clock* clock = nullptr;
  OplPort* opl = nullptr;
  FileSystem* files = nullptr;
  Processes* processes = nullptr;
  MidiInput* midi = nullptr;  // none: no MIDI keyboard
};

}  // namespace wavelorn::platform
