#pragma once

#include "tracker/selector/selector_state.h"

namespace wavelorn::instruments {

// Where the instrument editors stood when they were last left: the next visit opens
// there, whichever instrument it is for.
struct InstrumentEditorsState {
  int SelectedParameter = 0;  // 1-29 once the register editor has opened
  int BankPickerRow = 0;      // 1-13, line of the library pop-up's highlight
  int BankPickerTop = 0;      // library entries scrolled off above the pop-up
  int LibraryRow = 0;         // 1-30, line of the library browser's highlight
  int LibraryTop = 0;         // library entries scrolled off above the browser
  // Where the instrument file box walked to (drives, directories), kept apart from the
  // song file selector's own; taken from it the first time the box opens.
  selector::SelectorState FilePicker;
  bool FilePickerWalked = false;
};

}  // namespace wavelorn::instruments
