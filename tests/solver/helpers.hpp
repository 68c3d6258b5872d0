// Meshes, incident fields and comparisons shared by the solver tests.
#pragma once

#include "solver/kernel_path.hpp"

#include "platform/error.hpp"
#include "platform/progress.hpp"

#include "../support/slow_integral.hpp"

#include <Eigen/Dense>
#include <gtest/gtest.h>
#include <omp.h>

#include <array>
#include <cmath>
#include <complex>
#include <sstream>
#include <string>
#include <vector>

namespace solver_test {

using cd = std::complex<double>;
inline constexpr double kPi = 3.141592653589793;

// Every path this processor runs: the scalar reference and the vector rows.
inline std::vector<solver::KernelPath> paths() {
    std::vector<solver::KernelPath> p{solver::KernelPath::Scalar};
    for (auto q : {solver::KernelPath::Avx2, solver::KernelPath::Avx512})
        if (solver::kernelPathSupported(q)) p.push_back(q);
    return p;
}

// Records what the progress dialogs showed.
class RecordingProgress final : public platform::ProgressReporter {
public:
    std::vector<std::string> events;
    int openCount = 0;
    void open(const std::string& m, double f) override {
        ++openCount;
        std::ostringstream s;
        s << "open " << m << " @" << f;
        events.push_back(s.str());
    }
    void update(double f) override {
        std::ostringstream s;
        s << "bar " << f;
        events.push_back(s.str());
    }
    void close() override {
        --openCount;
        events.push_back("close");
    }
};

// One dialog with `message`, opened at 0, its bar never going back and
// ending full, then closed; returns how many times the bar moved.
inline std::size_t expectOneProgressRun(const RecordingProgress& progress, const std::string& message) {
    EXPECT_GE(progress.events.size(), 3u);
    if (progress.events.size() < 3) return 0;
    EXPECT_EQ(progress.events.front(), "open " + message + " @0");
    EXPECT_EQ(progress.events.back(), "close");
    EXPECT_EQ(progress.openCount, 0);
    double last = 0;
    std::size_t bars = 0;
    for (const auto& e : progress.events)
        if (e.rfind("bar ", 0) == 0) {
            const double f = std::stod(e.substr(4));
            EXPECT_GE(f, last) << e;
            last = f;
            ++bars;
        }
    EXPECT_EQ(last, 1.0);
    return bars;
}

// The OpenMP team asked for, for a scope: how many rows a progress step
// takes grows with the team, so a test that counts steps fixes it rather
// than take whatever the machine has (16 CPUs give one step where 4 give
// three).
class FixedThreads {
public:
    explicit FixedThreads(int n) : previous_(omp_get_max_threads()) { omp_set_num_threads(n); }
    ~FixedThreads() { omp_set_num_threads(previous_); }
    FixedThreads(const FixedThreads&) = delete;
    FixedThreads& operator=(const FixedThreads&) = delete;

private:
    int previous_;
};

class ProgressInstalled {
public:
    explicit ProgressInstalled(RecordingProgress& p) : previous_(platform::setProgress(&p)) {}
    ~ProgressInstalled() { platform::setProgress(previous_); }

private:
    platform::ProgressReporter* previous_;
};

// Sets a kernel path for one scope.
class PathScope {
public:
    explicit PathScope(solver::KernelPath p) { solver::setKernelPath(p); }
    ~PathScope() { solver::setKernelPath(solver::KernelPath::Auto); }
};

// |a - e| <= rel * |e| per row (Euclidean norms of the complex rows).
template <typename A, typename B>
::testing::AssertionResult rowsNear(const A& a, const B& e, double rel) {
    if (a.rows() != e.rows() || a.cols() != e.cols())
        return ::testing::AssertionFailure() << "shape " << a.rows() << "x" << a.cols() << " vs " << e.rows() << "x"
                                             << e.cols();
    for (Eigen::Index i = 0; i < a.rows(); ++i) {
        const double err = (a.row(i) - e.row(i)).norm();
        const double ref = e.row(i).norm();
        if (!(err <= rel * ref))
            return ::testing::AssertionFailure() << "row " << i << ": relative error " << err / ref;
    }
    return ::testing::AssertionSuccess();
}

// Max |a - e| over the whole array relative to the largest row of e.
template <typename A, typename B>
double relativeToPeak(const A& a, const B& e) {
    double peak = 0, err = 0;
    for (Eigen::Index i = 0; i < e.rows(); ++i) {
        peak = std::max(peak, e.row(i).norm());
        err = std::max(err, (a.row(i) - e.row(i)).norm());
    }
    return err / peak;
}

inline bool allNaN(const Eigen::MatrixXcd& m, Eigen::Index row) {
    for (Eigen::Index c = 0; c < m.cols(); ++c)
        if (!std::isnan(m(row, c).real()) && !std::isnan(m(row, c).imag())) return false;
    return true;
}
inline bool allNaN(const Eigen::MatrixXd& m, Eigen::Index row) {
    for (Eigen::Index c = 0; c < m.cols(); ++c)
        if (!std::isnan(m(row, c))) return false;
    return true;
}

// The plain cross product (Eigen's conjugates complex operands).
inline Eigen::Vector3cd cross(const Eigen::Vector3cd& a, const Eigen::Vector3cd& b) {
    return {a(1) * b(2) - a(2) * b(1), a(2) * b(0) - a(0) * b(2), a(0) * b(1) - a(1) * b(0)};
}

struct Mesh {
    Eigen::MatrixXd P; // nodes
    Eigen::MatrixXd T; // 1-based triangles
};

// A flat n x n grid of squares over [-L/2, L/2]^2 at height z, two
// triangles per square, normals along +z; `diagonal` picks the diagonal.
inline Mesh plate(int n, double L, double z = 0.0, bool diagonal = false) {
    Mesh m;
    const double ox = -L / 2, oy = -L / 2;
    m.P.resize((n + 1) * (n + 1), 3);
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) m.P.row(j * (n + 1) + i) << ox + L * i / n, oy + L * j / n, z;
    m.T.resize(2 * n * n, 3);
    int t = 0;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const double a = j * (n + 1) + i + 1, b = a + 1, c = a + n + 2, d = a + n + 1;
            if (!diagonal) {
                m.T.row(t++) << a, b, c;
                m.T.row(t++) << a, c, d;
            } else {
                m.T.row(t++) << a, b, d;
                m.T.row(t++) << b, c, d;
            }
        }
    return m;
}

