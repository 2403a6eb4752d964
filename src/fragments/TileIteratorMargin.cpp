// The margin that a tile iterator asks of its effect, which a fragment graph interprets.

#include "vyr/draw/TileIterator.h"
#include "vyr/fragments/FragmentGraph.h"

namespace Vyr::Devices {

void NonUniformTileIterator::TileMargin(AFragment* effect, void* userData) {
    mMargin = {};
    auto* graph = dynamic_cast<FragmentGraph*>(effect);
    OutParameter* output = graph ? graph->Output(VYR_NAME(L"TileMargin")) : nullptr;
    const bool isVector =
        output && output->Type() >= EParameterType::Float2 && output->Type() <= EParameterType::Float4;
    if (!isVector || !graph->Interpret(output, userData)) {
        return;
    }
    // The first two components, whatever the width of the vector.
    const auto firstTwo = [](const auto& v) {
        return vec2<int>(static_cast<int>(v.x), static_cast<int>(v.y));
    };
    switch (output->Type()) {
        case EParameterType::Float3: mMargin = firstTwo(output->AsFloat3()); break;
        case EParameterType::Float4: mMargin = firstTwo(output->AsFloat4()); break;
        default: mMargin = firstTwo(output->AsFloat2()); break;
    }
}

} // namespace Vyr::Devices
