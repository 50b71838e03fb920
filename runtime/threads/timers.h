// Window timers: a window's TIMER property, in hundredths of a second, makes its thread's queue
// receive a timer event every period. A timer never has more than one event waiting; a timer that
// falls due while its event waits is not counted twice.
//
// Timers read the program's one clock (the steady reading of runtime/core/clock.h); tests install
// a manual time source and call PollTimers after advancing it. A service thread polls by itself.
#pragma once

#include <cstdint>

namespace merix::rt {

// Sets, changes or (with period 0) removes the timer of `window` on thread `thread`. The first
// event comes one period after the call.
void SetTimer(int thread, int window, int period_hundredths);
void RemoveTimer(int window);

// The clock the timers read, in milliseconds from a fixed point.
std::int64_t TimerNow();

// Posts the timer events that are due now. The service thread calls it; tests call it after
// moving a fake clock.
void PollTimers();

}  // namespace merix::rt