// A paraboloid z = (x^2 + y^2) / (4 F) - F over a disc of radius `radius`,
// meshed in `rings` concentric rings (6 k triangles in ring k), normals
// pointing up (towards the focus at the origin).
inline Mesh paraboloid(double F, double radius, int rings) {
    Mesh m;
    std::vector<Eigen::Vector3d> nodes;
    auto z = [&](double x, double y) { return (x * x + y * y) / (4 * F) - F; };
    nodes.emplace_back(0, 0, z(0, 0));
    for (int k = 1; k <= rings; ++k)
        for (int q = 0; q < 6 * k; ++q) {
            const double rho = radius * k / rings, ang = 2 * kPi * q / (6 * k);
            nodes.emplace_back(rho * std::cos(ang), rho * std::sin(ang), z(rho * std::cos(ang), rho * std::sin(ang)));
        }
    auto ringStart = [](int k) { return k == 0 ? 0 : 1 + 3 * k * (k - 1); };
    auto node = [&](int k, int q) { return k == 0 ? 0 : ringStart(k) + ((q % (6 * k)) + 6 * k) % (6 * k); };
    std::vector<Eigen::Vector3i> tris;
    for (int k = 1; k <= rings; ++k) {
        // Ring k: 6k outer nodes, 6(k-1) inner nodes, 6(2k-1) triangles.
        for (int side = 0; side < 6; ++side)
            for (int q = 0; q < k; ++q) {
                const int o = side * k + q;           // outer index
                const int in = side * (k - 1) + q;    // inner index
                tris.emplace_back(node(k, o), node(k, o + 1), node(k - 1, in));
                if (q < k - 1) tris.emplace_back(node(k - 1, in), node(k, o + 1), node(k - 1, in + 1));
            }
    }
    m.P.resize(static_cast<Eigen::Index>(nodes.size()), 3);
    for (std::size_t i = 0; i < nodes.size(); ++i) m.P.row(static_cast<Eigen::Index>(i)) = nodes[i];
    m.T.resize(static_cast<Eigen::Index>(tris.size()), 3);
    for (std::size_t i = 0; i < tris.size(); ++i)
        m.T.row(static_cast<Eigen::Index>(i)) = (tris[i].cast<double>().array() + 1.0).matrix().transpose();
    return m;
}

