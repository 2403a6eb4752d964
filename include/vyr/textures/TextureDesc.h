/*
 * Stores the declared properties of one texture and checks none of them on the way in. A macro
 * generates the accessors of every name: a getter, a setter that takes a UString and one that
 * interns wide text. The format is the one property with a fallback, since Format() turns to
 * FormatString when none was set.
 */
#pragma once

#include "vyr/foundation/Object.h"
#include "vyr/objects/Formats.h"

namespace Vyr::Devices {

/// A texture parameter as an effect file declares it. Every name may be null.
class VYR_DEVICES_API ATextureDesc : public IClone, public NetObjectCountImpl<ATextureDesc> {
public:
    VYR_COUNTED(ATextureDesc)

    ATextureDesc() = default;
    /// Describes a texture of type "surface".
    ATextureDesc(int width, int height, EFormat format);

    ATextureDesc* Clone() const override;

    bool IsProceduralTexture() const { return mIsProcedural; }
    void IsProceduralTexture(bool procedural) { mIsProcedural = procedural; }
    // Tests the pointer, not the text. With the default fields neither this nor
    // IsProceduralTexture() is true, and a procedural texture with a file name still answers
    // false.
    bool IsFileTexture() const { return !mIsProcedural && mTextureFileName; }

// A bare nullptr fits both setters and does not compile; cast it to UString* to clear a name.
#define VYR_TEXTURE_DESC_NAME(Property)                  \
    UString* Property() const { return m##Property; }    \
    void Property(UString* name) { m##Property = name; } \
    void Property(const wchar_t* text) { m##Property = Intern(text); }

    VYR_TEXTURE_DESC_NAME(TextureFileName)
    VYR_TEXTURE_DESC_NAME(TextureType)
    VYR_TEXTURE_DESC_NAME(FormatString)
    VYR_TEXTURE_DESC_NAME(TextureFunctionName)
    VYR_TEXTURE_DESC_NAME(TextureCompileTarget)
    VYR_TEXTURE_DESC_NAME(TextureCacheName)
    VYR_TEXTURE_DESC_NAME(Semantic)
#undef VYR_TEXTURE_DESC_NAME

    /// The format that was set, or else the one that `FormatString` names.
    EFormat Format() const;
    // Leaves FormatString alone, so the two may name different formats.
    void Format(EFormat format) { mFormat = format; }
    int Width() const { return mWidth; }
    void Width(int width) { mWidth = width; }
    int Height() const { return mHeight; }
    void Height(int height) { mHeight = height; }
    int Depth() const { return mDepth; }
    void Depth(int depth) { mDepth = depth; }

private:
    bool mIsProcedural = false;
    UString* mTextureFileName = nullptr;
    UString* mTextureType = nullptr;
    UString* mFormatString = nullptr;
    UString* mTextureFunctionName = nullptr;
    UString* mTextureCompileTarget = nullptr;
    UString* mTextureCacheName = nullptr;
    UString* mSemantic = nullptr;
    // Mutable, so that the const Format() may write it.
    mutable EFormat mFormat = EFORMAT_UNKNOWN;
    // A size that is never set counts as 1 x 1 x 1, not as empty.
    int mWidth = 1;
    int mHeight = 1;
    int mDepth = 1;
};

} // namespace Vyr::Devices
