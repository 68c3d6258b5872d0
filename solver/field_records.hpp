// What both field drivers read of the geometry and feed records, and their
// common last stage: the polarisation pair of each source, levels and
// phases, the co-polar choice and the analysis record.
#pragma once

#include "solver/kernel_types.hpp"

#include "platform/value.hpp"

#include <functional>
#include <string>
#include <vector>

namespace solver {

// The file-defined feed's pattern (efield_sampled) in the given unit
// directions, global components, for a feed standing at the origin.
using SampledPattern = std::function<Eigen::MatrixXcd(const Eigen::MatrixXd& directions)>;

// Feed kinds as element 1 of `edit_feed` holds them.
enum FeedKindCode { kFeedCosq = 2, kFeedFile = 3, kFeedCosqArray = 4, kFeedAperture = 5 };

} // namespace solver

namespace solver::detail {

// The surfaces, incident fields and feed values of one request, checked as
// they are read so that a damaged or incomplete record stops the request
// with a message instead of reaching a kernel.
class FieldRecords {
public:
    FieldRecords(const platform::Value& surfacedata, const platform::Value& feeddata);

    std::size_t surfaces() const { return nsurf_; }
    std::size_t sources() const { return nsource_; }
    double wavelength() const { return wavelength_; }
    int polarisation() const { return pol_; }

    // Nodes and triangles of surface row j (1-based), converted once.
    const Eigen::MatrixXd& nodes(std::size_t j) const { return P_[j - 1]; }
    const Eigen::MatrixXd& triangles(std::size_t j) const { return T_[j - 1]; }

    struct Incident {
        Eigen::MatrixXcd H; // at the centroids of the surface it lies on
        Eigen::MatrixXd p;  // unit directions there
    };
    // incident{row, source, 1 and 2}, lying on the triangles of surface
    // `onSurface`.
    Incident incident(std::size_t row, std::size_t source, std::size_t onSurface) const;

    struct Rim {
        Eigen::MatrixXd ind_Te, Aristas;
    };
    Rim rim(std::size_t j) const;

    // The normalisation factor c (feeddata element 4): |c E|^2 is the
    // directivity of a far field E.
    double normalisation() const;
    const platform::Value& feeddata() const { return feed_; }
    const platform::Value& surfacedata() const { return rec_; }

private:
    platform::Value rec_, feed_, surface_, incident_;
    std::size_t nsurf_ = 0, nsource_ = 0;
    double wavelength_ = 0;
    int pol_ = 1;
    std::vector<Eigen::MatrixXd> P_, T_;
};

// A trimmed surface: the triangles whose incident field is within 20 dB of
// the strongest, with their fields and directions.
struct Lit {
    Eigen::MatrixXd T, p;
    Eigen::MatrixXcd H;
};
Lit trimmed(const Eigen::MatrixXd& T, const FieldRecords::Incident& in);

// One source's polarisation pair for unit excitation.
struct Pair {
    Eigen::VectorXcd E1, E2;
};

// The last stage of both drivers, after every source's pair is known.
struct FieldResult {
    double kind = 1;                 // 1 far, 2 near
    double cut = 1;                  // cut kind
    std::vector<double> ranges;      // the six or nine numbers as read
    std::vector<Pair> pairs;         // per source, rows in table order
    int polarisation = 1;            // feeddata element 3
    std::size_t surfaces = 1;        // surfacedata element 2
    platform::Value powerMatrix;     // feeddata element 13
};

struct TableOutput {
    platform::Value analysis; // the record with elements 3 to 9 written
    Eigen::MatrixXd table;    // N x 4
    double maxLevel = -60;    // largest of both level columns
};

// Sums the pairs over the sources with weight 1, turns the sums into levels
// (far: 20 log10(|c| |E|) in dBi; near: relative to the largest magnitude of
// either component) floored at -60 dB and phases (0 where a component is 0),
// orders the columns by the co-polar component of the polarisation code and
// surface count, and writes elements 3 to 9 into a copy of `analysis`.
// `far` with c = `normalisation`. A sum that is not a finite number at some
// row raises an error naming the row (`rowName` describes a row for the
// message) and nothing is written.
TableOutput fieldTable(const platform::Value& analysis, const FieldResult& result, bool far, double normalisation,
                       const std::function<std::string(Eigen::Index)>& rowName);

// The circular or linear far-field pair from the theta and phi components.
Pair farPair(const Eigen::VectorXcd& Eth, const Eigen::VectorXcd& Eph, const Eigen::VectorXd& cph,
             const Eigen::VectorXd& sph, int pol);

} // namespace solver::detail
