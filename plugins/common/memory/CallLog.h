/*
 * Keeps a list of calls, each with a name and arguments flattened into simple values, and a set of
 * names that are to fail. `Record` flattens the arguments through the overloads of `Append`, then
 * stores the call and looks its name up in the set. `Record`, `Take` and `Fail` share one mutex,
 * so several threads can use one log.
 */
#pragma once

#include "vyr/objects/math/Box.h"
#include "vyr/objects/math/Matrix.h"
#include "vyr/system/DiagnosticDevice.h"

#include <mutex>
#include <set>
#include <span>
#include <type_traits>
#include <utility>

namespace Vyr::Devices {

/// The calls that a device and its resources have received, and the operations that are to fail.
class CallLog {
public:
    /// False when the operation is to fail.
    template <class... Arguments>
    bool Record(std::string_view name, const Arguments&... arguments) {
        DeviceCall call{std::string(name), {}};
        (Append(call.arguments, arguments), ...);

        // Taken after the arguments are converted, to hold the lock briefly. The call is stored
        // even when it is to fail, so refused attempts appear in the list too.
        const std::lock_guard lock(mMutex);
        mCalls.push_back(std::move(call));
        return !mFailing.contains(name);
    }

    std::vector<DeviceCall> Take() {
        const std::lock_guard lock(mMutex);
        // Leaves an empty list behind, so a call is handed out once.
        return std::exchange(mCalls, {});
    }

    void Fail(std::string_view name, bool fail) {
        const std::lock_guard lock(mMutex);
        if (fail) {
            mFailing.emplace(name);
        } else {
            // `contains` takes a view through `std::less<>`, but `erase` is given a key of the
            // set's own type.
            mFailing.erase(std::string(name));
        }
    }

private:
    using Recorded = std::vector<DeviceCall::Argument>;

    // The order of the branches matters: text is tested before the last branch, which would
    // otherwise keep a character pointer as a mere address. What reaches that branch must convert
    // to a pointer, and its target is not read.
    template <class T>
    static void Append(Recorded& out, const T& value) {
        if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
            out.emplace_back(static_cast<std::int64_t>(value));
        } else if constexpr (std::is_floating_point_v<T>) {
            out.emplace_back(static_cast<double>(value));
        } else if constexpr (std::is_convertible_v<T, const UString*>) {
            out.emplace_back(ToUtf8(ViewOf<wchar_t>(value)));
        } else if constexpr (std::is_convertible_v<T, std::string_view>) {
            out.emplace_back(std::string(std::string_view(value)));
        } else if constexpr (std::is_convertible_v<T, std::wstring_view>) {
            out.emplace_back(ToUtf8(value));
        } else if constexpr (std::is_convertible_v<T, const _Box2*>) {
            if (value) {
                AppendAll(out, value->min, value->max);
            } else {
                // A null box adds this one entry in place of its two corners.
                out.emplace_back(static_cast<const void*>(nullptr));
            }
        } else {
            out.emplace_back(static_cast<const void*>(value));
        }
    }

    // More specialised than the general template, so overload resolution prefers it for vectors;
    // (3, 4) adds two entries, 3 and then 4.
    template <class T>
    static void Append(Recorded& out, const vec2<T>& v) {
        AppendAll(out, v.x, v.y);
    }

    template <class T>
    static void Append(Recorded& out, const vec3<T>& v) {
        AppendAll(out, v.x, v.y, v.z);
    }

    template <class T>
    static void Append(Recorded& out, const vec4<T>& v) {
        AppendAll(out, v.x, v.y, v.z, v.w);
    }

    static void Append(Recorded& out, const mat4<float>& matrix) {
        Append(out, std::span<const float>(matrix.m));
    }

    // The elements are added without their count, so an empty span leaves no entry.
    template <class T>
    static void Append(Recorded& out, const std::span<T>& elements) {
        for (const T& element : elements) {
            Append(out, element);
        }
    }

    template <class... Values>
    static void AppendAll(Recorded& out, const Values&... values) {
        (Append(out, values), ...);
    }

    std::mutex mMutex;
    std::vector<DeviceCall> mCalls;
    std::set<std::string, std::less<>> mFailing;
};

} // namespace Vyr::Devices
