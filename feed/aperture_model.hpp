// The aperture feed: a plane aperture, meshed in the feed frame, whose
// illumination is radiated by equivalent surface currents, one constant
// density per triangle. The stages are pure: they take numbers and arrays
// and return arrays and records, and none of them reads a window.
//
// Conventions. Time dependence exp(+j omega t). Every length (sizes, mesh,
// feed point, surface, wavelength) is in the project's length unit; the
// wavenumber is 2 pi / wavelength in that unit, so a project in millimetres
// and the same project in metres give the same fields. The aperture lies in
// the plane z = -zdesp of the feed frame [x_f y_f z_f] (origin at the feed
// point) and radiates towards +z_f as a Huygens source: M = eta z_f x J, the
// aperture field Es = -eta J, so |Es| = eta |illumination|.
//
// Normalisation. Prad = sum of ds |Es|^2 over the triangles, which is 2 eta
// times the power the aperture radiates (|Es|^2 A / (2 eta) for a uniform
// field over the area A); gcos = sqrt(4 pi / Prad). The far-field drivers
// leave 1 / R and the 1 / (2 eta) of the Poynting vector out as well, so
// gcos^2 |E_far|^2 is the directivity.
#pragma once

#include "platform/value.hpp"

#include <Eigen/Dense>

#include <complex>
#include <cstddef>
#include <functional>

