// The hosting guide's first mesh as a host writes it in one function: the mesh comes from `new` straight into
// a pointer that the host then reads through, with no helper function between them.

#include "vyr/buffers/IndexBufferBuilder.h"
#include "vyr/buffers/VertexBufferBuilder.h"
#include "vyr/geometry/SimpleMesh.h"
#include "vyr/system/CreationParameters.h"
#include "vyr/system/DeviceNames.h"
#include "vyr/system/Sys.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheAccess.h"

#include <cstdlib>

using namespace Vyr;
using namespace Vyr::Devices;

int main() {
    if (!Sys::Initialize()) {
        return EXIT_FAILURE;
    }
    ACreationParameters parameters(nullptr, DeviceNames::GLCore());
    AVirtualDevice* device = Sys::CreateVirtualDevice(&parameters);
    bool made = false;
    if (device) {
        VertexBufferBuilder vertices;
        vertices.SetVertexFormat(AcquireFormat(device, EVertexFormat::Position));
        vertices.AddPosition(-0.8f, -0.8f, 0.5f);
        vertices.AddPosition(0, 0.8f, 0.5f);
        vertices.AddPosition(0.8f, -0.8f, 0.5f);
        IndexBufferBuilder indices;
        indices.AddTriangle(0, 1, 2);
        AutoPtr<SimpleMesh> mesh =
            new SimpleMesh(EPrimitiveType::TriangleList, vertices.ToVertexBuffer(device),
                           indices.ToIndexBuffer(device, /*shortIndices=*/false));
        made = mesh->VertexBuffer() && mesh->IndexBuffer() && mesh->PrimitiveCount() == 1;
    }
    Sys::Shutdown();
    return made ? EXIT_SUCCESS : EXIT_FAILURE;
}
