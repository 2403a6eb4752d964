// The `DebugOutput` of every channel.

#include "vyr/mesh/channels/EdgeDetectionChannel.h"
#include "vyr/mesh/channels/EdgeMatchChannel.h"
#include "vyr/mesh/channels/PolygonChannels.h"
#include "vyr/mesh/channels/VertexChannels.h"

namespace Vyr::Devices {
namespace {

using std::fprintf;
using std::fputs;

// Ends with an empty line to set the next dump apart.
constexpr const char* kNoData = "  Contains no data.\n\n";

/// Rows such as "    Faces 0008-0015: ...", then a line end.
void WriteRows(std::FILE* stream, const char* label, const IntTable& ids, int perRow) {
    for (int i = 0; i < ids.Count(); ++i) {
        if (i % perRow == 0) {
            // The label shows the full range of the row even if the ids run out: with 10 ids at 8
            // to a row, the second label reads 0008-0015 and is followed by two ids.
            fprintf(stream, "    %s %04d-%04d: ", label, i, i + perRow - 1);
        }
        fprintf(stream, "%04d %s", ids[i], i % perRow == perRow - 1 ? "\n" : "");
    }
    // Ends a partly filled row. If the last row was full, its line break is already out and this
    // one makes an empty line.
    fputs("\n", stream);
}

} // namespace

void MeshVertexIDChannel::DebugOutput(std::FILE* stream) const {
    fputs("MeshVertexIDChannel::DebugOutput\n", stream);
    fprintf(stream, "  Number of vertices = %d, number of vertex IDs = %d\n", mNumVertices, mNumVertexIDs);
    // Goes by the array itself rather than by a built flag; the counts above are printed either
    // way.
    if (mIDs.Count() == 0) {
        fputs("  Array is NULL.\n\n", stream);
        return;
    }
    WriteRows(stream, "Vertices", mIDs, 8);
}

void MeshVertexFaceChannel::DebugOutput(std::FILE* stream) const {
    fputs("MeshVertexFaceChannel::DebugOutput\n", stream);
    fprintf(stream, "  Number of vertices = %d, number of faces = %d\n", NumVertices(), mNumFaces);
    // The lists are read only once built, while the header with its counts always appears.
    if (!mBuilt) {
        fputs(kNoData, stream);
        return;
    }
    fputs("  Vertex face lists:\n", stream);
    for (int vertex = 0; vertex < NumVertices(); ++vertex) {
        fprintf(stream, "    Vertex %04d: ", vertex);
        for (const int face : mFaces[vertex]) {
            fprintf(stream, "%04d ", face);
        }
        // A vertex used by no face still gets its line, so the vertex numbers run without gaps.
        fputs(mFaces[vertex].empty() ? "No faces.\n" : "\n", stream);
    }
    fputs("\n", stream);
}

void MeshVertexIDPolygonChannel::DebugOutput(std::FILE* stream) const {
    fputs("MeshVertexIDPolygonChannel::DebugOutput\n", stream);
    fprintf(stream, "  Number of VertexIDs = %d\n", NumVertexIDs());
    if (!mBuilt) {
        fputs(kNoData, stream);
        return;
    }
    fputs("  Vertex Polygon-Edge Lists (by Vertex ID)\n", stream);
    for (int id = 0; id < NumVertexIDs(); ++id) {
        // Ids without edges are left out, so the numbers listed may jump.
        if (mEdges[id].empty()) {
            continue;
        }
        fprintf(stream, "    VertexID %04d: Edges ", id);
        // An id's entries run from its own start up to the next id's start: with starts 4 and 7
        // they are 4, 5 and 6. StartIndex must therefore also answer for one past the last id.
        for (int entry = StartIndex(id); entry < StartIndex(id + 1); ++entry) {
            fprintf(stream, "%04d %s", GetEdge(entry), EndBorder(entry) ? "[EndBorder] " : "");
        }
        fputs("\n", stream);
    }
    fputs("\n", stream);
}

void MeshEdgeMatchChannel::DebugOutput(std::FILE* stream) const {
    fputs("MeshEdgeMatchChannel::DebugOutput\n", stream);
    fprintf(stream, "  Number of edges = %d, number of unique edges = %d\n", NumEdges(), mNumUniqueEdges);
    if (!mBuilt) {
        fputs(kNoData, stream);
        return;
    }
    fputs("  Edge matches: each side of each face has a (face,side) pair for its other side.\n", stream);
    // Edges belong to faces in threes, so face 2 owns edges 6, 7 and 8.
    for (int face = 0; face < NumEdges() / 3; ++face) {
        fprintf(stream, "    Face %04d: ", face);
        for (int edge = 3 * face; edge < 3 * face + 3; ++edge) {
            // The match is the edge number on the other side, split into face and side: 7 prints
            // as (0002,1). A negative value means there is no partner, and dashes keep the columns
            // aligned.
            if (mMatch[edge] >= 0) {
                fprintf(stream, "(%04d,%d) ", mMatch[edge] / 3, mMatch[edge] % 3);
            } else {
                fputs("(----,-) ", stream);
            }
        }
        fputs("\n", stream);
    }
    fputs("\n", stream);
}

void MeshPolygonEdgeSeamIDChannel::DebugOutput(std::FILE* stream) const {
    fputs("MeshPolygonEdgeSeamIDChannel::DebugOutput\n", stream);
    fprintf(stream, "  Number of edges = %d, number of unique polygon edges = %d\n", NumEdges(), mNumIDs);
    if (!mBuilt) {
        fputs(kNoData, stream);
        return;
    }
    // Six ids to a row put the edges of two triangles on each line.
    WriteRows(stream, "Edges", mIDs, 6);
}

void MeshPolygonIDChannel::DebugOutput(std::FILE* stream) const {
    constexpr int kPerRow = 8;
    fputs("MeshPolygonIDChannel::DebugOutput\n", stream);
    fprintf(stream, "  Number of triangles = %d, number of polygons = %d\n", mNumFaces, mNumPolygons);
    if (mIDs.Count() == 0) {
        fputs(kNoData, stream);
        return;
    }
    WriteRows(stream, "Faces", mIDs, kPerRow);
    // WriteRows leaves an empty line only after a full last row. With 10 ids this adds the missing
    // one, and with 16 it is already there.
    if (mIDs.Count() % kPerRow != 0) {
        fputs("\n", stream);
    }
}

void MeshPolygonPerimeterChannel::DebugOutput(std::FILE* stream) const {
    // Here a null stream is accepted and writes nothing; the other dumps need an open one.
    if (!stream) {
        return;
    }
    fputs("MeshPolygonPerimeterChannel::DebugOutput\n", stream);
    fprintf(stream, "  Number of polygons = %d\n", NumPolygons());
    if (!mBuilt) {
        fputs("  Contains no data.  Invalid or fully triangulated mesh.\n\n", stream);
        return;
    }
    fprintf(stream, "  Number of Polygons: %d\n", NumPolygons());
    for (int polygon = 0; polygon < NumPolygons(); ++polygon) {
        fprintf(stream, "    Polygon %04d: ", polygon);
        for (int side = 0; side < Degree(polygon); ++side) {
            // The separator goes before every side but the first, so no comma trails, as in "0004,
            // 0007, 0005".
            fprintf(stream, "%s%04d", side > 0 ? ", " : "", Edge(polygon, side));
        }
        fputs("\n", stream);
    }
    fputs("\n", stream);
}

// Prints just the two counts, without asking whether the channel is built and without an empty
// line at the end.
void MeshEdgeDetectionChannel::DebugOutput(std::FILE* stream) const {
    fputs("MeshEdgeDetectionChannel::DebugOutput\n", stream);
    fprintf(stream, "  Number of faces = %d\n", NumFaces());
    fprintf(stream, "  Number of candidate edges = %d\n", NumCandidateEdges());
}

} // namespace Vyr::Devices
