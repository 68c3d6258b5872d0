// A small antenna record for the field-driver tests: one to three flat
// surfaces with stored incident fields for every source (rows 1 to n_surf
// and the back row n_surf + 1), a cos-q element per source, and the
// analysis record the main window would hold.
#pragma once

#include "helpers.hpp"

#include "solver/elimina_triangulos.hpp"
#include "solver/feedradiation.hpp"
#include "solver/set_farfield_array.hpp"
#include "solver/ptd_sup_radiada.hpp"
#include "solver/trian_farpo.hpp"
#include "solver/trian_nearpo.hpp"

#include "platform/eigen.hpp"
#include "platform/value.hpp"

#include <vector>

namespace solver_test {

using platform::Dims;
using platform::Value;

struct Antenna {
    static constexpr double kLambda = 0.4;
    static constexpr double kGcons = 1.7;
    std::vector<Mesh> meshes;
    std::vector<Rim> rims;
    // incident[row - 1][source - 1]
    std::vector<std::vector<Incident>> incident;
    std::size_t surfaces, sources;
    Value surfacedata, feeddata, analysis;

    // Surface 1 at z = 2 facing down, surface 2 at z = -2 facing up, surface
    // 3 at z = 1.5 facing down. Every other triangle's field is 60 dB weaker,
    // so the -20 dB trim visibly drops it. Source s sits at
    // (0.07 s, 0.03, -0.1), aims along +z and has exponents [2 + s, 3].
    Antenna(std::size_t nsurf, std::size_t nsource, int pol = 1) : surfaces(nsurf), sources(nsource) {
        const double z[] = {2.0, -2.0, 1.5};
        const int n[] = {3, 4, 3};
        for (std::size_t i = 0; i < nsurf; ++i) {
            Mesh m = plate(n[i], 1.6 + 0.3 * static_cast<double>(i), z[i]);
            if (i % 2 == 0) m = flipped(m);
            meshes.push_back(m);
            rims.push_back(rimOf(m));
        }
        const std::size_t rows = nsurf >= 2 ? nsurf + 1 : nsurf;
        Value inc = Value::cellArray(Dims{rows, nsource, 2});
        for (std::size_t j = 1; j <= rows; ++j) {
            const Mesh& on = meshes[j <= nsurf ? j - 1 : nsurf - 2];
            incident.emplace_back();
            for (std::size_t s = 1; s <= nsource; ++s) {
                Incident f = pointSource(on, {0.07 * static_cast<double>(s) + 0.01 * static_cast<double>(j), 0.03, -0.1},
                                         s % 2 ? Eigen::Vector3d(1, 0.2, 0) : Eigen::Vector3d(0.1, 1, 0), kLambda);
                for (Eigen::Index t = 1; t < f.H.rows(); t += 2) f.H.row(t) *= 1e-3;
                inc.setCell(Dims{j, s, 1}, platform::fromMatrix(f.H));
                inc.setCell(Dims{j, s, 2}, platform::fromMatrix(f.dir));
                incident.back().push_back(f);
            }
        }
        Value surface = Value::cellArray(nsurf, 9);
        for (std::size_t i = 0; i < nsurf; ++i) {
            surface.setCell(i + 1, 6, platform::fromMatrix(meshes[i].P));
            surface.setCell(i + 1, 7, platform::fromMatrix(meshes[i].T));
            surface.setCell(i + 1, 9,
                            Value::cellRow({platform::fromMatrix(rims[i].ind_Te), platform::fromMatrix(rims[i].Aristas)}));
        }
        surfacedata = Value::cellRow({surface, Value(static_cast<double>(nsurf)), inc, Value()});
        Value elements = Value::cellArray(1, 10 * nsource + 10);
        for (std::size_t s = 1; s <= nsource; ++s) {
            elements.setCell(10 * s + 1, Value::column({0.07 * static_cast<double>(s), 0.03, -0.1}));
            elements.setCell(10 * s + 2, platform::fromMatrix(Eigen::Matrix3d::Identity()));
            elements.setCell(10 * s + 7, Value::row({2.0 + static_cast<double>(s), 3.0}));
            elements.setCell(10 * s + 10, Value::cellRow({Value(0.0), Value(), Value::zeros(3, 3)}));
        }
        feeddata = Value::cellArray(1, 13);
        feeddata.setCell(1, Value(4.0));
        feeddata.setCell(2, Value(kLambda));
        feeddata.setCell(3, Value(pol));
        feeddata.setCell(4, Value(kGcons));
        feeddata.setCell(11, elements);
        feeddata.setCell(12, Value(static_cast<double>(nsource)));
        feeddata.setCell(13, platform::fromMatrix(Eigen::MatrixXd::Identity(static_cast<Eigen::Index>(nsource),
                                                                            static_cast<Eigen::Index>(nsource))));
        analysis = Value::cellRow({Value::row({-1.0, 1.0, -0.5, 0.5}), Value::eye(3)});
    }

