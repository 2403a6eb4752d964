/*
 * Keeps the latest value of each effect parameter and counts its changes, so that a pass can send
 * its program only what is newer than its last draw. `Use` makes room for a parameter that a
 * program reads. The `Activate` methods reach a value through the parameter's activation context,
 * so `TakeParameters` has to run before them. Words that are sent get compared with the stored
 * ones, and only a difference raises the count; textures and samplers are stored without one.
 */
#include "opengl/effects/ParameterStore.h"

#include "common/effects/DescribedEffect.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace Vyr::Devices::OpenGL {
namespace {

// A float keeps its bit pattern. Other numbers lose their fraction and wrap to 32 bits: -1 becomes
// 0xFFFFFFFF, and 4294967295 stays whole because the cast goes through 64 bits. NaN fails both
// comparisons and gives 0.
Word ToWord(double number, EffectText::EBaseType base) {
    if (base == EffectText::EBaseType::Float) {
        return std::bit_cast<Word>(static_cast<float>(number));
    }
    constexpr double kLimit = 0x1p32;
    return number > -kLimit && number < kLimit ? static_cast<Word>(static_cast<std::int64_t>(number)) : 0;
}

/// Copies the bytes unless they are there already; true when it copied.
inline bool CopyBytesIfChanged(std::byte* to, const void* from, std::size_t size) {
    if (std::memcmp(to, from, size) == 0) {
        return false;
    }
    std::memcpy(to, from, size);
    return true;
}

} // namespace

ParameterStore::ParameterStore(const DescribedEffect& effect)
    : mEffect(effect), mValues(effect.Description().parameters.size()) {
    // The vector keeps this size from here on: activation contexts and `mRecent` point at its
    // elements.
    for (int i = 0; i < std::ssize(mValues); ++i) {
        mValues[i].index = i;
    }
}

void ParameterStore::TakeParameters(std::span<const AutoPtr<AParameter>> declared) {
    for (std::size_t i = 0; i < std::min(declared.size(), mValues.size()); ++i) {
        if (declared[i]) {
            declared[i]->ActivationContext(&mValues[i]);
        }
    }
}

const ParameterStore::Value& ParameterStore::Use(const EffectText::Parameter& parameter) {
    const EffectText::EffectDescription& description = mEffect.Description();
    const EffectText::Type& type = parameter.type;
    // The index comes from the address, so `parameter` has to be the element in the description
    // itself, not a copy.
    Value& value = mValues[&parameter - description.parameters.data()];
    const int elements = std::max(parameter.arraySize, 1);
    if (type.IsTexture()) {
        value.textures.resize(elements);
    } else if (type.base != EffectText::EBaseType::Sampler && value.words.empty()) {
        // Runs once per parameter: a second program that reads it finds the words filled and does
        // not reset them to the default.
        value.stride = ElementStride(type, description);
        value.words.resize(static_cast<std::size_t>(elements) * value.stride);
        for (int i = 0; i < std::ssize(parameter.defaultValue); ++i) {
            // Defaults come without padding. In an array of 3 x 3 matrices, number 10 belongs to
            // element 1, row 0, column 1, and goes to word 16 + 0 + 1 = 17.
            const int element = i / type.ComponentCount();
            const int row = i / type.columns % type.rows;
            value.words[element * value.stride + row * kWordsPerRow + i % type.columns] =
                ToWord(parameter.defaultValue[i], type.base);
        }
    }
    return value;
}

void ParameterStore::StoreBytes(Value& value, std::size_t offset, const void* bytes, std::size_t size) {
    const std::span<std::byte> all = std::as_writable_bytes(std::span(value.words));
    // Also drops whatever is sent for a parameter that no program reads, as its words are empty.
    if (!bytes || offset >= all.size()) {
        return;
    }
    size = std::min(size, all.size() - offset);
    std::byte* const to = &all[offset];
    // Most values are a matrix, a vector or one word, whose sizes are spelt out so that the compiler inlines
    // them.
    constexpr std::size_t kRow = kWordsPerRow * sizeof(Word), kMatrix = kWordsPerRow * kRow;
    constexpr std::size_t kThreeWords = kRow - sizeof(Word);
    const bool changed = size == kMatrix        ? CopyIfChanged<kMatrix>(to, bytes)
                         : size == kRow         ? CopyIfChanged<kRow>(to, bytes)
                         : size == kThreeWords  ? CopyIfChanged<kThreeWords>(to, bytes)
                         : size == sizeof(Word) ? CopyIfChanged<sizeof(Word)>(to, bytes)
                                                : CopyBytesIfChanged(to, bytes, size);
    if (changed) {
        NoteChange(value);
    }
}

