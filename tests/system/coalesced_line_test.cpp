// What the door sends is held until the machine flushes it, and never kept
// across a poll for keys that finds none or a change of the line: bytes go
// out on the line as it was when the door sent them, and a poll looks at
// the caller's keys before it sends what was held.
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
  bool keyWaiting = false;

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
  bool byteWaiting() override {
    calls.emplace_back("poll");
    return keyWaiting;
  }
  std::uint8_t readByte() override { return 0; }
  void sendString(std::string_view bytes) override { calls.push_back("send " + std::string(bytes)); }
  void holdSends() override {}
  void purgeReceive() override { calls.emplace_back("purge"); }
  void setDtr(bool on) override { calls.push_back(on ? "dtr on" : "dtr off"); }
  void close() override { calls.emplace_back("close"); }
  bool hasModem() const override { return false; }
};

TEST(CoalescedLine, TheFirstSendGoesAtOnceAndTheRestTogether) {
  RecordingLine line;
  CoalescedLine sends(line);
  sends.sendString("\x1b[2J");
  EXPECT_EQ(line.calls, (std::vector<std::string>{"send \x1b[2J"}));
  sends.sendString("Hello, ");
  sends.sendString("caller\r\n");
  EXPECT_EQ(line.calls.size(), 1u);
  sends.flush();
  sends.flush();
  EXPECT_EQ(line.calls, (std::vector<std::string>{"send \x1b[2J", "send Hello, caller\r\n"}));
}

// An echo after the door's poll for the key goes as it is sent.
TEST(CoalescedLine, AfterAFlushTheNextSendGoesAtOnce) {
  RecordingLine line;
  CoalescedLine sends(line);
  sends.sendString("Do you want instructions? ");
  sends.sendString("(y/N) ");
  sends.flush();
  sends.sendString("Y");
  EXPECT_EQ(line.calls, (std::vector<std::string>{"send Do you want instructions? ",
                                                  "send (y/N) ", "send Y"}));
}

TEST(CoalescedLine, AFullBufferGoesWithoutAFlush) {
  RecordingLine line;
  CoalescedLine sends(line);
  sends.sendString("\x1b[H");
  const std::string row(kCoalescedSendBytes - 1, 'x');
  sends.sendString(row);
  EXPECT_EQ(line.calls.size(), 1u);
  sends.sendString("yz");
  ASSERT_EQ(line.calls.size(), 2u);
  EXPECT_EQ(line.calls[1], "send " + row + "yz");
  EXPECT_EQ(sends.bytesHeld(), 0u);
  sends.sendString("still held");
  EXPECT_EQ(line.calls.size(), 2u);
}

TEST(CoalescedLine, HeldBytesGoBeforeAChangeOfTheLine) {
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
    sends.sendString("\r\n");
    sends.sendString("NO CARRIER");
    c.change(sends);
    EXPECT_EQ(line.calls,
              (std::vector<std::string>{"send \r\n", "send NO CARRIER", c.reachesTheLine}));
  }
}

// A poll that finds a key keeps what is held, so that the key is known to
// have been typed before the caller saw it; the poll that finds none sends
// it, as the door may wait next. Asked to, the line holds even the first
// send after a flush: the prompt above a flush of type-ahead.
TEST(CoalescedLine, APollSendsWhatIsHeldOnlyOnceItFindsNoKey) {
  struct Case {
    const char* name;
    bool holdAsked;
    std::vector<std::string> beforeTheKeyIsTaken;
  };
  const Case kCases[] = {
      {"held after a first send", false, {"send \r\n", "poll"}},
      {"held when asked", true, {"poll"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    RecordingLine line;
    CoalescedLine sends(line);
    if (c.holdAsked) sends.holdSends();
    sends.sendString("\r\n");
    sends.sendString("Name: ");
    line.keyWaiting = true;
    EXPECT_TRUE(sends.byteWaiting());
    EXPECT_EQ(line.calls, c.beforeTheKeyIsTaken);
    line.keyWaiting = false;
    line.calls.clear();
    EXPECT_FALSE(sends.byteWaiting());
    const std::string held = c.holdAsked ? "send \r\nName: " : "send Name: ";
    EXPECT_EQ(line.calls, (std::vector<std::string>{"poll", held}));
  }
}

TEST(CoalescedLine, WhatIsHeldGoesAtTheEnd) {
  RecordingLine line;
  {
    CoalescedLine sends(line);
    sends.sendString("\r\n");
    sends.sendString("Returning you to the BBS");
  }
  EXPECT_EQ(line.calls,
            (std::vector<std::string>{"send \r\n", "send Returning you to the BBS"}));
}

}  // namespace
}  // namespace sys
