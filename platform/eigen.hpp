// Conversions between Value and Eigen, in one place. Both are column-major,
// so the conversions are plain copies.
#pragma once

#include "platform/error.hpp"
#include "platform/value.hpp"

#include <Eigen/Dense>

namespace platform {

// The real part of a 2-D numeric (double, logical or char) array.
inline Eigen::MatrixXd toMatrix(const Value& v) {
    if (v.ndims() != 2) TOVRA_RAISE("A 2-D array was expected.");
    Eigen::MatrixXd m(static_cast<Eigen::Index>(v.rows()), static_cast<Eigen::Index>(v.cols()));
    // Doubles are read from their stored real parts, so imaginary parts are dropped here. Logical
    // and char arrays go through v(i + 1), whose index counts from 1, so slot 0 takes element 1.
    if (v.isDouble()) {
        const auto& re = v.real();
        for (std::size_t i = 0; i < re.size(); ++i) m.data()[i] = re[i];
    } else {
        for (std::size_t i = 0; i < v.numel(); ++i) m.data()[i] = v(i + 1);
    }
    return m;
}

inline Eigen::MatrixXcd toComplexMatrix(const Value& v) {
    if (v.ndims() != 2) TOVRA_RAISE("A 2-D array was expected.");
    Eigen::MatrixXcd m(static_cast<Eigen::Index>(v.rows()), static_cast<Eigen::Index>(v.cols()));
    for (std::size_t i = 0; i < v.numel(); ++i) m.data()[i] = v.complexAt(i + 1);
    return m;
}

// The test is on the element count alone, so a 1 x 3 row and a 3 x 1 column both pass.
inline Eigen::Vector3d toVector3(const Value& v) {
    if (v.numel() != 3) TOVRA_RAISE("A 3-element vector was expected.");
    return {v(1), v(2), v(3)};
}

// Takes an Eigen expression such as a block or a transpose as well as a plain matrix. Its elements
// need not be contiguous in memory, so they are read by row and column and placed at j * r + i:
// with r = 3, row 1 of column 2 lands in slot 7.
template <typename Derived>
Value fromMatrix(const Eigen::MatrixBase<Derived>& m) {
    using Scalar = typename Derived::Scalar;
    const std::size_t r = static_cast<std::size_t>(m.rows());
    const std::size_t c = static_cast<std::size_t>(m.cols());
    std::vector<double> re(r * c);
    std::vector<double> im;
    if constexpr (Eigen::NumTraits<Scalar>::IsComplex) {
        im.resize(r * c);
        for (std::size_t j = 0; j < c; ++j)
            for (std::size_t i = 0; i < r; ++i) {
                const auto z = m(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j));
                re[j * r + i] = z.real();
                im[j * r + i] = z.imag();
            }
    } else {
        for (std::size_t j = 0; j < c; ++j)
            for (std::size_t i = 0; i < r; ++i)
                re[j * r + i] = static_cast<double>(m(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j)));
    }
    // For a real scalar type im is still empty here.
    return Value::fromColumnMajor(r, c, std::move(re), std::move(im));
}

} // namespace platform
