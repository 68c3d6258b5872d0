/*
 * Checks the cos-q element pattern against closed forms and geometric invariants. f_cosq takes one
 * direction per row, a frame whose columns are the element axes x_f, y_f and z_f, two exponents
 * and a polarisation code from 1 to 4, and returns one row of complex global components per
 * direction. The tests mostly choose angles in the element frame, turn them into global directions
 * with dirInFrame, pack them with rows and compare the returned rows. The closing tests reach the
 * same pattern through a feed record, then check how edge tapers become exponents and a gain
 * constant.
 */
#include "feed/f_cosq.hpp"
#include "feed/records.hpp"
#include "platform/eigen.hpp"
#include "platform/error.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using feed::cdouble;
using feed::Directions;
using feed::f_cosq;

const double kSqrt2 = std::sqrt(2.0);

// A frame turned away from the global axes, so that global and element
// components differ.
Eigen::Matrix3d tiltedFrame() {
    // A product of rotations stays orthonormal and right-handed, so the columns can serve as x_f,
    // y_f, z_f and the transpose as the inverse.
    return (Eigen::AngleAxisd(0.7, Eigen::Vector3d::UnitZ()) * Eigen::AngleAxisd(-0.4, Eigen::Vector3d::UnitY()) *
            Eigen::AngleAxisd(0.25, Eigen::Vector3d::UnitX()))
        .toRotationMatrix();
}

