/*
 * Builds the meshes of a one- or two-reflector system and writes them into the stored geometry
 * record. The subreflector, if there is one, is mapped from a paraboloid mesh and takes row 1,
 * which moves the main reflector to row 2. Rims are computed from the finished meshes in the same
 * row order, and the record is filled only after that.
 */
#include "geometry/trian_surfaces.hpp"

#include "geometry/surface_record.hpp"
#include "geometry/trian_parabolic.hpp"
#include "geometry/trianedge.hpp"

#include "platform/eigen.hpp"
#include "platform/error.hpp"

#include <vector>

namespace geometry {

using platform::Value;

TrianSurfacesResult trian_surfaces_core(const TrianSurfacesInput& in) {
    const double f = in.focal, hoff = in.offset, dx = in.sizex, dy = in.sizey;
    const auto type = subreflectorTypeFromCode(in.popsubreflector);
    if (!type) TOVRA_RAISE("Unknown subreflector type.");
    const bool dual = *type != SubreflectorType::None;

    std::vector<Mesh> meshes; // row 1 first
    Mesh main = trian_parabolic(dx / 2, dy / 2, f, hoff, in.nrings);
    if (dual) {
        const SubreflectorMapping mapping = subreflectorMapping(in.subreflector);
        // With equal ring counts the main mesh itself is mapped; otherwise a second paraboloid of
        // the same aperture is meshed just for this. Either way it must happen before main is
        // moved into the list below.
        Mesh sub = in.nringssub == in.nrings
                       ? trian_subreflector(main.P, main.T, mapping)
                       : [&] {
                             const Mesh aux = trian_parabolic(dx / 2, dy / 2, f, hoff, in.nringssub);
                             return trian_subreflector(aux.P, aux.T, mapping);
                         }();
        meshes.push_back(std::move(sub));
    }
    meshes.push_back(std::move(main));

    std::vector<RimEdges> rims;
    for (const Mesh& m : meshes) rims.push_back(trianedge(m.P, m.T));

    Value record = geometryRecord(in.surfacedata);
    Value surface = record.numel() >= surfacedata::kSurface ? record.cell(surfacedata::kSurface)
                                                            : Value();
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        const std::size_t row = i + 1;
        surface.setCell(row, surface_col::kNode, nodesToValue(meshes[i].P));
        surface.setCell(row, surface_col::kTriangle, trianglesToValue(meshes[i].T));
    }
    // Runs after the loop above so that each row already exists when its rim cell is read. On a
    // fresh table, storing the rim of row 1 also creates the column for row 2, so the cell found
    // there may hold no rim yet and the isCell test is still needed.
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        const std::size_t row = i + 1;
        // An existing rim cell keeps any further elements it holds.
        Value rim = surface.cols() >= surface_col::kRim ? surface.cell(row, surface_col::kRim)
                                                        : Value();
        if (!rim.isCell()) rim = Value::cellArray(1, 2);
        rim.setCell(1, rimTrianglesToValue(rims[i]));
        rim.setCell(2, rimEdgesToValue(rims[i]));
        surface.setCell(row, surface_col::kRim, std::move(rim));
    }
    record.setCell(surfacedata::kSurface, std::move(surface));
    record.setCell(surfacedata::kCount, Value(static_cast<double>(meshes.size())));

    TrianSurfacesResult r;
    r.surfacedata = std::move(record);
    // The box is centred on x = offset and y = 0: offset 3 with sizes 2 and 4 gives [2 4 -2 2].
    r.apertureBox << hoff - dx / 2, hoff + dx / 2, -dy / 2, dy / 2;
    r.analysis = Value::cellRow({platform::fromMatrix(Eigen::RowVector4d(r.apertureBox.transpose()))});
    return r;
}

} // namespace geometry
