#pragma once
// The records of the program-wide error trap: which handler receives failures, what
// the file handlers recorded, and how the program ends from wherever it stands. The
// trap's procedures are the shell's (tracker/shell/errors.h); the layers below it
// reach them through screen::Services.

#include <string>

#include "platform/error_number.h"

namespace wavelorn::shell {

enum class ErrorHandler {
  kNone,
  kSilentResume,
  kDisplayAdapter,
  kGeneral,
  kInvalidFileName,
  kOverwriteFailure,
};

struct ErrorState {
  ErrorHandler ErrorTrap = ErrorHandler::kNone;
  platform::ErrorNumber FileErrorCode = platform::kNoError;
};

// Run-time error numbers, as the general handler shows them and FileErrorCode records:
// the platform's, which the file services return.
using platform::ErrorNumber;
using enum platform::ErrorNumber;

// Thrown to end the program from wherever it stands; the entry point catches it,
// restores the platform and exits with the code. Not a std::exception on purpose: no
// handler of failures may catch it.
struct ProgramEnd {
  int exit_code = 0;
  // What to print again once the terminal is back to normal, where the program ended
  // on a screen that goes away with it (the general handler's message).
  std::string message;
};

}  // namespace wavelorn::shell
