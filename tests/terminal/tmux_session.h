#pragma once
// Runs a program in a real pseudo-terminal under tmux and reads back what it drew: the
// end-to-end harness for anything with a terminal front-end. Each session has its own
// tmux server (a socket of its own, no user configuration), a pane of exactly the size
// asked for without a status line, and keeps its last screen after the program ends.
//
//   TmuxSession tmux;
//   tmux.start("build/wavelorn --tui", 80, 50);
//   ASSERT_TRUE(tmux.wait_for_text("Press F1"));
//   tmux.send_keys({"F9"});
//   EXPECT_EQ(tmux.cell(50, 1).foreground, "colour227");

#include <functional>
#include <string>
#include <vector>

namespace wavelorn::testing {

// Polls `condition` until it holds or the timeout passes; whether it held.
bool Eventually(const std::function<bool()>& condition, double timeout_s = 10);

// One character cell of the pane. Colours are "default", "colourN" (an indexed colour:
// the ANSI ones are 0-15) or "#rrggbb".
struct PaneCell {
  std::string text = " ";  // the character, UTF-8
  std::string foreground = "default";
  std::string background = "default";
  bool bold = false;
  bool blink = false;
  bool reverse = false;
};

class TmuxSession {
 public:
  // Whether tmux can be run at all; tests skip without it.
  static bool Available();

  TmuxSession();
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Starts `command` (a shell command line) in a detached cols x rows pane, in the
  // session's directory. Its environment has TERM=xterm-256color, LC_ALL=C.UTF-8, and
  // HOME and XDG_STATE_HOME in the session's directory; a command can set others in
  // front of itself ("env TERM=xterm-direct prog").
  bool start(const std::string& command, int cols, int rows);
  // Keys by tmux's names: "F1", "Escape", "Enter", "BSpace", "C-q", "M-l", "Up", "C-Left",
  // "S-F1", or a single character.
  void send_keys(const std::vector<std::string>& keys);
  // Types the text as it stands, any UTF-8 included.
  void send_text(const std::string& text);
  // The pane's rows as text, trailing blanks removed, one line feed after each.
  std::string capture();
  // The pane's rows, each as a vector of cells up to its last non-blank one.
  std::vector<std::vector<PaneCell>> capture_cells();
  // Row and column counted from 1; a blank default cell beyond a row's end.
  PaneCell cell(int row, int column);
  // Polls the pane until `text` shows, or the timeout passes.
  bool wait_for_text(const std::string& text, double timeout_s = 10);
  // A tmux format of the pane, e.g. "#{cursor_x}" or "#{alternate_on}".
  std::string query(const std::string& format);
  void resize(int cols, int rows);
  // Ends the session and its server; the destructor does it too.
  void kill();

  // A scratch directory that lives as long as the session, for files the command writes.
  const std::string& directory() const { return directory_; }

 private:
  std::string Tmux(const std::vector<std::string>& arguments, int* exit_status = nullptr);
  std::string socket_;
  std::string socket_path_;  // tmux leaves the file behind when its server ends
  std::string directory_;
  bool running_ = false;
};

}  // namespace wavelorn::testing
