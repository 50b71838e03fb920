// Window timers: a window's TIMER property, in hundredths of a second, makes its thread's queue
// receive a timer event every period. A timer never has more than one event waiting; a timer that
// falls due while its event waits is not counted twice.
//
// Timers read one injectable clock (TimerClock, in milliseconds); tests replace it with a fake one
// and call PollTimers after moving it. With the real clock a service thread polls by itself.
#pragma once

#include <cstdint>
#include <functional>

namespace merix::rt {

// Sets, changes or (with period 0) removes the timer of `window` on thread `thread`. The first
// event comes one period after the call.
void SetTimer(int thread, int window, int period_hundredths);
void RemoveTimer(int window);

// The clock the timers read, milliseconds from any fixed point. Null restores the real clock.
using TimerClock = std::function<std::int64_t()>;
void SetTimerClock(TimerClock clock);
std::int64_t TimerNow();

// Posts the timer events that are due now. The service thread calls it; tests call it after
// moving a fake clock.
void PollTimers();

}  // namespace merix::rt
