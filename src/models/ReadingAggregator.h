#pragma once

#include <array>
#include <optional>

// What a recording keeps of the loop's readings: every reading, or one per interval of the
// recording's time (0.1 s, 1 s, 10 s), the mean of the readings in it with the worst driver status
// among them. Intervals are counted from the recording's time zero, half open: a reading at exactly
// 1.0 s opens the interval [1.0, 2.0). An interval in which nothing arrived yields nothing.
class ReadingAggregator {
  public:
    struct Reading {
        // Seconds since the recording's time zero.
        double time = 0.0;
        double temperature = 0.0;
        // Driver status code; -1 is no status and never outweighs a real one.
        int status = 0;
    };

    // The intervals offered to the user, in seconds; 0 keeps every reading.
    static constexpr std::array<double, 4> INTERVALS = {0.0, 0.1, 1.0, 10.0};

    explicit ReadingAggregator(double interval = 0.0);

    double interval() const { return m_interval; }
    // Whether readings of an interval not yet closed are held.
    bool pending() const { return m_count > 0; }

    // Takes one reading; returns the reading of the interval it closed, or the reading itself when
    // every reading is kept.
    std::optional<Reading> add(const Reading &reading);
    // Closes the interval in progress, so that a recording's last readings are not lost.
    std::optional<Reading> flush();
    // Closes the interval in progress under the old interval, then uses `seconds` (negative or not
    // a number: every reading).
    std::optional<Reading> setInterval(double seconds);
    // Forgets the interval in progress: its recording was cleared.
    void reset();

    // How bad a driver status is for a recording: disabled is worse than heating or cooling, which
    // are worse than temperature reached; a code the stage does not define is the worst of all, and
    // -1 counts for nothing.
    static int severity(int status);

  private:
    double m_interval = 0.0;
    long long m_index = 0;
    int m_count = 0;
    int m_finite = 0;
    double m_timeSum = 0.0;
    double m_temperatureSum = 0.0;
    int m_status = -1;
};
