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
    if (isVector && graph->Interpret(output, userData)) {
        mMargin = vec2<int>(output->AsFloat2());
    }
}

} // namespace Vyr::Devices
