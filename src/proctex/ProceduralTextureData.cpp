/*
 * Holds the settings of one bake and travels as an attachment on another object, from which
 * `AttachedTo` fetches it.
 */
#include "vyr/objects/Attachable.h"
#include "vyr/proctex/ProceduralTexture.h"

namespace Vyr::Devices {

// The far corner of the domain starts as the size in pixels: 256 by 128 pixels span 256 by 128
// units until `SetTextureDomain` is called.
ProceduralTextureData::ProceduralTextureData(ATextureFunction* function, const vec3<int>& dimensions,
                                             int minimumDPI, bool disableTransformations, EFormat format)
    : mFunction(function),
      mDimensions(dimensions),
      mFormat(format),
      mMinimumDPI(minimumDPI),
      mDisableTransformations(disableTransformations),
      mDomainMaximum(dimensions) {}

// Null when the attachment found is not of this type.
ProceduralTextureData* ProceduralTextureData::AttachedTo(const AAttachable& object) {
    return dynamic_cast<ProceduralTextureData*>(object.GetAttachmentIDeleteData(InterfaceID()));
}

// This and the next test the stored value, not the argument; hosts may rely on such a value sticking.
void ProceduralTextureData::Format(EFormat format) {
    if (mFormat != EFORMAT_UNKNOWN) {
        mFormat = format;
    }
}

void ProceduralTextureData::Mipmaps(int count) {
    // After a count of -1 is stored, a call with 4 changes nothing.
    if (mMipmaps >= 0) {
        mMipmaps = count;
    }
}

// A tileable function answers with the unit cube, whatever was set. The stored domain is kept and
// counts again once the function is not tileable.
void ProceduralTextureData::GetTextureDomain(vec3<float>& minimum, vec3<float>& maximum) const {
    const bool tileable = mFunction && mFunction->IsTileable();
    minimum = tileable ? vec3(0.0f) : mDomainMinimum;
    maximum = tileable ? vec3(1.0f) : mDomainMaximum;
}

void ProceduralTextureData::SetTextureDomain(const vec3<float>& minimum, const vec3<float>& maximum) {
    mDomainMinimum = minimum;
    mDomainMaximum = maximum;
}

} // namespace Vyr::Devices
