// The libtelnet functions the socket line calls, each forwarded to the
// library once it is mapped: only a caller on a socket needs telnet (and the
// compression library that libtelnet brings with it). telnet_init maps it and
// answers no telnet state when the library is not there, which the socket
// line takes as a caller it cannot reach; the other functions are called only
// on a state that telnet_init made.
// libtelnet.h uses size_t without including what declares it.
#include <cstddef>

#include <libtelnet.h>

#include <array>

#include "system/on_demand_library.h"

namespace sys::telnet_on_demand {
namespace {

enum Symbol : std::size_t {
  k_telnet_init, k_telnet_free, k_telnet_negotiate, k_telnet_recv, k_telnet_send, kSymbols
};

constexpr std::array<const char*, kSymbols> kNames = {
    "telnet_init", "telnet_free", "telnet_negotiate", "telnet_recv", "telnet_send"};

OnDemandLibrary& library() {
  static OnDemandLibrary telnet("libtelnet.so.2", kNames);
  return telnet;
}

}  // namespace

}  // namespace sys::telnet_on_demand

#define QUIRDEL_TELNET(name, ...)                                                         \
  reinterpret_cast<decltype(&::name)>(                                                    \
      ::sys::telnet_on_demand::library().entry(::sys::telnet_on_demand::k_##name))(__VA_ARGS__)

extern "C" {

telnet_t* telnet_init(const telnet_telopt_t* options, telnet_event_handler_t handler,
                      unsigned char flags, void* user) {
  if (!sys::telnet_on_demand::library().loadOrSay("no telnet for the caller's socket")) {
    return nullptr;
  }
  return QUIRDEL_TELNET(telnet_init, options, handler, flags, user);
}

void telnet_free(telnet_t* telnet) { QUIRDEL_TELNET(telnet_free, telnet); }
void telnet_negotiate(telnet_t* telnet, unsigned char command, unsigned char option) {
  QUIRDEL_TELNET(telnet_negotiate, telnet, command, option);
}
void telnet_recv(telnet_t* telnet, const char* bytes, size_t size) {
  QUIRDEL_TELNET(telnet_recv, telnet, bytes, size);
}
void telnet_send(telnet_t* telnet, const char* bytes, size_t size) {
  QUIRDEL_TELNET(telnet_send, telnet, bytes, size);
}

}  // extern "C"