namespace feed {

// Element 5 of the feed record of an aperture feed.
namespace aper_save {
inline constexpr std::size_t kSizes = 1;       // [dx dy]
inline constexpr std::size_t kNodes = 2;       // aperture nodes, global axes
inline constexpr std::size_t kTriangles = 3;   // 1-based node rows
inline constexpr std::size_t kHi = 4;          // -M / eta per triangle
inline constexpr std::size_t kJ = 5;           // electric current per triangle
inline constexpr std::size_t kM = 6;           // magnetic current per triangle
inline constexpr std::size_t kCurrentKind = 7; // 2 J, 3 M, 4 both
inline constexpr std::size_t kCentroids = 8;   // global axes
inline constexpr std::size_t kAreas = 9;
inline constexpr std::size_t kCount = 9;
} // namespace aper_save

// Slots 6 to 9 of the aperture's one element in the element cell, which
// hold other things than a cos-q element's.
namespace aperture_element {
inline constexpr std::size_t kNormalisation = 6; // gcos
inline constexpr std::size_t kZeros = 7;         // [0 0]
inline constexpr std::size_t kIncident = 8;      // H on surface row 1, without gcos
inline constexpr std::size_t kPoynting = 9;      // its unit Poynting directions
} // namespace aperture_element

// The codes of the window's lists; position 1 of each names nothing.
inline constexpr int kShapeRings = 2, kShapePatch = 3;
inline constexpr int kCosine = 2, kGaussian = 3;
inline constexpr int kElectric = 2, kMagnetic = 3, kBoth = 4;

inline constexpr double kApertureEta = 376.99111843077515; // 120 pi

// The most triangles an aperture or a patch list entry may have: a typed
// size far larger than the cell size is refused rather than meshed.
inline constexpr Eigen::Index kMaxApertureTriangles = 200000;

// The largest aperture size: the power integral sums areas times 120 pi
// squared field levels, which stays far inside the range of numbers below
// it (a size of 1e300 would give infinite areas, read as no power).
inline constexpr double kMaxApertureSize = 1e100;

// The aperture mesh in the feed frame: nodes (x along x_f, y along y_f, z
// along z_f, origin at the feed point) and 1-based triangles.
struct ApertureMesh {
    Eigen::MatrixXd P;
    Eigen::MatrixXd T;
};

// Rings: the ellipse of semi-axes dx / 2 and dy / 2 in `rings` rings
// (6 rings^2 triangles). Patch: the dx by dy rectangle in cells of nominal
// size `cell` (counts rounded, halves away from zero). Both in the plane
// z = -zdesp. Refuses sizes and cells that are not positive finite numbers,
// sizes beyond kMaxApertureSize, fewer than one ring or cell, and meshes
// beyond kMaxApertureTriangles.
ApertureMesh aperture_mesh(int shape, double dx, double dy, int rings, double cell, double zdesp);

// The amplitude and quadratic-phase law of the illumination.
struct IlluminationLaw {
    int distribution = kCosine;
    double px = 1, sx = 0; // pedestal and phase (cycles at the rim) along x,
                           // or over the normalised radius
    double py = 1, sy = 0; // patch with the cosine law: along y, and sx, sy
                           // in cycles per square length unit
};

// The complex illumination at the local centroids (columns 1 and 2 used):
//   cosine, rings: [p + (1 - p) cos(pi tau / 2)] exp(-j 2 pi s tau^2)
//   cosine, patch: [px + (1 - px) cos(pi x / dx)] [py + (1 - py) cos(pi y / dy)]
//                  exp(-j 2 pi (sx x^2 + sy y^2))
//   Gaussian:      p^(tau^2) exp(-j 2 pi s tau^2)
// with tau^2 = (2x / dx)^2 + (2y / dy)^2. Refuses an unknown law or shape,
// parameters that are not finite, and a Gaussian pedestal p <= 0.
Eigen::VectorXcd aperture_illumination(const Eigen::MatrixXd& localCentroids, int shape, double dx, double dy,
                                       const IlluminationLaw& law);

struct ApertureCurrents {
    Eigen::MatrixXcd J; // N x 3, global components
    Eigen::MatrixXcd M;
};

// The currents of the illumination for polarisation code 1 (J along x_f),
// 2 (along y_f), 3 ((x_f + j y_f) / sqrt 2) and 4 ((x_f - j y_f) / sqrt 2),
// each with M = eta z_f x J. Refuses any other code.
ApertureCurrents aperture_currents(const Eigen::VectorXcd& illumination, const Eigen::Matrix3d& frame, int pol);

struct AperturePower {
    Eigen::MatrixXcd Es; // aperture field per triangle
    double Prad = 0;
    double gcos = 0;
};

// The aperture field of the current kind (2: -eta J; 3: z_f x M; 4: their
// mean), Prad and gcos. Refuses an unknown kind and a power that is not a
// positive finite number.
AperturePower aperture_power(const ApertureCurrents& c, const Eigen::Vector3d& zf, const Eigen::VectorXd& ds,
                             int kind);

// The near field of current elements at points, magnetic field first.
struct NearField {
    Eigen::MatrixXcd H;
    Eigen::MatrixXcd E;
};
// The dipole kernels of the solver (electric, magnetic, both), handed in so
// that this folder needs no solver: kind 2 radiates 2 J, kind 3 2 M, kind 4
// J and M, at `points` with wavenumber k from the triangles' areas ds and
// centroids Pc.
using NearFieldKernel = std::function<NearField(int kind, const ApertureCurrents& c, const Eigen::MatrixXd& points,
                                                double k, const Eigen::VectorXd& ds, const Eigen::MatrixXd& Pc)>;
// The kernel the window's model uses; the solver library installs it
// (solver/set_sumhfield_window.hpp). Until then the model refuses.
void setApertureNearField(NearFieldKernel kernel);
const NearFieldKernel& apertureNearField();

// Everything the model reads.
struct ApertureInput {
    platform::Value surfacedata; // the working geometry record (row 1 used)
    platform::Value lengthUnit;  // element 1 of the feed record, kept as it is
    double wavelength = 0;       // project's length unit
    int pol = 1;
    int shape = kShapeRings;
    double dx = 0, dy = 0;
    int rings = 7;   // rings
    double cell = 0; // patch
    double zdesp = 0;
    IlluminationLaw law;
    int currentKind = kBoth;
};

// Everything the model gives: what the previews draw and the two records.
struct ApertureModel {
    Eigen::Vector3d feed;
    Eigen::Matrix3d frame;
    double k = 0;
    int pol = 1, currentKind = kBoth;
    Eigen::MatrixXd P, T;   // aperture mesh, global nodes
    Eigen::MatrixXd Pc;     // centroids, global
    Eigen::VectorXd ds;
    ApertureCurrents currents;
    AperturePower power;
    Eigen::MatrixXd Pobs, Tobs, Pcobs; // surface row 1
    Eigen::MatrixXcd Hpo, Epo;         // near field there, without gcos
    Eigen::MatrixXd Poyn;
    platform::Value feeddata;    // the aperture feed record (13 elements)
    platform::Value surfacedata; // the geometry record with the incident field
};

// The whole computation. Raises platform::RuntimeError with the message to
// show, before anything is returned, for refused entries, a geometry record
// without surface row 1, and a field on that surface that is not finite or
// nowhere non-zero.
ApertureModel aperture_model(const ApertureInput& in, const NearFieldKernel& kernel);

// --- previews -----------------------------------------------------------------------

// Levels in dB of the row norms of `rows` relative to `reference`, floored
// at `floor` (a zero row takes the floor).
Eigen::VectorXd levels_db(const Eigen::MatrixXcd& rows, double reference, double floor);
// The largest row norm.
double largest_row_norm(const Eigen::MatrixXcd& rows);

// The phase-error preview of the surface: the phase of the co-polar feed
// component (x_f for code 1, y_f otherwise) of the near field relative to
// its value at the centroid nearest the middle of the surface, with the
// phase k times the extra path from the feed point added back, in radians
// within (-pi, pi] (a spherical wave from the feed point shows 0); the levels of
// |H| relative to their maximum, floored at -60 dB; and the viewing
// direction, normal to the plane of the surface's x and y extent.
struct PhaseErrorPreview {
    Eigen::VectorXd phaseError;
    Eigen::VectorXd amplitude;
    Eigen::Vector3d view;
    Eigen::Index reference = 0; // 0-based row of the reference centroid
};
PhaseErrorPreview phase_error_preview(const ApertureModel& m);

// The default aperture size for a 12 dB edge taper at the rim half-angle
// (radians): 2.7314 lambda / (pi sqrt(1 - 10^(-1/q))) with cos^q at the rim
// 12 dB down.
double taper_size(double halfAngle, double wavelength);

// The patch cell-size list: 13 sizes from the starting size (dx halved until
// the mesh has 10 or more triangles) down to it / 8.5, and the triangle
// count of each. Refuses sizes that are not positive finite numbers; the
// halving stops after a bounded number of steps.
struct PatchList {
    Eigen::VectorXd cells;
    Eigen::VectorXi triangles;
};
PatchList patch_list(double dx, double dy);

} // namespace feed
