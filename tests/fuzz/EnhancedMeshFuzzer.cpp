/*
 * Passes the input to the mesh loader as the only file of its list, on the null device. The seeds
 * are one triangle with two different endings.
 */
#include "fuzz/FuzzTarget.h"
#include "fuzz/NullDevice.h"
#include "vyr/mesh/EnhancedMeshHelper.h"

namespace Vyr::Fuzz {

void ReadInput(std::string_view input) {
    using Utilities::EnhancedMeshHelper;
    Objects::_ArrayList<EnhancedMeshHelper::SMeshFileProperties> files;
    files.Add(EnhancedMeshHelper::SMeshFileProperties(AsFile(input).c_str()));
    // The flag comes from the input's length, so one more byte at the end flips it and the fuzzer
    // reaches both values.
    EnhancedMeshHelper().LoadEnhancedMesh(NullDevice(), files, input.size() % 2 == 0);
}

std::vector<std::string> Seeds() {
    const std::string triangle =
        "vertex_data 3\n(0,0,0) (1, 0, 0) (0,1e0,-0.5)\nnormal_data 3\n(0,0,1)\n"
        "index_data 3\r\n0 1 2\r\nedgenormal_data 2\n(0,0,1) (0,1,0)\n";
    return {triangle + "edgeflags_data 3\n1 0 1\ntexture_data 1\n(0.5, 1)\n",
            triangle + "edgeflagsindex_data\n0 -1 1\ntangent_data\n(1,0,0)\nbinormal_data\n(0,1,0)\n"};
}

} // namespace Vyr::Fuzz
