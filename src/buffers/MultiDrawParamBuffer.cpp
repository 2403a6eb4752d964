/*
 * Keeps a list of world matrices and derives from it, on request, the other matrices that
 * MULTI_DRAW_MATRICES describes. Row n of mDerived belongs to entry n of that table. Rows that
 * depend only on the world are extended by Derive and patched by SetWorldMatrixImpl, while rows
 * that involve the camera are computed anew on each Derive call.
 */
#include "vyr/buffers/MultiDrawParamBuffer.h"

#include "vyr/objects/Text.h"

#include <algorithm>

namespace Vyr::Devices {

const MultiDrawMatrix* MultiDrawMatrix::Find(const UString* semantic) {
    const auto row = std::ranges::find_if(
        MULTI_DRAW_MATRICES,
        [name = ViewOf(semantic)](const MultiDrawMatrix& m) { return EqualsNoCase(m.Semantic, name); });
    return row != MULTI_DRAW_MATRICES.end() ? &*row : nullptr;
}

mat4<float> MultiDrawMatrix::Compute(const mat4<float>& world, const mat4<float>& camera) const {
    const mat4<float> product = DependsOnlyOnWorld() ? world : Multiply(camera, world);
    const mat4<float> matrix = Inverted ? Inverse(product) : product;
    return Transposed ? Transpose(matrix) : matrix;
}

int MultiDrawParamBuffer::AddWorldMatrix(const mat4<float>& world) {
    mWorlds.push_back(world);
    return Count() - 1;
}

void MultiDrawParamBuffer::UpdateWorldMatrix(int index, const mat4<float>& world) {
    if (index >= 0 && index < Count()) {
        SetWorldMatrixImpl(index, world);
    }
}

void MultiDrawParamBuffer::SetWorldMatrixImpl(int index, const mat4<float>& world) {
    mWorlds[index] = world;
    for (std::size_t row = 0; row < mDerived.size(); ++row) {
        const MultiDrawMatrix& kind = MULTI_DRAW_MATRICES[row];
        // Derive fills rows on demand, so a row can be shorter than mWorlds; what lies beyond its
        // end is computed there.
        if (kind.DependsOnlyOnWorld() && index < std::ssize(mDerived[row])) {
            mDerived[row][index] = kind.Compute(mWorlds[index], Identity());
        }
    }
}

void MultiDrawParamBuffer::Reserve(int count) {
    mWorlds.reserve(std::max(count, 0));
}

void MultiDrawParamBuffer::Reset() {
    mWorlds.clear();
    for (Matrices& derived : mDerived) {
        derived.clear();
    }
}

const MultiDrawParamBuffer::Matrices& MultiDrawParamBuffer::Derive(const MultiDrawMatrix& kind,
                                                                   ADrawContext& context) {
    if (kind.DependsOnlyOnWorld() && !kind.Inverted && !kind.Transposed) {
        return mWorlds;
    }
    // The address gives the row, so `kind` must be an element of the table itself and not a copy.
    Matrices& derived = mDerived[&kind - MULTI_DRAW_MATRICES.data()];
    // With 3 matrices cached and 5 worlds, only 3 and 4 are computed; camera rows start again at
    // 0.
    const std::size_t current = kind.DependsOnlyOnWorld() ? derived.size() : 0;
    const mat4<float> camera = kind.CameraMatrix(context);
    derived.resize(mWorlds.size());
    for (std::size_t i = current; i < derived.size(); ++i) {
        derived[i] = kind.Compute(mWorlds[i], camera);
    }
    return derived;
}

} // namespace Vyr::Devices
