#include <iostream>

#include "kvnctl/commands.h"
#include "kvnctl/failure.h"
#include "kvnctl/session.h"
#include "link/commands.h"

namespace kvn::cli {
namespace {

// A menu command goes to a controller that has answered a status read, so that a command sent
// into a silent line is never reported as done.
void RunMenuCommand(const Context& context, int code) {
  Conversation link = context.Talk();
  Session session(context.state, context.events);
  session.Start();
  link.AwaitResult(CMD_ReadStatus, 1);
  link.Place(code);
  if (code == CMD_Reboot) {
    link.AwaitResult(code, 0);  // nobody answers a reboot; its request follows this notice
  } else {
    link.AwaitSuccess(code);
  }
}

}  // namespace

int RunReboot(const Context& context) {
  RunMenuCommand(context, CMD_Reboot);
  std::cout << "reboot sent" << std::endl;
  return kExitSuccess;
}

int RunResetAlarms(const Context& context) {
  RunMenuCommand(context, CMD_ResetErrors);
  std::cout << "alarms reset" << std::endl;
  return kExitSuccess;
}

}  // namespace kvn::cli