// Unit direction at (theta, phi) of the element frame, in global components.
Eigen::Vector3d dirInFrame(const Eigen::Matrix3d& f, double theta, double phi) {
    // Theta is measured from z_f and phi from x_f towards y_f; theta = 0 gives f.col(2), the
    // element axis.
    const Eigen::Vector3d local(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
    return f * local;
}

Directions rows(std::initializer_list<Eigen::Vector3d> ds) {
    Directions p(static_cast<Eigen::Index>(ds.size()), 3);
    Eigen::Index r = 0;
    // Each vector is a column and has to be transposed to fit a row of the N by 3 array.
    for (const auto& d : ds) p.row(r++) = d.transpose();
    return p;
}

TEST(CosqPattern, OnAxisEveryCodeGivesItsUnitPolarisation) {
    const Eigen::Matrix3d f = tiltedFrame();
    const Eigen::Vector3cd x = f.col(0).cast<cdouble>(), y = f.col(1).cast<cdouble>();
    const cdouble j(0.0, 1.0);
    struct Case {
        int pol;
        Eigen::Vector3cd expected;
    };
    // x and y are orthonormal, so x ± jy has length sqrt(2); the division brings the circular
    // codes back to unit length.
    const Case cases[] = {{1, x}, {2, y}, {3, (x + j * y) / kSqrt2}, {4, (x - j * y) / kSqrt2}};
    for (const auto& c : cases)
        for (double q : {0.0, 1.0, 7.3}) {
            // On the axis the cosine is 1 and any power of it is 1, so the unequal exponents must
            // leave no trace.
            const feed::Fields e = f_cosq(rows({f.col(2)}), f, q, 2.0 * q + 1.0, c.pol);
            // transpose() does not conjugate. adjoint() would turn x + jy into x - jy and make
            // codes 3 and 4 trade places.
            EXPECT_LT((e.row(0).transpose() - c.expected).norm(), 1e-14) << "pol " << c.pol << " q " << q;
            EXPECT_NEAR(e.row(0).norm(), 1.0, 1e-14);
        }
}

TEST(CosqPattern, ZeroInTheApertureHalfSpaceNeverNaN) {
    // An exact frame (axis along global x), so that directions in its
    // aperture plane have a component along z_f of exactly 0.
    Eigen::Matrix3d f;
    // The initialiser fills row by row, so the columns are x_f = (0,1,0), y_f = (0,0,1) and z_f =
    // (1,0,0): the global x component of a direction is its cosine.
    f << 0, 0, 1, 1, 0, 0, 0, 1, 0;
    // Two directions lie in the aperture plane, two clearly behind it, and the last behind it by
    // only 1e-300. In std::pow a negative base with a fractional exponent gives NaN, and 0 to the
    // power 0 gives 1, so the exponents below exercise both cases.
    const Directions p = rows({Eigen::Vector3d(0.0, 0.6, 0.8), Eigen::Vector3d(0.0, 1.0, 0.0),
                               Eigen::Vector3d(-1.0, 0.0, 0.0), Eigen::Vector3d(-0.5, 0.5, std::sqrt(0.5)),
                               Eigen::Vector3d(-1e-300, 0.0, 1.0)});
    for (int pol = 1; pol <= 4; ++pol)
        for (double q : {0.0, 0.5, 2.7}) {
            const feed::Fields e = f_cosq(p, f, q, q + 0.25, pol);
            // The comparison is exact, and a NaN fails it too because NaN equals nothing.
            for (Eigen::Index r = 0; r < e.rows(); ++r)
                for (int k = 0; k < 3; ++k) EXPECT_EQ(e(r, k), cdouble(0.0)) << "pol " << pol << " q " << q;
        }
}

TEST(CosqPattern, PrincipalPlanesFollowTheirOwnExponent) {
    // Code 1: cos^qx theta^ at phi = 0 and cos^qy along x_f at phi = 90;
    // code 2: cos^qy theta^ at phi = 90 and cos^qx along y_f at phi = 0.
    const Eigen::Matrix3d f = tiltedFrame();
    // The exponents are far apart so that exchanging them shows: at theta = 0.6 the cosine is
    // 0.825, giving 0.56 with qx and 0.11 with qy.
    const double qx = 3.0, qy = 11.5;
    for (double theta : {0.2, 0.6, 1.2}) {
        const double ct = std::cos(theta);
        // The theta unit vector is the derivative of the direction with respect to theta, here
        // taken at phi = 0 and on the next line at phi = 90 degrees.
        const Eigen::Vector3d thetaHat0 = f * Eigen::Vector3d(ct, 0.0, -std::sin(theta));
        const Eigen::Vector3d thetaHat90 = f * Eigen::Vector3d(0.0, ct, -std::sin(theta));
        struct Case {
            int pol;
            double phi;
            double magnitude;
            Eigen::Vector3d direction;
        };
        const Case cases[] = {
            {1, 0.0, std::pow(ct, qx), thetaHat0},
            {1, std::numbers::pi / 2, std::pow(ct, qy), f.col(0)},
            {2, std::numbers::pi / 2, std::pow(ct, qy), thetaHat90},
            {2, 0.0, std::pow(ct, qx), f.col(1)},
        };
        for (const auto& c : cases) {
            const feed::Fields e = f_cosq(rows({dirInFrame(f, theta, c.phi)}), f, qx, qy, c.pol);
            const Eigen::Vector3cd want = (c.magnitude * c.direction).cast<cdouble>();
            // The relative part allows for rounding that grows with the exponent. The absolute
            // floor takes over where the field is tiny, as at theta = 1.2 with qy, where the
            // magnitude is about 8.5e-6.
            EXPECT_LT((e.row(0).transpose() - want).norm(), 1e-14 + 1e-13 * c.magnitude)
                << "pol " << c.pol << " phi " << c.phi << " theta " << theta;
        }
    }
}

TEST(CosqPattern, MagnitudeIsCosQWhereThePatternIsSymmetric) {
    // Circular codes use qx alone; linear codes with equal exponents too.
    const Eigen::Matrix3d f = tiltedFrame();
    struct Case {
        int pol;
        double qx, qy;
    };
    // Code 3 appears with qy = 1 and qy = 30 but must give the same magnitude, for example
    // 0.6967^4 = 0.236 at theta = 0.8.
    const Case cases[] = {{3, 4.0, 1.0}, {3, 4.0, 30.0}, {4, 2.5, 0.0}, {1, 6.0, 6.0}, {2, 6.0, 6.0}};
    for (const auto& c : cases)
        for (double theta : {0.1, 0.8, 1.4})
            for (double phi : {-2.9, -1.0, 0.4, 2.2}) {
                const feed::Fields e = f_cosq(rows({dirInFrame(f, theta, phi)}), f, c.qx, c.qy, c.pol);
                EXPECT_NEAR(e.row(0).norm(), std::pow(std::cos(theta), c.qx), 1e-14) << "pol " << c.pol;
            }
}

TEST(CosqPattern, ARotatedFrameRotatesEveryRow) {
    const Eigen::Matrix3d f = tiltedFrame();
    // All three have a positive z component, so they lie in front of the aperture; the last is
    // close to its plane, with a cosine of about 0.1.
    const Directions local = rows({Eigen::Vector3d(0.3, -0.2, 0.9).normalized(), Eigen::Vector3d(-0.6, 0.5, 0.2).normalized(),
                                   Eigen::Vector3d(0.0, 0.99, 0.1).normalized()});
    // Directions are rows, so the rotation f * d becomes d^T * f^T. The fields are rotated the
    // same way below.
    const Directions global = local * f.transpose();
    for (int pol = 1; pol <= 4; ++pol) {
        const feed::Fields a = f_cosq(local, Eigen::Matrix3d::Identity(), 2.0, 5.0, pol);
        const feed::Fields b = f_cosq(global, f, 2.0, 5.0, pol);
        const feed::Fields rotated = a * f.transpose().cast<cdouble>();
        EXPECT_LT((b - rotated).norm(), 1e-14);
        for (Eigen::Index r = 0; r < a.rows(); ++r) EXPECT_NEAR(a.row(r).norm(), b.row(r).norm(), 1e-15);
    }
}

TEST(CosqPattern, TheFieldIsTransverseToTheDirection) {
    const Eigen::Matrix3d f = tiltedFrame();
    for (int pol = 1; pol <= 4; ++pol)
        for (double phi : {0.0, 1.0, 2.0}) {
            const Eigen::Vector3d u = dirInFrame(f, 0.7, phi);
            const feed::Fields e = f_cosq(rows({u}), f, 1.5, 4.0, pol);
            // Eigen's dot conjugates its first argument; since u is real, that leaves the modulus
            // unchanged.
            EXPECT_LT(std::abs(e.row(0).dot(u.cast<cdouble>().transpose())), 1e-15);
        }
}

TEST(CosqPattern, ADirectionRoundedPastTheAxisStaysFinite) {
    // A direction a few units in the last place longer than 1.
    const Eigen::Vector3d u(0.0, 0.0, 1.0 + 4e-16);
    // The sum rounds to about 1 + 4.4e-16, two steps of double above 1. An acos or sqrt(1 - c*c)
    // of that value would be NaN.
    const feed::Fields e = f_cosq(rows({u}), Eigen::Matrix3d::Identity(), 2.5, 2.5, 1);
    EXPECT_TRUE(e.allFinite());
    EXPECT_NEAR(e.row(0).norm(), 1.0, 1e-15);
}

TEST(CosqPattern, UnknownPolarisationCodeIsRefused) {
    // The nearest codes on either side of the valid range 1 to 4.
    for (int pol : {0, 5})
        EXPECT_THROW(f_cosq(rows({Eigen::Vector3d::UnitZ()}), Eigen::Matrix3d::Identity(), 1.0, 1.0, pol),
                     platform::RuntimeError);
}

TEST(CosqPattern, SelectedElementOfTheFeedRecordIsEvaluated) {
    platform::Value elements = platform::Value::cellArray(1, 30);
    const Eigen::Matrix3d f1 = Eigen::Matrix3d::Identity();
    const Eigen::Matrix3d f2 = tiltedFrame();
    elements.setCell(feed::element::cell(1, feed::element::kFrame), platform::fromMatrix(f1));
    elements.setCell(feed::element::cell(1, feed::element::kExponents), platform::Value::row({1.0, 1.0}));
    // Element 2 is placed by plain cell numbers, so its position does not rest on the helper used
    // for element 1. Its frame and exponents differ from those of element 1, so evaluating the
    // wrong element would show.
    elements.setCell(22, platform::fromMatrix(f2));
    elements.setCell(27, platform::Value::row({3.0, 8.0}));
    platform::Value fd = platform::Value::cellArray(1, 12);
    fd.setCell(feed::feeddata::kPolarisation, platform::Value(2));
    fd.setCell(feed::feeddata::kElements, elements);

    // Global x has a component of about -0.13 along the z_f of element 2, so the last row covers a
    // direction behind the aperture.
    const Directions p = rows({dirInFrame(f2, 0.4, 0.3), dirInFrame(f2, 1.0, 2.0), Eigen::Vector3d::UnitX()});
    const feed::Fields got = feed::efield_cosq_feed_core(p, fd, 2);
    EXPECT_EQ(got, f_cosq(p, f2, 3.0, 8.0, 2));
    EXPECT_THROW(feed::efield_cosq_feed_core(p, fd, 3), platform::RuntimeError);
    fd.setCell(feed::feeddata::kPolarisation, platform::Value(7));
    EXPECT_THROW(feed::efield_cosq_feed_core(p, fd, 2), platform::RuntimeError);
}

TEST(CosqPattern, ExponentsAndGainConstantFromEdgeTapers) {
    const double deg = std::numbers::pi / 180.0;
    struct Case {
        double taperOff, taperTra, thoff, thtra;
        double qoff, qtra, gcons;
    };
    // A taper of 12 dB at 30 degrees gives 12 / (-20 log10(cos 30°)) = 12 / 1.2494 = 9.6047. The
    // gain constant in the second row agrees with sqrt(2 (2a + 1)(2b + 1) / (a + b + 1)) =
    // sqrt(55.95) = 7.4797 for its exponents a and b.
    const Case cases[] = {
        {12, 12, 30 * deg, 30 * deg, 9.604707335581317, 9.604707335581317, 6.357580462906094},
        {12, 12, 30 * deg, 20 * deg, 9.604707335581317, 22.21055464188239, 7.479676171886654},
        {0, 0, 30 * deg, 45 * deg, 0.0, 0.0, 1.4142135623730951},
    };
    for (const auto& c : cases) {
        const double qoff = feed::exponent_from_taper(c.taperOff, c.thoff);
        const double qtra = feed::exponent_from_taper(c.taperTra, c.thtra);
        EXPECT_NEAR(qoff, c.qoff, 1e-13);
        EXPECT_NEAR(qtra, c.qtra, 1e-13);
        const cdouble g = feed::gain_constant(qoff, qtra);
        EXPECT_EQ(g.imag(), 0.0);
        EXPECT_NEAR(g.real(), c.gcons, 1e-14);
    }
    // Equal exponents: sqrt(2 (2 q + 1)).
    EXPECT_NEAR(feed::gain_constant(4.0, 4.0).real(), std::sqrt(18.0), 1e-14);
    // A negative radicand gives the complex value of the array arithmetic.
    const cdouble g = feed::gain_constant(-1.0, -1.0);
    EXPECT_NEAR(g.real(), 0.0, 1e-15);
    // The radicand is 2 (2 * -1 + 1) = -2. The sign is part of the check, since the principal root
    // of -2 lies on the positive imaginary axis.
    EXPECT_NEAR(g.imag(), -std::sqrt(2.0), 1e-15);
}

} // namespace
