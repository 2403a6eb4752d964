#pragma once

#include "opengl/effects/UniformLayout.h"
#include "opengl/native/States.h"
#include "vyr/effects/parameters/Parameter.h"
#include "vyr/effects/parameters/ParameterActivation.h"
#include "vyr/textures/Raster.h"

#include <array>
#include <bit>
#include <cstring>
#include <span>
#include <utility>

namespace Vyr::Devices {
class DescribedEffect;
}

namespace Vyr::Devices::OpenGL {

/// The last value that the library sent for each parameter of one effect. The library sends only changes,
/// while an effect has a program for each pass and shares the texture units with all other effects.
///
/// The effect's parameters carry their values as their activation contexts (see `TakeParameters`), so that a
/// value is found from its parameter without a division by the size of a declaration.
class ParameterStore final : public IParameterActivationTarget {
public:
    static constexpr int kMatrixWords = kWordsPerRow * kWordsPerRow;

    struct Texture {
        AutoPtr<IBaseRaster> raster;
        bool decodeSRGB = false;
    };

    /// A parameter uses the one member that fits its type.
    struct Value {
        std::vector<Word> words;   ///< See UniformLayout.h. Empty while no program reads the parameter.
        int stride = 0;            ///< The words of one element.
        int index = 0;             ///< Its position among all values.
        std::uint64_t version = 1; ///< The store's count of changes when the words last changed.
        std::vector<Texture> textures;
        SamplerValues sampler;
    };

    explicit ParameterStore(const DescribedEffect& effect);
    /// Gives each of the effect's parameters its value as its activation context: `declared` holds them in
    /// the description's order, null where there is none. Before any value is sent.
    void TakeParameters(std::span<const AutoPtr<AParameter>> declared);

    /// Makes room for a parameter that a program reads, and gives it its default. The value never moves.
    const Value& Use(const EffectText::Parameter& parameter);
    /// The position of a value among all, from 0 to `Count()`.
    static int IndexOf(const Value& value) { return value.index; }
    int Count() const { return static_cast<int>(mValues.size()); }

    /// Rises with every change of the words of any value. It starts above 0.
    std::uint64_t Changes() const { return mChanges; }
    /// The value whose words changed at the count `change`, among the latest `kRecentChanges`; null before
    /// the first change. A value changed again since has a higher version.
    static constexpr std::uint64_t kRecentChanges = 32;
    const Value* ChangedAt(std::uint64_t change) const { return mRecent[change % kRecentChanges]; }

    void ActivateBool(const AParameter& p, bool value) override { ActivateBoolArray(p, &value, 1); }
    void ActivateBoolArray(const AParameter& p, const bool* values, int count) override;
    void ActivateInt(const AParameter& p, int value) override { Store(p, &value, 1); }
    void ActivateIntArray(const AParameter& p, const int* values, int n) override { Store(p, values, n); }
    void ActivateInt2(const AParameter& p, const vec2<int>& value) override { Store(p, &value, 1); }
    void ActivateInt2Array(const AParameter& p, const vec2<int>* values, int n) override {
        Store(p, values, n);
    }
    void ActivateInt3(const AParameter& p, const vec3<int>& value) override { Store(p, &value, 1); }
    void ActivateInt3Array(const AParameter& p, const vec3<int>* values, int n) override {
        Store(p, values, n);
    }
    void ActivateInt4(const AParameter& p, const vec4<int>& value) override { Store(p, &value, 1); }
    void ActivateInt4Array(const AParameter& p, const vec4<int>* values, int n) override {
        Store(p, values, n);
    }
    void ActivateFloat(const AParameter& p, float value) override;
    void ActivateFloatArray(const AParameter& p, const float* values, int n) override { Store(p, values, n); }
    void ActivateFloat2(const AParameter& p, const vec2<float>& value) override { Store(p, &value, 1); }
    void ActivateFloat2Array(const AParameter& p, const vec2<float>* values, int n) override {
        Store(p, values, n);
    }
    void ActivateFloat3(const AParameter& p, const vec3<float>& value) override { Store(p, &value, 1); }
    void ActivateFloat3Array(const AParameter& p, const vec3<float>* values, int n) override {
        Store(p, values, n);
    }
    void ActivateCBFloat3Array(const AParameter& p, const vec3<float>* values, int n) override {
        Store(p, values, n);
    }
    void ActivateFloat4(const AParameter& p, const vec4<float>& value) override { Store(p, &value, 1); }
    void ActivateFloat4Array(const AParameter& p, const vec4<float>* values, int n) override {
        Store(p, values, n);
    }
    void ActivateMatrix(const AParameter& p, const mat4<float>& value) override { Store(p, &value, 1); }
    /// Compared and stored from where the floats lie. A matrix of any size has the place of a 4 x 4 one and
    /// takes all sixteen; a vector or a number declared for the matrix takes what fits in its first element.
    void ActivateMatrixElements(const AParameter& p, const float* elements) override;
    void ActivateMatrixArray(const AParameter& p, const mat4<float>* values, int n) override {
        Store(p, values, n);
    }

