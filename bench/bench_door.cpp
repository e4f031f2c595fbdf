#include "bench_door.h"

#include <stdlib.h>

#include <cstdlib>
#include <fstream>

#include "brondex/door_ended.h"
#include "brondex/session.h"
#include "brondex/start_up.h"
#include "brondexh/score_file.h"
#include "brondexh/score_keeper.h"
#include "quirdel/game.h"
#include "quirdel/identity.h"

namespace bench {
namespace {

namespace fs = std::filesystem;

fs::path makeScratchDirectory() {
  std::string pattern = (fs::temp_directory_path() / "quirdel-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

// The sample's caller is local; the benchmarks want both sides drawn, so the
// caller is on port 1 with ANSI, as a DOOR.SYS of a real BBS gives it.
constexpr std::string_view kAnsiCallerDoorSys =
    "COM1:\r\n38400\r\n\r\n1\r\n\r\n\r\n\r\n\r\n\r\nJOHN SMITH\r\n"
    "\r\n\r\n\r\n\r\n\r\n\r\n\r\n3600\r\n\r\nGR\r\n";

}  // namespace

fs::path testData(std::string_view relative) { return fs::path(QUIRDEL_TEST_DATA) / relative; }

BenchDoor::BenchDoor() : directory_(makeScratchDirectory()) {
  previousDirectory_ = fs::current_path();
  fs::copy(QUIRDEL_SAMPLE_DIR, directory_, fs::copy_options::recursive);
  fs::current_path(directory_);
  writeFile("DOOR.SYS", kAnsiCallerDoorSys);
  quirdel::startFreshCall();
  installMachine();
}

BenchDoor::~BenchDoor() {
  machine_.reset();
  fs::current_path(previousDirectory_);
  std::error_code ignored;
  fs::remove_all(directory_, ignored);
}

void BenchDoor::installMachine() {
  // The door's clock must not go back: the watchdog would take a second
  // lost as a day passed.
  std::string date;
  std::string timeOfDay;
  if (machine_) {
    date = machine_->date();
    timeOfDay = machine_->timeOfDay();
  }
  machine_.reset();
  machine_.emplace();
  if (!date.empty()) machine_->setDateTime(date, timeOfDay);
  machine_->setEnvironment("LIB", directory_.string());
  machine_->setCommandTail("QUIRDEL.CFG");
}

bool BenchDoor::startUp() {
  quirdel::setProgramIdentity();
  brondex::setStandingLoader(brondexh::loadCallerStanding);
  brondex::setEmptyEntryFormat(brondexh::emptyScoreEntry);
  try {
    brondex::doorStartUp();
  } catch (const brondex::DoorEnded&) {
    return false;
  }
  return true;
}

void BenchDoor::freshMachine() {
  installMachine();
  std::int16_t irq = 0;
  machine_->open(brondex::session.comPort, irq, 0, 0, 0, 0, 0, 0);
  machine_->setCarrierWatch(1);
}

void BenchDoor::writeFile(std::string_view name, std::string_view bytes) const {
  std::ofstream out(directory_ / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace bench
