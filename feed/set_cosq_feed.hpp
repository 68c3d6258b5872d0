// Set-up of the selected cos-q element: spill-over, gain constant, edge
// tapers for the window, the element's exponents into its cell and into the
// feed record, and the incident magnetic field it sends onto the first
// reflecting surface.
//
// The incident field at the centroid of each triangle of surface row 1 is
//   H = (p x E) exp(-j k r) / (eta r),
// p the unit direction and r the distance from the element's feed point to the
// centroid, E the element pattern in direction p (no gain constant, no
// normalisation factor), k = 2 pi / wavelength, eta = 120 pi; time dependence
// exp(+j omega t). Triangles whose unit normal (P2 - P1) x (P3 - P1) does not
// face back towards the feed (p . n >= 0, edge-on included) get no field.
//
// Window wiring (the named function `set_cosq_feed(thoff, thtra, qoff, qtra)`):
// it fills CosqFeedInput, in this order, from
//   surfacedata  <- the main window's `surfacedata` record (read only)
//   feeddata     <- the window's working feed record (UserData of
//                   `array_feeddata`)
//   element      <- str2num of the String of `array_nelements`
//   elements     <- the UserData of the figure `array`
//   wavelength   <- str2num of the String of `array_wavelength`
//   polarisation <- the Value of `array_poppolarization`
// and writes CosqFeedOutput back into the feed window only: `elements` as the
// UserData of `array`, `feeddata` into the working copy, the eight texts into
// the Strings of `array_qoff`, `array_qtra`, `array_taperoff`,
// `array_tapertra`, `array_suboff`, `array_subtra`, `array_spillover`,
// `array_gcosq` (in that order), and the preview drawn from nodes, triangles
// and H (`plot_cosqfig_feed`). The incident field stays in the preview: the
// main window's records change only at the window's OK. Since the core
// computes everything before anything is written, a refused input leaves the
// window as it was.
#pragma once

#include "feed/f_cosq.hpp"
#include "platform/value.hpp"

#include <Eigen/Dense>

#include <complex>
#include <string>

namespace feed {

using Triangles = Eigen::Matrix<Eigen::Index, Eigen::Dynamic, 3>; // 1-based node indices

struct CosqFeedInput {
    double thoff = 0.0; // rim half-angle, offset plane, radians
    double thtra = 0.0; // rim half-angle, transverse plane, radians
    double qoff = 0.0;  // exponent, offset plane
    double qtra = 0.0;  // exponent, transverse plane
    platform::Value surfacedata;
    platform::Value feeddata;
    int element = 1;
    platform::Value elements;
    double wavelength = 1.0; // in the project's length unit
    int polarisation = 1;
};

// The eight display texts, each the short form of its value.
struct CosqFeedTexts {
    std::string qoff;      // array_qoff
    std::string qtra;      // array_qtra
    std::string taperoff;  // array_taperoff, dB
    std::string tapertra;  // array_tapertra, dB
    std::string suboff;    // array_suboff, rim half-angle in degrees
    std::string subtra;    // array_subtra, rim half-angle in degrees
    std::string spillover; // array_spillover, dB
    std::string gcosq;     // array_gcosq
};

struct CosqFeedOutput {
    platform::Value elementsBeforeDirections; // slots 10n+6, 10n+7 written
    platform::Value elements;                 // and slot 10n+9 (the directions)
    platform::Value feeddata;                 // element 11 (before directions) and 3
    platform::Value surfacedata;              // incident {1, n, 1} = H, {1, n, 2} = directions
    CosqFeedTexts texts;
    // The displayed quantities; complex only where the array arithmetic
    // makes them so (a negative exponent makes the spill-over logarithm
    // negative, a half-angle beyond 90 degrees a negative cosine).
    std::complex<double> spillover, gcosq, taperoff, tapertra;
    // For the preview: surface row 1 and the field on it.
    Nodes nodes;
    Triangles triangles;
    Fields H;          // nt x 3 incident magnetic field
    Directions p;      // nt x 3 unit directions feed -> centroid
};

CosqFeedOutput set_cosq_feed_core(const CosqFeedInput& in);

// Spill-over of one element in dB: -5 log10(1 - cos(thoff)^(2 qoff))
// - 5 log10(1 - cos(thtra)^(2 qtra)), half of the per-plane loss each.
std::complex<double> spillover_db(double thoff, double thtra, double qoff, double qtra);
// Edge taper in dB of exponent q at half-angle theta: -20 q log10(cos theta).
std::complex<double> taper_from_exponent(double q, double theta);

// Centroids and unit normals (P2 - P1) x (P3 - P1) / |...| of a mesh.
struct TriangleTerms {
    Directions centroids;
    Directions normals;
};
TriangleTerms triangle_terms(const Nodes& nodes, const Triangles& triangles);

// The incident field of one element at the given centroids with the given
// unit normals (see the formula above).
struct IncidentField {
    Fields H;
    Directions p;
};
IncidentField incident_cosq_field(const Eigen::Vector3d& feedPoint, const Directions& centroids,
                                  const Directions& normals, const CosqElement& e, double wavelength);

// Nodes and triangles of surface row `row` of the geometry record, checked.
Nodes surface_nodes(const platform::Value& surfacedata, std::size_t row);
Triangles surface_triangles(const platform::Value& surfacedata, std::size_t row);

} // namespace feed