inline Eigen::MatrixXd centroids(const Mesh& m) {
    Eigen::MatrixXd c(m.T.rows(), 3);
    for (Eigen::Index t = 0; t < m.T.rows(); ++t)
        c.row(t) = (m.P.row(static_cast<Eigen::Index>(m.T(t, 0)) - 1) + m.P.row(static_cast<Eigen::Index>(m.T(t, 1)) - 1) +
                    m.P.row(static_cast<Eigen::Index>(m.T(t, 2)) - 1)) /
                   3.0;
    return c;
}

// The field of an isotropic point source at `src`, H along `pol` x u with
// exp(-j k R) / R, and its propagation directions, at the centroids.
struct Incident {
    Eigen::MatrixXcd H;
    Eigen::MatrixXd dir;
};
inline Incident pointSource(const Mesh& m, const Eigen::Vector3d& src, const Eigen::Vector3d& pol, double wavelength) {
    const Eigen::MatrixXd c = centroids(m);
    Incident in;
    in.H.resize(c.rows(), 3);
    in.dir.resize(c.rows(), 3);
    const double k = 2 * kPi / wavelength;
    for (Eigen::Index t = 0; t < c.rows(); ++t) {
        const Eigen::Vector3d d = c.row(t).transpose() - src;
        const double R = d.norm();
        const Eigen::Vector3d u = d / R;
        const Eigen::Vector3d h = u.cross(pol);
        const cd ph = std::exp(cd(0, -k * R)) / R;
        for (int q = 0; q < 3; ++q) in.H(t, q) = h(q) * ph;
        in.dir.row(t) = u.transpose();
    }
    return in;
}

// Unit directions on a theta-phi grid.
inline Eigen::MatrixXd directions(int nth, int nph, double thmax) {
    Eigen::MatrixXd r(nth * nph, 3);
    int i = 0;
    for (int a = 0; a < nph; ++a)
        for (int b = 0; b < nth; ++b) {
            const double th = thmax * b / std::max(1, nth - 1), ph = 2 * kPi * a / nph;
            r.row(i++) << std::sin(th) * std::cos(ph), std::sin(th) * std::sin(ph), std::cos(th);
        }
    return r;
}

} // namespace solver_test

namespace solver_test {

// Rim edges of a mesh (edges used by one triangle), one entry per edge:
// the triangle (1-based) and its end and start node in the triangle's order.
struct Rim {
    Eigen::MatrixXd ind_Te; // 1 x K
    Eigen::MatrixXd Aristas; // K x 2
};
inline Rim rimOf(const Mesh& m) {
    std::vector<std::array<double, 3>> edges; // triangle, end, start
    auto count = [&](double a, double b) {
        int n = 0;
        for (Eigen::Index t = 0; t < m.T.rows(); ++t)
            for (int e = 0; e < 3; ++e) {
                const double x = m.T(t, e), y = m.T(t, (e + 1) % 3);
                if ((x == a && y == b) || (x == b && y == a)) ++n;
            }
        return n;
    };
    for (Eigen::Index t = 0; t < m.T.rows(); ++t)
        for (int e = 0; e < 3; ++e) {
            const double s = m.T(t, e), f = m.T(t, (e + 1) % 3);
            if (count(s, f) == 1) edges.push_back({static_cast<double>(t + 1), f, s});
        }
    Rim r;
    r.ind_Te.resize(1, static_cast<Eigen::Index>(edges.size()));
    r.Aristas.resize(static_cast<Eigen::Index>(edges.size()), 2);
    for (std::size_t k = 0; k < edges.size(); ++k) {
        const Eigen::Index q = static_cast<Eigen::Index>(k);
        r.ind_Te(0, q) = edges[k][0];
        r.Aristas(q, 0) = edges[k][1];
        r.Aristas(q, 1) = edges[k][2];
    }
    return r;
}

inline Mesh translated(Mesh m, const Eigen::Vector3d& t) {
    for (Eigen::Index i = 0; i < m.P.rows(); ++i) m.P.row(i) += t.transpose();
    return m;
}

inline Mesh flipped(Mesh m) {
    for (Eigen::Index t = 0; t < m.T.rows(); ++t) std::swap(m.T(t, 1), m.T(t, 2));
    return m;
}

} // namespace solver_test
