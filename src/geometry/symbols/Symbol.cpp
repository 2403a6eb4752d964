/*
 * Copies, resets and compares single symbols. Clone gives null when memory runs out.
 */
#include "vyr/geometry/Symbol.h"

namespace Vyr::Devices {

ASymbol* ASymbol::Clone() const {
    return new (std::nothrow) ASymbol(*this);
}

// A null pointer selects the default for that value; it does not keep the symbol's present one.
void ASymbol::Set(int id, const vec3<float>& position, const vec4<float>* color, const vec2<float>* size,
                  const vec3<float>* normal) {
    *this = ASymbol(id, position, color ? *color : kDefaultColor, size ? *size : kDefaultSize,
                    normal ? *normal : kDefaultNormal);
}

bool ASymbol::operator==(const ASymbol& other) const {
    return mPosition == other.mPosition && mNormal == other.mNormal && mSize == other.mSize &&
           mColor == other.mColor;
}

} // namespace Vyr::Devices
