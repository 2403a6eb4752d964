#pragma once

#include <array>
#include <cstddef>
#include <typeinfo>

namespace Vyr::Devices::OpenGL {

/// `dynamic_cast<Target*>(source)`, remembering on each thread the answers for the last few dynamic types. A
/// cast across a hierarchy walks the type's bases every time, while its answer is one fixed offset for each
/// dynamic type and base subobject that it starts from; the draw path makes it for each target, texture and
/// buffer.
template <class Target, class Source>
Target* RememberedCast(Source* source) {
    struct Answer {
        const std::type_info* type = nullptr;
        std::ptrdiff_t fromTop = 0; ///< Where `source` lies in the whole object.
        std::ptrdiff_t offset = 0;  ///< From `source` to the target, when there is one.
        bool found = false;
    };
    // Colour and depth targets and a few kinds of texture.
    constexpr std::size_t kRemembered = 4;
    thread_local std::array<Answer, kRemembered> answers;
    thread_local std::size_t next = 0;
    if (!source) {
        return nullptr;
    }
    const auto* const whole = static_cast<const char*>(dynamic_cast<const void*>(source));
    const auto* const start = reinterpret_cast<const char*>(source);
    const std::type_info* const type = &typeid(*source);
    for (const Answer& answer : answers) {
        if (answer.type == type && answer.fromTop == start - whole) {
            return answer.found ? reinterpret_cast<Target*>(reinterpret_cast<char*>(source) + answer.offset)
                                : nullptr;
        }
    }
    Target* const target = dynamic_cast<Target*>(source);
    answers[next] = {type, start - whole, target ? reinterpret_cast<const char*>(target) - start : 0,
                     target != nullptr};
    next = (next + 1) % kRemembered;
    return target;
}

} // namespace Vyr::Devices::OpenGL
