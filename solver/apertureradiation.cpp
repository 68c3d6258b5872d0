/*
 * Computes the electric field that the aperture's stored equivalent currents radiate, at points or
 * in directions. The mesh, currents, centroids and areas come from the feed record, while the feed
 * point and axis come from surface row 1. The current kind and the zone together choose the
 * kernel: far kernels integrate over nodes and triangles, near ones take centroids and areas. A
 * last pass over the rows sets the field to zero wherever the aperture's axis faces away.
 */
#include "solver/apertureradiation.hpp"

#include "solver/trian_far_j.hpp"
#include "solver/trian_near_he.hpp"

#include "feed/records.hpp"
#include "geometry/surface_record.hpp"

#include "platform/eigen.hpp"
#include "platform/error.hpp"

#include <cmath>

namespace solver {

namespace {
// The aperture record `aper_save` (element 5 of the feed record).
namespace aper_save {
// Positions inside the aperture record. They must match the layout used by whatever stores that
// record, because only the matrix conversions would notice a shift.
constexpr std::size_t kNodes = 2;
constexpr std::size_t kTriangles = 3;
constexpr std::size_t kJ = 5;
constexpr std::size_t kM = 6;
constexpr std::size_t kCurrentKind = 7; // 2 electric, 3 magnetic, 4 both
constexpr std::size_t kCentroids = 8;
constexpr std::size_t kAreas = 9;
} // namespace aper_save
} // namespace

Eigen::MatrixXcd apertureradiation(RealIn Pcobs, const std::string& cut, const platform::Value& surfacedata,
                                   const platform::Value& feeddata) {
    namespace col = geometry::surface_col;
    const platform::Value& surface = surfacedata.cell(geometry::surfacedata::kSurface);
    const Eigen::Vector3d feedPoint = platform::toVector3(surface.cell(1, col::kFeed));
    const Eigen::MatrixXd frame = platform::toMatrix(surface.cell(1, col::kFsystem));
    // The third column is the axis zf used in the final masking loop, so a frame with fewer
    // columns cannot be used.
    if (frame.rows() != 3 || frame.cols() < 3) TOVRA_RAISE("Index exceeds matrix dimensions.");
    const Eigen::Vector3d zf = frame.col(2);
    const double wavelength = feeddata.cell(feed::feeddata::kWavelength).scalar();
    const platform::Value& aper = feeddata.cell(feed::feeddata::kKindData);
    const Eigen::MatrixXd P = platform::toMatrix(aper.cell(aper_save::kNodes));
    const Eigen::MatrixXd T = platform::toMatrix(aper.cell(aper_save::kTriangles));
    const Eigen::MatrixXcd J = platform::toComplexMatrix(aper.cell(aper_save::kJ));
    const Eigen::MatrixXcd M = platform::toComplexMatrix(aper.cell(aper_save::kM));
    const double type = aper.cell(aper_save::kCurrentKind).scalar();
    const Eigen::MatrixXd Pc = platform::toMatrix(aper.cell(aper_save::kCentroids));
    const Eigen::MatrixXd ds = platform::toMatrix(aper.cell(aper_save::kAreas));
    const double k = kTwoPi / wavelength;

    // Only the exact text "near" selects the near zone. Any other four-character text, and any
    // single character, means far; other lengths raise an error.
    bool nearZone = false;
    if (cut.size() == 4) nearZone = cut == "near";
    else if (cut.size() != 1) TOVRA_RAISE("Matrix dimensions must agree.");

    Eigen::MatrixXcd Epo;
    if (type == 2.0) {
        Epo = nearZone ? trian_near_he_j(2.0 * J, Pcobs, k, ds, Pc).E : trian_far_j(P, T, 2.0 * J, Pcobs, k).E;
    } else if (type == 3.0) {
        Epo = nearZone ? trian_near_he_m(2.0 * M, Pcobs, k, ds, Pc).E : trian_far_m(P, T, 2.0 * M, Pcobs, k).E;
    } else if (type == 4.0) {
        if (nearZone) {
            // With both kinds present, J and M enter undoubled, and one near kernel adds their
            // contributions. The far branch below calls two kernels and sums them instead.
            Epo = trian_near_he_jm(J, M, Pcobs, k, ds, Pc).E;
        } else {
            const Eigen::MatrixXcd Epo1 = trian_far_j(P, T, J, Pcobs, k).E;
            const Eigen::MatrixXcd Epo2 = trian_far_m(P, T, M, Pcobs, k).E;
            Epo = Epo1 + Epo2;
        }
    } else {
        TOVRA_RAISE("Undefined function or variable 'Epo'.");
    }

    // The aperture radiates into the half-space its axis faces. The factor is
    // 1 for a positive cosine and 0 otherwise (a NaN cosine included); a
    // cosine rounded just above 1 must not double the field.
    for (Eigen::Index i = 0; i < Epo.rows(); ++i) {
        double u[3];
        // Near points are taken relative to the feed point, while far directions are used as
        // given. A point lying on the feed point has len 0, so the cosine is NaN and the factor
        // becomes 0.
        for (int c = 0; c < 3; ++c) u[c] = nearZone ? Pcobs(i, c) - feedPoint(c) : Pcobs(i, c);
        const double len = std::sqrt((u[0] * u[0] + u[1] * u[1]) + u[2] * u[2]);
        const double cosine = (zf(0) * (u[0] / len) + zf(1) * (u[1] / len)) + zf(2) * (u[2] / len);
        const double m = cosine > 0.0 ? 1.0 : 0.0;
        for (int c = 0; c < 3; ++c) Epo(i, c) *= m;
    }
    return Epo;
}

} // namespace solver
