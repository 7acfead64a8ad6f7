#pragma once
// The program-wide error trap: one slot holding the handler that receives every
// run-time failure. A failing operation calls RaiseError; when the handler resumes,
// RaiseError returns and the failed operation is to have no effect.

#include <string>
#include <string_view>

#include "platform/error_number.h"

namespace wavelorn {
struct Tracker;
}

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

void InstallHandler(Tracker& tracker, ErrorHandler handler);
// Hands failure `number` to the current handler. Returns when the handler resumes.
// `file_name`, where a file was involved, goes into the message left on the terminal.
void RaiseError(Tracker& tracker, ErrorNumber number, std::string_view file_name = {});
[[noreturn]] void EndProgram(int exit_code, std::string message = {});

}  // namespace wavelorn::shell