    // Replaces the stored incident field of (row, source) by zeros.
    void darken(std::size_t row, std::size_t source) {
        Value rec = surfacedata;
        Value inc = rec.cell(3);
        const Eigen::MatrixXcd H = platform::toComplexMatrix(inc.cell(Dims{row, source, 1}));
        inc.setCell(Dims{row, source, 1}, platform::fromMatrix(Eigen::MatrixXcd(Eigen::MatrixXcd::Zero(H.rows(), 3))));
        rec.setCell(3, inc);
        surfacedata = rec;
        incident[row - 1][source - 1].H.setZero();
    }

    // The PO far field of surface j lit by stored row `row`, trimmed or not.
    Eigen::MatrixXcd farPO(std::size_t j, std::size_t row, std::size_t s, const Eigen::MatrixXd& r, bool trim) const {
        const Mesh& m = meshes[j - 1];
        const Incident& f = incident[row - 1][s - 1];
        if (!trim) return solver::trian_farpo(kLambda, m.P, m.T, f.H, f.dir, r);
        const solver::TrimmedTriangles t = solver::elimina_triangulos(m.T, f.dir, f.H);
        return solver::trian_farpo(kLambda, m.P, t.Ts, t.H_is, t.P_is, r);
    }
    Eigen::MatrixXcd farPTD(std::size_t j, std::size_t s, const Eigen::MatrixXd& r) const {
        const Mesh& m = meshes[j - 1];
        const Incident& f = incident[j - 1][s - 1];
        return solver::ptd_sup_radiada_far(rims[j - 1].ind_Te, rims[j - 1].Aristas, m.P, m.T, f.dir, f.H, r, kLambda).E;
    }
    Eigen::MatrixXcd nearPO(std::size_t j, std::size_t row, std::size_t s, const Eigen::MatrixXd& P) const {
        const Mesh& m = meshes[j - 1];
        const Incident& f = incident[row - 1][s - 1];
        const solver::TrimmedTriangles t = solver::elimina_triangulos(m.T, f.dir, f.H);
        return solver::trian_nearpo(kLambda, m.P, t.Ts, t.H_is, t.P_is, P).E;
    }
};

// A phi = 30 degree far-field cut from theta -40 to 40 degrees in 9
// directions, of the antenna's records as they stand.
inline solver::FarFieldInput farCutRequest(const Antenna& a, int feedKind = solver::kFeedCosqArray) {
    solver::FarFieldInput in;
    in.cut = 1;
    in.ranges = {0, 30, 1, -40, 40, 9};
    in.analysis = a.analysis;
    in.surfacedata = a.surfacedata;
    in.feeddata = a.feeddata;
    in.feedKind = feedKind;
    return in;
}

// Cell 10 s + c of element 6 of an analysis record, as a complex column.
inline Eigen::VectorXcd unitField(const Value& analysis, std::size_t s, std::size_t c) {
    return platform::toComplexMatrix(analysis.cell(6).cell(10 * s + c));
}

inline Eigen::MatrixXd fieldTable(const Value& analysis) { return platform::toMatrix(analysis.cell(5)); }

// The antenna of a single source with that source given twice: a second
// element equal to the first, and the stored incident fields of every row
// copied for it.
inline Antenna withSourceTwice(const Antenna& one) {
    Antenna two = one;
    Value elements = two.feeddata.cell(11);
    for (std::size_t c = 1; c <= 10; ++c) elements.setCell(20 + c, elements.cell(10 + c));
    two.feeddata.setCell(11, elements);
    two.feeddata.setCell(12, Value(2.0));
    Value incident = two.surfacedata.cell(3);
    const std::size_t rows = incident.dims()[0];
    incident.growTo(Dims{rows, 2, 2});
    for (std::size_t j = 1; j <= rows; ++j)
        for (std::size_t k = 1; k <= 2; ++k) incident.setCell(Dims{j, 2, k}, incident.cell(Dims{j, 1, k}));
    two.surfacedata.setCell(3, incident);
    return two;
}

// Makes the first surface's feed an aperture of one triangular patch at the
// origin, facing +z: `electric` and `magnetic` are its current rows (aperture
// record elements 5 and 6), `currents` which of them radiate (element 7).
inline void useApertureFeed(Antenna& a, const Value& electric, const Value& magnetic, double currents) {
    Value surface = a.surfacedata.cell(1);
    surface.setCell(1, 1, Value::column({0, 0, 0}));
    surface.setCell(1, 2, Value::eye(3));
    a.surfacedata.setCell(1, surface);
    Value aper = Value::cellArray(1, 9);
    aper.setCell(2, Value::matrix({{0, 0, 0}, {0.1, 0, 0}, {0, 0.1, 0}}));
    aper.setCell(3, Value::row({1, 2, 3}));
    aper.setCell(5, electric);
    aper.setCell(6, magnetic);
    aper.setCell(7, Value(currents));
    aper.setCell(8, Value::row({0.1 / 3, 0.1 / 3, 0}));
    aper.setCell(9, Value(0.005));
    a.feeddata.setCell(5, aper);
}

} // namespace solver_test
