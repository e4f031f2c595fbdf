/* The code that a caller's key runs through, from the wait that wakes for it
   to its echo and back to the next wait, laid out together ahead of the rest
   of the program's code.

   Between two keys a door sleeps for milliseconds, and on a shared machine
   its code has left the caches and the TLB by the next key: the echo then
   waits for every page of code the key's way touches. Linked as the objects
   come, that way spread over 37 pages; gathered here, over about 20, and the
   echo comes sooner by a few microseconds. Marks at the section's ends let
   the door ask for all of it at once when it wakes (key_path_warmth.h).
   An echo that goes as its key comes runs before that: its way comes
   first, in the order it runs, on three pages where it had spread over ten.

   Each line names the section of a function (-ffunction-sections gives
   each its own) by its mangled name; a trailing * takes in its overloads
   and the compiler's clones of it. The C library's functions are named by
   their archive's members instead. The linker skips a name that matches
   nothing; tests/e2e/key_path_test.sh checks that each one still matches.
   The linker's own script places everything else. */

SECTIONS
{
  .text.key_path :
  {
    /* Where src/system/key_path_warmth.cpp starts and stops asking. */
    PROVIDE_HIDDEN(quirdel_key_path_begin = .);
    /* The wait's end, and the echo that goes as its key comes, in the order
       they run: the echo goes before the rest is asked for. */
    *(.text._ZN3sys8KeptPoll4wait*)
    *(.text._ZN3sys12_GLOBAL__N_112LinuxProcess11giveUpSlice*)
    *(.text._ZN3sys15monotonicMicrosEv)
    *libc.a:clock_gettime.o(.text .text.*)
    *(.text._ZN3sys7signals14hangUpReceivedEv)
    *(.text._ZN3sys7signals17terminateReceivedEv)
    *(.text._ZN3sys9LinuxLine13sendEchoAheadEv)
    *(.text._ZN3sys10StreamLine4pumpEv)
    *(.text._ZN3sys12_GLOBAL__N_110SocketLine8readSome*)
    *(.text._ZN3sys12_GLOBAL__N_19StdioLine8readSome*)
    *(.text._ZN3sys10StreamLine8readSome*)
    *libc.a:recv.o(.text .text.*)
    *libc.a:read.o(.text .text.*)
    *(.text._ZN3sys12_GLOBAL__N_110SocketLine8received*)
    *(.text._ZN3sys12_GLOBAL__N_110SocketLine12receivedData*)
    *(.text._ZN3sys10StreamLine7deliver*)
    *(.text._ZNSt6chrono3_V212steady_clock3nowEv)
    *(.text._ZNK3sys9EchoAhead6echoOf*)
    *(.text._ZN3sys9LinuxLine10sendString*)
    *(.text._ZN3sys12_GLOBAL__N_110SocketLine10sendString*)
    *(.text._ZN3sys10StreamLine8writeRaw*)
    *(.text._ZN3sys10StreamLine4goneEv)
    *(.text._ZNK3sys10StreamLine17foundEmptyJustNowEv)
    *(.text._ZNK3sys10StreamLine17goneBeforeLookingEv)
    *(.text._ZN3sys12_GLOBAL__N_110SocketLine9writeSome*)
    *(.text._ZN3sys12_GLOBAL__N_19StdioLine9writeSome*)
    *(.text._ZN3sys10StreamLine9writeSome*)
    *libc.a:send.o(.text .text.*)
    *libc.a:write.o(.text .text.*)
    /* The rest of the wait and its bookkeeping. */
    *(.text._ZN3sys8KeptPoll*)
    *(.text._ZN3sys11warmKeyPathEv)
    *(.text._ZN3sys12_GLOBAL__N_112LinuxProcess*releaseTimeSlice*)
    *(.text._ZN3sys12_GLOBAL__N_110LinuxClock12microsecondsEv)
    *(.text._ZN3sys12_GLOBAL__N_110LinuxClock11secondOfDayEv)
    *(.text._ZN3sys7signals14wakeDescriptorEv)
    *(.text._ZN3sys7machineEv)
    *(.text._ZN3sys11WatchServer12serviceWaits*)
    *(.text._ZN3sys11WatchServer5offerEv)
    *(.text._ZN3sys11WatchServer7readKey*)
    /* The door's plan for an echo to go ahead, and its own send of one that went. */
    *(.text._ZN3sys9LinuxLine17tookEchoSentAhead*)
    *(.text._ZN3sys9LinuxLine18echoNoLongerToComeEv)
    *(.text._ZN3sys9LinuxLine9echoAhead*)
    *(.text._ZN3sys12_GLOBAL__N_113CallerLineKit9echoAhead*)
    /* The look for a key: the sysop's keyboard, then the caller's line. */
    *(.text._ZN7brondex12_GLOBAL__N_17pollKey*)
    *(.text._ZN7brondex12_GLOBAL__N_19callerKey*)
    *(.text._ZN7brondex12_GLOBAL__N_112pollAndYield*)
    *(.text._ZN7brondex12_GLOBAL__N_18filtered*)
    *(.text._ZN7brondex6getKey*)
    *(.text._ZN7brondex9inputLine*)
    *(.text._ZN7brondex12carrierCheckEv)
    *(.text._ZN7brondex13checkTimeLeft*)
    *(.text._ZN7brondex9checkIdle*)
    *(.text._ZN7brondex15wholeSecondsNowEv)
    *(.text._ZN7brondex16wholeMinutesLeftEv)
    *(.text._ZN7brondex23secondsUntilWatchdogDueEv)
    *(.text._ZN3sys12_GLOBAL__N_113SysopKeyboard7readKey*)
    *(.text._ZN3sys15TerminalConsole7readKey*)
    *(.text._ZN3sys15TerminalConsole16readWaitingBytesEv)
    *(.text._ZN3sys15TerminalConsole7writtenE*)
    *(.text._ZN3sys10KeyDecoder4take*)
    *(.text._ZN3sys12_GLOBAL__N_18plainKey*)
    *(.text._ZN3sys10KeyDecoder8keyAlone*)
    *(.text._ZN3sys10KeyDecoder4next*)
    *(.text._ZNK3sys10KeyDecoder8deadlineEv)
    *(.text._ZN3sys12_GLOBAL__N_113CallerLineKit11byteWaitingEv)
    *(.text._ZN3sys12_GLOBAL__N_113CallerLineKit8readByteEv)
    *(.text._ZN3sys12_GLOBAL__N_113CallerLineKit10sendString*)
    *(.text._ZN3sys12_GLOBAL__N_113CallerLineKit11carrierLostEv)
    *(.text._ZN3sys13CoalescedLine11byteWaitingEv)
    *(.text._ZN3sys13CoalescedLine10sendString*)
    *(.text._ZN3sys13CoalescedLine5flushEv)
    *(.text._ZN3sys13CoalescedLine8sendHeldEv)
    *(.text._ZN3sys9LinuxLine11byteWaitingEv)
    *(.text._ZN3sys9LinuxLine8readByteEv)
    *(.text._ZN3sys9LinuxLine11carrierLostEv)
    *(.text._ZNK3sys9LinuxLine11inputEventsEv)
    *(.text._ZNK3sys9LinuxLine8hasModemEv)
    *(.text._ZNK3sys9LinuxLine15inputDescriptorEv)
    *(.text._ZN3sys10StreamLine8received*)
    *(.text._ZN3sys10StreamLine11byteWaitingEv)
    *(.text._ZN3sys10StreamLine8readByteEv)
    *(.text._ZN3sys10StreamLine11carrierLostEv)
    *(.text._ZN3sys12_GLOBAL__N_110SocketLine7onEvent*)
    *(.text._ZN4text9upperCase*)
    /* The echo, to the caller and to the sysop's screen model. */
    *(.text._ZN7brondex9printText*)
    *(.text._ZN7brondex12_GLOBAL__N_18emitText*)
    *(.text._ZN7brondex17renderColourCodes*)
    *(.text._ZN3sys12LocalConsole12consoleWrite*)
    *(.text._ZN3sys11AnsiConsole5write*)
    *(.text._ZN3sys11AnsiConsole8textByte*)
    *(.text._ZN3sys11AnsiConsole7control*)
    *(.text._ZN3sys10TextScreen7putCell*)
    *(.text._ZN3sys10TextScreen9setCursor*)
    /* What the rest of the way calls in the C library, where the program is
       linked whole: the wait's wrapper, the time, and each variant of
       memmove and memchr that the library picks for a current CPU. */
    *libc.a:epoll_wait.o(.text .text.*)
    *libc.a:time.o(.text .text.*)
    *libc.a:memmove-avx512-unaligned-erms.o(.text .text.*)
    *libc.a:memmove-evex-unaligned-erms.o(.text .text.*)
    *libc.a:memmove-avx-unaligned-erms.o(.text .text.*)
    *libc.a:memchr-evex.o(.text .text.*)
    *libc.a:memchr-avx2.o(.text .text.*)
    PROVIDE_HIDDEN(quirdel_key_path_end = .);
  }
}
INSERT BEFORE .text;
