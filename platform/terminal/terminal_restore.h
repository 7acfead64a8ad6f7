#pragma once
// Gives the terminal back when the process ends without the front-end's Shutdown: a
// signal that ends it (SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE), a crash (SIGSEGV,
// SIGBUS, SIGFPE, SIGILL, SIGABRT) or exit() from somewhere deep.
//
// The restore happens in the handler itself, with async-signal-safe calls only: a
// prepared byte string written with write() (cancel any half-sent sequence, attributes
// off, cursor on, keypad off, leave the alternate screen) and tcsetattr() back to the
// modes found at start. Then the signal's previous action runs: asynchronous signals
// are raised again, so the process ends at once with the status a signal gives; a real
// fault returns to the faulting instruction, which faults again under the previous
// action (the default core dump, or a sanitizer's report) with its true context.
//
// A flag for the key loop to notice was not chosen: the program may be busy (saving a
// file, redrawing a pattern) and must still go promptly on SIGTERM or a hang-up. Unsaved
// work is not this file's concern: the recovery's own handler (platform/host/
// recovery_store.h) sits on top of these, writes the song first and then calls them.
// Shutdown prints the program's last lines only on an orderly end.
//
// Signals that were ignored when the handlers went in (SIGHUP under nohup, SIGINT in a
// background job) stay ignored; asynchronous ones that already had a handler keep it.

#include <termios.h>

#include <string>
#include <string_view>

namespace wavelorn::platform {

// Installs the handlers. Call before the terminal leaves its normal modes. `fd` is the
// terminal.
void InstallTerminalRestore(int fd, const termios& original_modes);
// The bytes that take the terminal out of full-screen mode, once its description is
// known; the restore is armed from then on. At most a few hundred bytes are kept.
void ArmTerminalRestore(std::string_view reset_bytes);
// Disarms and puts back the previous actions; the orderly end has restored the terminal.
void RemoveTerminalRestore();

// A terminfo string without its "$<...>" padding delays, which only a terminfo
// interpreter understands.
std::string WithoutPadding(std::string_view terminfo_string);

}  // namespace wavelorn::platform
