/*
 * Describes a texture by size, type name and format; a format given as a string is converted on
 * first request and then kept in the description.
 */
#include "vyr/textures/TextureDesc.h"

#include "vyr/textures/FormatConvertor.h"

namespace Vyr::Devices {

ATextureDesc::ATextureDesc(int width, int height, EFormat format)
    : mTextureType(VYR_NAME(L"surface")), mFormat(format), mWidth(width), mHeight(height) {}

ATextureDesc* ATextureDesc::Clone() const {
    // Gives null if memory runs out, instead of throwing.
    return new (std::nothrow) ATextureDesc(*this);
}

EFormat ATextureDesc::Format() const {
    if (mFormat == EFORMAT_UNKNOWN && mFormatString) {
        mFormat = AFormatConvertor::StringToFormat(mFormatString);
    }
    return mFormat;
}

} // namespace Vyr::Devices