void ParameterStore::StoreElements(Value& value, const void* elements, std::size_t elementSize, int count) {
    const std::size_t stride = value.stride * sizeof(Word);
    if (!elements || count < 1 || stride == 0) {
        return;
    }
    // Equal sizes make one block, which counts as one change at most.
    if (elementSize == stride) {
        StoreBytes(value, 0, elements, count * stride);
        return;
    }
    // A system value may have more or fewer components than the text declares for it.
    for (int i = 0; i < count; ++i) {
        // For float4 values sent to a float3 array, element 1 is read at byte 16, written at byte
        // 12 and cut to 12 bytes. A shorter element leaves the rest of its place as it was.
        StoreBytes(value, i * stride, static_cast<const std::byte*>(elements) + i * elementSize,
                   std::min(elementSize, stride));
    }
}

// Every draw sends the item's matrices and, most often, a number that stays as it was: marked hot, the two
// lie side by side, apart from the rest, in fewer cache lines.
[[gnu::hot]] void ParameterStore::ActivateFloat(const AParameter& p, float value) {
    // Compared as bits: -0.0 after 0.0 is a change, the same NaN again is not.
    StoreWord(p, std::bit_cast<Word>(value));
}

[[gnu::hot]] void ParameterStore::ActivateMatrixElements(const AParameter& p, const float* elements) {
    Value& value = ValueOf(p);
    // A parameter that no program reads has stride 0 and takes the other branch, which returns at
    // once.
    if (value.stride >= kMatrixWords) {
        StoreWhole<sizeof(mat4<float>)>(value, elements);
    } else {
        StoreElements(value, elements, sizeof(mat4<float>), 1);
    }
}

void ParameterStore::ActivateBoolArray(const AParameter& p, const bool* values, int count) {
    Value& value = ValueOf(p);
    for (int i = 0; values && i < count; ++i) {
        // A bool is widened to a whole word, 0 or 1, so the array cannot be copied as one block.
        const Word word = values[i];
        StoreBytes(value, i * value.stride * sizeof(Word), &word, sizeof word);
    }
}

void ParameterStore::ActivateStruct(const AParameter& p, const void* data, int offset, int size) {
    // `data` points at the bytes for `offset`, not at the structure's start. A negative size would
    // turn into a huge unsigned one.
    if (offset >= 0 && size > 0) {
        StoreBytes(ValueOf(p), offset, data, size);
    }
}

void ParameterStore::ActivateStructArray(const AParameter& p, const void* data, int count) {
    Value& value = ValueOf(p);
    StoreElements(value, data, value.stride * sizeof(Word), count);
}

void ParameterStore::ActivateTexture(const AParameter& p, IBaseRaster* raster, bool linearizeSRGB,
                                     bool multiSampled) {
    ActivateTextureArray(p, &raster, &linearizeSRGB, &multiSampled, 1);
}

// Whether samples are read one by one is a matter of the sampler's type in GLSL.
void ParameterStore::ActivateTextureArray(const AParameter& p, IBaseRaster* const* rasters,
                                          const bool* linearizeSRGB, const bool* /*multiSampled*/,
                                          int count) {
    std::vector<Texture>& textures = ValueOf(p).textures;
    for (int i = 0; rasters && i < std::min<int>(count, std::ssize(textures)); ++i) {
        // No change is noted, because a pass binds all its textures at every draw. Entries past
        // `count` keep their texture.
        textures[i] = {rasters[i], linearizeSRGB && linearizeSRGB[i]};
    }
}

void ParameterStore::ActivateSampler(const AParameter& p, ASamplerState* sampler) {
    ValueOf(p).sampler = SamplerValues(sampler);
}

} // namespace Vyr::Devices::OpenGL
