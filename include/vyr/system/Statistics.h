#pragma once

#include "vyr/foundation/Fwd.h"
#include "vyr/objects/KString.h"

#include <cstdint>

namespace Vyr::Devices {

class AParameterSet;

/// Named counters (32-bit), timings (64-bit clock ticks) and texts of a run, and their report. `Sys::Stats`
/// is the system's; the last shutdown prints it when it is enabled. There is no lock.
class VYR_DEVICES_API Statistics {
public:
    Statistics();
    /// Copies have statistics of their own.
    Statistics(const Statistics& other);
    Statistics& operator=(const Statistics& other);
    virtual ~Statistics();

    bool Enabled() const { return mEnabled; }
    void Enabled(bool enabled) { mEnabled = enabled; }
    /// What this build of the library measures by itself.
    bool TimingExists() const { return false; }
    bool CountingExists() const { return false; }
    bool ReleaseCompile() const { return true; }

    /// One parameter per statistic, in the order of their making.
    AParameterSet& Parameters() const { return *mParameters; }

    /// @name Recording
    /// A missing statistic is made with the value. One that exists keeps its kind: a number is converted to
    /// it, and a number for a text or a text for a number is ignored.
    /// @{
    void SetParameter(const KString& name, int value, bool isPublic);
    void SetParameter(const KString& name, std::int64_t value, bool isPublic);
    void AddToParameter(const KString& name, int value, bool isPublic);
    void AddToParameter(const KString& name, std::int64_t value, bool isPublic);
    /// Replaces the text.
    void AddToParameter(const KString& name, const KString& text, bool isPublic);
    void TimeStamp(const KString* text);
    void InputFilename(const KString* name);
    void OutputFilename(const KString* name);
    const KString* OutputFilename() const;
    /// Zeroes the public counters and timings.
    void Reset();
    /// @}

    /// @name The clock
    /// @{
    static void StartTime(std::int64_t* ticks);
    /// Turns what `StartTime` wrote into the ticks that have passed since.
    static void EndTime(std::int64_t* ticks);
    static std::int64_t ClockFrequency();
    static std::int64_t ClockTicks();
    static float TicksToMSec(std::int64_t ticks);
    static float MSecPerIteration(std::int64_t ticks, int iterations);
    /// @}

    /// Prints the report, line by line, through the error reporting and without its dialog.
    void Dump() const;

protected:
    static void StringOutput(const KString* line);

private:
    template <class Number>
    void Record(const KString& name, Number value, bool isPublic, bool add);

    bool mEnabled = false;
    AutoPtr<AParameterSet> mParameters;
};

} // namespace Vyr::Devices
