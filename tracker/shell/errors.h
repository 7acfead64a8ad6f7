#pragma once
// The program-wide error trap: one slot holding the handler that receives every
// run-time failure. A failing operation calls RaiseError; when the handler resumes,
// RaiseError returns and the failed operation is to have no effect.

#include <string>
#include <string_view>

#include "platform/error_number.h"
#include "tracker/error_trap.h"

namespace wavelorn {
struct Tracker;
}

namespace wavelorn::shell {

void InstallHandler(Tracker& tracker, ErrorHandler handler);
// Hands failure `number` to the current handler. Returns when the handler resumes.
// `file_name`, where a file was involved, goes into the message left on the terminal.
void RaiseError(Tracker& tracker, ErrorNumber number, std::string_view file_name = {});
[[noreturn]] void EndProgram(int exit_code, std::string message = {});

}  // namespace wavelorn::shell
