/*
 * Adds a fixed wall-minus-steady offset to each steady reading: offset 1000 and steady time 5 give
 * 1005.
 */
#include "util/SteadyWallClock.h"

#include <chrono>

double SteadyWallClock::now() {
    using namespace std::chrono;
    static const double offset = duration<double>(system_clock::now().time_since_epoch()).count() -
                                 duration<double>(steady_clock::now().time_since_epoch()).count();
    return offset + duration<double>(steady_clock::now().time_since_epoch()).count();
}