    void ActivateStruct(const AParameter& p, const void* data, int offset, int size) override;
    void ActivateStructArray(const AParameter& p, const void* data, int count) override;

    void ActivateTexture(const AParameter& p, IBaseRaster* raster, bool linearizeSRGB,
                         bool multiSampled) override;
    void ActivateTextureArray(const AParameter& p, IBaseRaster* const* rasters, const bool* linearizeSRGB,
                              const bool* multiSampled, int count) override;
    void ActivateSampler(const AParameter& p, ASamplerState* sampler) override;

private:
    template <class T>
    void Store(const AParameter& parameter, const T* elements, int count) {
        static_assert(sizeof(T) % sizeof(Word) == 0);
        Value& value = ValueOf(parameter);
        // Most values are one element that fits its place: its size is known here, so that comparing and
        // copying it are inlined.
        if (count == 1 && elements && sizeof(T) <= value.stride * sizeof(Word)) {
            StoreWhole<sizeof(T)>(value, elements);
            return;
        }
        StoreElements(value, elements, sizeof(T), count);
    }
    /// A number: the first word of a value that has one.
    void StoreWord(const AParameter& parameter, Word word) {
        Value& value = ValueOf(parameter);
        if (value.stride > 0 && value.words[0] != word) {
            value.words[0] = word;
            NoteChange(value);
        }
    }
    /// Stores the first `kSize` bytes of a value, which has at least as many.
    template <std::size_t kSize>
    void StoreWhole(Value& value, const void* bytes) {
        if (CopyIfChanged<kSize>(value.words.data(), bytes)) {
            NoteChange(value);
        }
    }
    /// Copies `kSize` bytes unless they are there already; true when it copied. Whole rows are read once,
    /// compared at once and written only when any of them differs.
    template <std::size_t kSize>
    static bool CopyIfChanged(void* to, const void* from) {
        if constexpr (kSize % sizeof(Row) == 0) {
            return CopyRowsIfChanged(to, from, std::make_index_sequence<kSize / sizeof(Row)>());
        } else {
            if (std::memcmp(to, from, kSize) == 0) {
                return false;
            }
            std::memcpy(to, from, kSize);
            return true;
        }
    }
    using Row = std::uint64_t __attribute__((vector_size(kWordsPerRow * sizeof(Word))));
    static Row LoadRow(const void* from, std::size_t row) {
        Row words;
        std::memcpy(&words, static_cast<const std::byte*>(from) + row * sizeof(Row), sizeof(Row));
        return words;
    }
    template <std::size_t... kRows>
    static bool CopyRowsIfChanged(void* to, const void* from, std::index_sequence<kRows...>) {
        const std::array<Row, sizeof...(kRows)> rows{LoadRow(from, kRows)...};
        const Row differ = ((rows[kRows] ^ LoadRow(to, kRows)) | ...);
        if ((differ[0] | differ[1]) == 0) {
            return false;
        }
        (std::memcpy(static_cast<std::byte*>(to) + kRows * sizeof(Row), &rows[kRows], sizeof(Row)), ...);
        return true;
    }
    void NoteChange(Value& value) {
        value.version = ++mChanges;
        mRecent[mChanges % kRecentChanges] = &value;
    }

    static Value& ValueOf(const AParameter& parameter) {
        return *static_cast<Value*>(parameter.ActivationContext());
    }
    void StoreElements(Value& value, const void* elements, std::size_t elementSize, int count);
    void StoreBytes(Value& value, std::size_t offset, const void* bytes, std::size_t size);

    const DescribedEffect& mEffect;
    std::vector<Value> mValues; // in step with the description's parameters
    std::uint64_t mChanges = 1;
    std::array<const Value*, kRecentChanges> mRecent{};
};

} // namespace Vyr::Devices::OpenGL
