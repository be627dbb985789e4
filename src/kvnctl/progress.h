// Progress of the longer commands on stderr: a bar redrawn in place on a terminal, plain lines
// (at each new phase and every tenth of the way) when stderr goes to a file or a pipe.
#pragma once

#include <string>

namespace kvn::cli {

class Progress {
 public:
  Progress(std::string task, int total);
  // Ends the bar's line, so that whatever follows starts on a line of its own.
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void Show(const std::string& label, int position);

 private:
  void DrawBar(const std::string& label, int position);
  void PrintLine(const std::string& label, int position);

  const std::string task_;
  const int total_;
  const bool terminal_;
  bool drawn_ = false;
  std::string lastLabel_;
  int lastTenth_ = -1;
};

}  // namespace kvn::cli
