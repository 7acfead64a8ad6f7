// Any line as one the converter wrote to the tracker: a line the parser takes is one
// the tracker can perform on its own screen without reaching outside it, and the
// operation written out again parses as the same operation.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/text_screen.h"
#include "song/converter_link.h"

using namespace wavelorn;

// Each accepted line makes a round trip: parse, check the ranges, perform on a fresh screen, write
// out, parse again. The input line itself is not compared with the rewritten one, so two spellings
// of one operation are allowed.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const auto operation = song::ParseScreenLine(line);
  // Being turned down is a valid outcome for arbitrary bytes, so such input ends here without a
  // check.
  if (!operation) return 0;

  platform::TextScreen screen;
  std::string again;
  switch (operation->kind) {
    case song::ScreenOperation::Kind::kColours:
      // The ranges are checked before the screen is touched, so a bad value is reported as a
      // broken property and not as a failure inside the screen.
      fuzz::Check(operation->foreground >= 0 && operation->foreground <= 31 &&
                      operation->background >= 0 && operation->background <= 7,
                  "colours are text colours");
      screen.SetColours(operation->foreground, operation->background);
      again = song::ColoursOperation(operation->foreground, operation->background);
      break;
    case song::ScreenOperation::Kind::kPrint:
      fuzz::Check(operation->row >= 1 && operation->row <= 50 && operation->column >= 1 &&
                      operation->column <= 80,
                  "a print starts on the screen");
      // This bounds the length alone, at 4000 characters. A print may start at row 50, column 80
      // and still carry more text than fits behind it, so Print is exercised at the screen's end
      // too.
      fuzz::Check(operation->text.size() <= 80 * 50, "a print holds at most a screen's text");
      screen.SetCursor(operation->row, operation->column);
      screen.Print(operation->text);
      again = song::PrintOperation(operation->row, operation->column, operation->text);
      break;
    case song::ScreenOperation::Kind::kHideCursor:
      screen.SetCursorVisible(false);
      again = song::HideCursorOperation();
      break;
  }
  const auto reparsed = song::ParseScreenLine(again);
  // The test of `reparsed` comes first because the other terms dereference it. All fields are
  // compared, whatever the kind, so those an operation doesn't use must also come out equal from
  // both parses.
  fuzz::Check(reparsed && reparsed->kind == operation->kind &&
                  reparsed->foreground == operation->foreground &&
                  reparsed->background == operation->background &&
                  reparsed->row == operation->row && reparsed->column == operation->column &&
                  reparsed->text == operation->text,
              "an operation written out parses as itself");
  return 0;
}
