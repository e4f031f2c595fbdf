#include "quirdel/tools.h"

#include <cstdio>
#include <string>

#include "brondex/caller_line.h"
#include "brondex/config_line.h"
#include "brondex/door_ended.h"
#include "brondex/error_trap.h"
#include "brondex/session.h"
#include "brondex/start_up.h"
#include "quirdel/identity.h"
#include "system/failure.h"
#include "system/linux_machine.h"

namespace quirdel {
namespace {

using brondex::session;

void printField(const char* name, const std::string& value) {
  std::printf("%s=%s\n", name, value.c_str());
}

void printField(const char* name, long value) { std::printf("%s=%ld\n", name, value); }

void printSettings() {
  printField("callerName", session.callerName);
  printField("nodeNumber", session.nodeNumber);
  printField("bbsName", session.bbsName);
  printField("sysopName", session.sysopName);
  printField("secondsAllowed", session.secondsAllowed);
  printField("startSeconds", session.startSeconds);
  printField("comPort", session.comPort);
  printField("irqNumber", session.irqNumber);
  printField("fossilMode", session.fossilMode);
  printField("baudRate", session.baudRate);
  printField("flowControl", session.flowControl);
  printField("noModem", session.noModem);
  printField("ansiEnabled", session.ansiEnabled);
  printField("soundEnabled", session.soundEnabled);
  printField("colourChoice", session.colourChoice);
  printField("soundChoice", session.soundChoice);
  printField("readDropFile", session.readDropFile);
  printField("screenWidth", session.screenWidth);
  printField("doorConfigPath", session.doorConfigPath);
  printField("dropFilePath", session.dropFilePath);
  printField("dropFileName", session.dropFileName);
  printField("dropFileDir", session.dropFileDir);
  printField("libConfigPath", session.libConfigPath);
  printField("errorLogPath", session.errorLogPath);
  printField("scoreFilePath", session.programBaseName + ".SCR");
  printField("configLine1Text", session.configLine1Text);
  static constexpr const char* kLineNames[] = {"serial", "stdio", "socket"};
  const sys::LineChoice& line = brondex::callerLine.choice;
  printField("callerLine", kLineNames[static_cast<int>(line.kind)]);
  if (line.kind == sys::LineKind::kSocket) printField("socketHandle", line.socketHandle);
}

void printMessage(std::string_view message) {
  std::printf("%.*s\n", static_cast<int>(message.size()), message.data());
}

// The start-up's reading steps, with what the door would show on a failure.
int checkInstallation(const std::vector<std::string>& doorWords) {
  sys::LinuxMachine machine(doorWords, {.useTerminal = false, .noWaiting = true});
  setProgramIdentity();
  brondex::setFatalMessageReporter(printMessage);
  try {
    brondex::readStartUpSettings();
    printSettings();
  } catch (const brondex::DoorEnded&) {
  } catch (const sys::Failure& failure) {
    std::string description;
    try {
      description = brondex::configLine(brondex::descriptionLine(failure.errorNumber()));
    } catch (const sys::Failure&) {
    }
    std::printf("Error %d in Line %d  %s\n", failure.errorNumber(), failure.location(),
                description.c_str());
  }
  brondex::setFatalMessageReporter(nullptr);
  return 0;
}

void printUsage() {
  std::printf(
      "usage: quirdel CONFIG [WORDS...]   run the door for one caller\n"
      "       quirdel --check CONFIG [WORDS...]\n"
      "                                  read the installation and print what the door would use\n");
}

}  // namespace

int runTool(const std::vector<std::string>& arguments) {
  const std::string& tool = arguments.front();
  if (tool == "--check") {
    return checkInstallation(std::vector<std::string>(arguments.begin() + 1, arguments.end()));
  }
  printUsage();
  return tool == "--help" ? 0 : 2;
}

}  // namespace quirdel
