// What the door sends is held until the machine flushes it, and never kept
// across a change of the line: bytes go out on the line as it was when the
// door sent them.
#include "system/coalesced_line.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace sys {
namespace {

// Records every call that reaches the line, in order.
class RecordingLine final : public SerialKit {
 public:
  std::vector<std::string> calls;

  LineChoice chooseLine(const LineChoice& choice) override {
    calls.emplace_back("choose");
    return choice;
  }
  void open(std::int16_t, std::int16_t&, std::int16_t, std::int16_t, std::int16_t, std::int32_t,
            std::int16_t, std::int16_t) override {
    calls.emplace_back("open");
  }
  void setCarrierWatch(std::int16_t mode) override {
    calls.push_back("watch " + std::to_string(mode));
  }
  bool carrierLost() override { return false; }
  bool byteWaiting() override { return false; }
  std::uint8_t readByte() override { return 0; }
  void sendString(std::string_view bytes) override { calls.push_back("send " + std::string(bytes)); }
  void purgeReceive() override { calls.emplace_back("purge"); }
  void setDtr(bool on) override { calls.push_back(on ? "dtr on" : "dtr off"); }
  void close() override { calls.emplace_back("close"); }
  bool hasModem() const override { return false; }
};

TEST(CoalescedLine, SendsBetweenFlushesGoAsOne) {
  RecordingLine line;
  CoalescedLine sends(line);
  sends.sendString("Hello, ");
  sends.sendString("caller\r\n");
  EXPECT_TRUE(line.calls.empty());
  sends.flush();
  sends.flush();
  EXPECT_EQ(line.calls, (std::vector<std::string>{"send Hello, caller\r\n"}));
}

TEST(CoalescedLine, AFullBufferGoesWithoutAFlush) {
  RecordingLine line;
  CoalescedLine sends(line);
  const std::string row(kCoalescedSendBytes - 1, 'x');
  sends.sendString(row);
  EXPECT_TRUE(line.calls.empty());
  sends.sendString("yz");
  ASSERT_EQ(line.calls.size(), 1u);
  EXPECT_EQ(line.calls[0], "send " + row + "yz");
  EXPECT_EQ(sends.bytesHeld(), 0u);
}

TEST(CoalescedLine, HeldBytesGoBeforeTheLineChanges) {
  struct Case {
    const char* name;
    std::function<void(CoalescedLine&)> change;
    const char* reachesTheLine;
  };
  const Case kCases[] = {
      {"carrier watch", [](CoalescedLine& l) { l.setCarrierWatch(0); }, "watch 0"},
      {"DTR", [](CoalescedLine& l) { l.setDtr(false); }, "dtr off"},
      {"close", [](CoalescedLine& l) { l.close(); }, "close"},
      {"open",
       [](CoalescedLine& l) {
         std::int16_t irq = 0;
         l.open(1, irq, 0, 0, 0, 0, 0, 0);
       },
       "open"},
      {"choice", [](CoalescedLine& l) { l.chooseLine({}); }, "choose"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    RecordingLine line;
    CoalescedLine sends(line);
    sends.sendString("NO CARRIER");
    c.change(sends);
    EXPECT_EQ(line.calls, (std::vector<std::string>{"send NO CARRIER", c.reachesTheLine}));
  }
}

TEST(CoalescedLine, WhatIsHeldGoesAtTheEnd) {
  RecordingLine line;
  {
    CoalescedLine sends(line);
    sends.sendString("Returning you to the BBS");
  }
  EXPECT_EQ(line.calls, (std::vector<std::string>{"send Returning you to the BBS"}));
}

}  // namespace
}  // namespace sys
