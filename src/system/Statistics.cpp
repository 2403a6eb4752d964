// Each statistic is a parameter of a parameter set, whose classes belong to the effects above.

#include "vyr/system/Statistics.h"

#include "vyr/effects/parameters/ParameterSet.h"
#include "vyr/objects/OS.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/objects/Scope.h"

#include <optional>

namespace Vyr::Devices {
namespace {

using EType = AParameter::EType;

/// Wraps around rather than overflow, as a counter may.
std::int64_t Sum(std::int64_t a, std::int64_t b) {
    // Signed overflow is undefined in C++, so the addition is done unsigned: the largest value
    // plus 1 becomes the smallest.
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}

// Sets the number, or adds to it when add is true, and leaves a statistic of another type as it
// is. An Int is summed in 64 bits and then narrowed, so 2147483647 plus 1 is stored as
// -2147483648.
void StoreNumber(AParameter& statistic, std::int64_t value, bool add) {
    if (statistic.Type() == EType::Int) {
        statistic.AsInt(static_cast<int>(Sum(add ? statistic.AsInt() : 0, value)));
    } else if (statistic.Type() == EType::LongLong) {
        statistic.AsLongLong(Sum(add ? statistic.AsLongLong() : 0, value));
    }
}

// The type decides how a number is read: an Int is reported as it stands, while a LongLong is
// taken for clock ticks and reported in milliseconds. A count kept as 64 bits would thus come out
// as a time. Types without a value here are left out of the dump.
std::optional<KString> ReportedValue(const AParameter& statistic) {
    switch (statistic.Type()) {
        case EType::Int: return KString().Add(statistic.AsInt());
        case EType::LongLong: return KString().Add(Statistics::TicksToMSec(statistic.AsLongLong()));
        case EType::String: return statistic.AsString() ? *statistic.AsString() : KString();
        default: return std::nullopt;
    }
}

KString BoolText(bool value) {
    return value ? L"true" : L"false";
}

KString TextOrEmpty(const KString* text) {
    return text ? *text : KString();
}

} // namespace

Statistics::Statistics() : mParameters(new AParameterSet) {
    InputFilename(nullptr);
    OutputFilename(nullptr);
    TimeStamp(nullptr);
    // The flags are stored as text because a plain bool would be promoted to int and pick the
    // numeric overload.
    AddToParameter(L"StatsTimingExists", BoolText(TimingExists()), true);
    AddToParameter(L"StatsCountingExists", BoolText(CountingExists()), true);
    AddToParameter(L"StatsReleaseCompile", BoolText(ReleaseCompile()), true);
}

Statistics::Statistics(const Statistics& other) {
    *this = other;
}

Statistics& Statistics::operator=(const Statistics& other) {
    mEnabled = other.mEnabled;
    // The new set is built before the pointer is overwritten, so assigning an object to itself
    // still copies from a live set.
    mParameters = new AParameterSet(*other.mParameters);
    return *this;
}

Statistics::~Statistics() = default;

template <class Number>
void Statistics::Record(const KString& name, Number value, bool isPublic, bool add) {
    UString* const key = Intern(name.View());
    if (AParameter* statistic = Parameters()[key]) {
        StoreNumber(*statistic, value, add);
    } else {
        mParameters->Add(new AParameter(key, value, isPublic, false));
    }
}

void Statistics::SetParameter(const KString& name, int value, bool isPublic) {
    Record(name, value, isPublic, false);
}

void Statistics::SetParameter(const KString& name, std::int64_t value, bool isPublic) {
    Record(name, value, isPublic, false);
}

void Statistics::AddToParameter(const KString& name, int value, bool isPublic) {
    Record(name, value, isPublic, true);
}

void Statistics::AddToParameter(const KString& name, std::int64_t value, bool isPublic) {
    Record(name, value, isPublic, true);
}

// Text is replaced, not appended, despite the name. If the name already belongs to a number, the
// call changes nothing.
void Statistics::AddToParameter(const KString& name, const KString& text, bool isPublic) {
    UString* const key = Intern(name.View());
    AParameter* statistic = Parameters()[key];
    if (!statistic) {
        mParameters->Add(new AParameter(key, text, isPublic));
    } else if (statistic->Type() == EType::String) {
        statistic->AsString(&text);
    }
}

void Statistics::TimeStamp(const KString* text) {
    AddToParameter(L"TimeStamp", TextOrEmpty(text), true);
}

void Statistics::InputFilename(const KString* name) {
    AddToParameter(L"InputFilename", TextOrEmpty(name), true);
}

void Statistics::OutputFilename(const KString* name) {
    AddToParameter(L"OutputFilename", TextOrEmpty(name), true);
}

const KString* Statistics::OutputFilename() const {
    const AParameter* statistic = Parameters()[VYR_NAME(L"OutputFilename")];
    // Null when the statistic is missing or isn't text, for instance if a number was recorded
    // under this name first.
    return statistic && statistic->Type() == EType::String ? statistic->AsString() : nullptr;
}

void Statistics::Reset() {
    for (AParameter* statistic : Parameters()) {
        if (statistic->IsPublic()) {
            // StoreNumber ignores text, so the file names, the time stamp and the flags survive a
            // reset. Numbers that aren't public keep their values too.
            StoreNumber(*statistic, 0, false);
        }
    }
}

void Statistics::StartTime(std::int64_t* ticks) {
    *ticks = ClockTicks();
}

// Takes the variable that StartTime filled and overwrites it with the elapsed ticks: 1000 at the
// start and 1600 at the end leave 600. Each call needs a StartTime of its own before it.
void Statistics::EndTime(std::int64_t* ticks) {
    *ticks = ClockTicks() - *ticks;
}

std::int64_t Statistics::ClockFrequency() {
    return OS::ClockFrequency();
}

std::int64_t Statistics::ClockTicks() {
    return OS::ClockTicks();
}

float Statistics::TicksToMSec(std::int64_t ticks) {
    return static_cast<float>(OS::TicksToMSec(ticks));
}

// The division is done in floating point, so 30 ms over 4 iterations gives 7.5, and 0 iterations
// give infinity or NaN rather than a trap.
float Statistics::MSecPerIteration(std::int64_t ticks, int iterations) {
    return TicksToMSec(ticks) / static_cast<float>(iterations);
}

void Statistics::Dump() const {
    // The lines go out through ObjModel::Error, so the error dialog is turned off for the
    // duration. The old state is captured here, before the next statement changes it, and is put
    // back however the function ends.
    const ScopeExit restoreDialog(
        [was = ObjModel::ErrorDialogEnabled()] { ObjModel::ErrorDialogEnabled(was); });
    ObjModel::ErrorDialogEnabled(false);

    const auto print = [](const KString& line) { StringOutput(&line); };
    print(L"<Statistics>");
    print(L"  <StatisticsRun>");
    for (const AParameter* statistic : Parameters()) {
        if (const std::optional<KString> value = ReportedValue(*statistic)) {
            print(KString().Add(L"    <", statistic->Name(), L'>', value->View(), L"</", statistic->Name(),
                                L'>'));
        }
    }
    print(L"  </StatisticsRun>");
    print(L"</Statistics>");
}

void Statistics::StringOutput(const KString* line) {
    ObjModel::Error(line, nullptr);
}

} // namespace Vyr::Devices
