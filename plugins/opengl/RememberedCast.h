#pragma once

#include <cstddef>
#include <typeinfo>

namespace Vyr::Devices::OpenGL {

/// `dynamic_cast<Target*>(source)`, remembering on each thread the answer for the last dynamic type. A cast
/// across a hierarchy walks the type's bases every time, while its answer is one fixed offset for each
/// dynamic type and base subobject that it starts from; the draw path makes it for each target and texture.
template <class Target, class Source>
Target* RememberedCast(Source* source) {
    struct Answer {
        const std::type_info* type = nullptr;
        std::ptrdiff_t fromTop = 0; ///< Where `source` lies in the whole object.
        std::ptrdiff_t offset = 0;  ///< From `source` to the target, when there is one.
        bool found = false;
    };
    thread_local Answer last;
    if (!source) {
        return nullptr;
    }
    const auto* const whole = static_cast<const char*>(dynamic_cast<const void*>(source));
    const auto* const start = reinterpret_cast<const char*>(source);
    const std::type_info& type = typeid(*source);
    if (last.type != &type || last.fromTop != start - whole) {
        Target* const target = dynamic_cast<Target*>(source);
        last = {&type, start - whole, target ? reinterpret_cast<const char*>(target) - start : 0,
                target != nullptr};
        return target;
    }
    return last.found ? reinterpret_cast<Target*>(reinterpret_cast<char*>(source) + last.offset) : nullptr;
}

} // namespace Vyr::Devices::OpenGL
