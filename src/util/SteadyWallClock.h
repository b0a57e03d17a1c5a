#pragma once

// The program's one clock for recordings and programs: wall-clock seconds since the epoch as read
// once, at the first call, then counted on by the steady clock. A step of the wall clock (an NTP
// correction, a change of time zone or time) can never send a recording's times backwards.
class SteadyWallClock {
  public:
    static double now();
};
