// The one dynamic value of records and properties.
//
// A Value is a real or complex double array, a character array of 16-bit
// units, a logical array, a cell array or a struct array, with dimensions
// (at least two, N-d where a record needs it) and column-major storage.
// Indices in the element helpers are 1-based, as the records are documented.
// Values have value semantics: the payload is shared copy-on-write, so reading
// a whole record out of a holder is cheap and changing the copy never touches
// the held one.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

using cdouble = std::complex<double>;
using Dims = std::vector<std::size_t>;

enum class Kind : std::uint8_t { Double, Char, Logical, Cell, Struct };

class Value {
public:
    // The empty 0 x 0 real matrix.
    Value();
    // Real and complex scalars.
    Value(double x);  // NOLINT(google-explicit-constructor)
    Value(int x);     // NOLINT(google-explicit-constructor)
    Value(cdouble z); // NOLINT(google-explicit-constructor)
    // Character rows from UTF-8 or UTF-16 text.
    Value(const char* utf8);            // NOLINT(google-explicit-constructor)
    Value(const std::string& utf8);     // NOLINT(google-explicit-constructor)
    Value(const std::u16string& utf16); // NOLINT(google-explicit-constructor)

    // --- factories -------------------------------------------------------
    static Value zeros(std::size_t r, std::size_t c);
    static Value zeros(const Dims& dims);
    static Value complexZeros(std::size_t r, std::size_t c);
    static Value ones(std::size_t r, std::size_t c);
    static Value eye(std::size_t n);
    // A row of real numbers.
    static Value row(std::initializer_list<double> xs);
    static Value row(const std::vector<double>& xs);
    static Value column(const std::vector<double>& xs);
    // A real r x c matrix from row-major nested lists (as one writes it down).
    static Value matrix(std::initializer_list<std::initializer_list<double>> rows);
    // From column-major data.
    static Value fromColumnMajor(std::size_t r, std::size_t c, std::vector<double> re,
                                 std::vector<double> im = {});
    static Value fromColumnMajor(const Dims& dims, std::vector<double> re,
                                 std::vector<double> im = {});
    static Value logical(bool b);
    static Value logicalArray(const Dims& dims, std::vector<std::uint8_t> bits);
    static Value text(std::string_view utf8);
    static Value emptyText(); // 0 x 0 char
    static Value cellArray(std::size_t r, std::size_t c);
    static Value cellArray(const Dims& dims);
    // A 1 x n cell row.
    static Value cellRow(std::initializer_list<Value> items);
    static Value cellRow(const std::vector<Value>& items);
    // A n x 1 cell column (how list Strings read back).
    static Value cellColumn(const std::vector<Value>& items);
    static Value structScalar(const std::vector<std::string>& fields,
                              const std::vector<Value>& values);
    static Value structArray(const Dims& dims, std::vector<std::string> fields,
                             std::vector<Value> values);

    // --- shape -----------------------------------------------------------
    Kind kind() const;
    const Dims& dims() const;
    std::size_t rows() const;
    std::size_t cols() const; // product of all dimensions past the first
    std::size_t numel() const;
    std::size_t ndims() const;
    bool isEmpty() const;
    bool isScalar() const;
    bool isVector() const;

    bool isDouble() const { return kind() == Kind::Double; }
    bool isChar() const { return kind() == Kind::Char; }
    bool isLogical() const { return kind() == Kind::Logical; }
    bool isCell() const { return kind() == Kind::Cell; }
    bool isStruct() const { return kind() == Kind::Struct; }
    // Double arrays only: logical and char are not numeric.
    bool isNumeric() const { return isDouble(); }
    // False only for a double array that carries an imaginary part.
    bool isReal() const;

    // The truth rule of conditions: non-empty and every element nonzero.
    bool isTrue() const;

    // --- numeric elements (double, logical and char arrays) ---------------
    // Linear and (row, column) 1-based reads; out of range raises RuntimeError.
    double operator()(std::size_t i) const;
    double operator()(std::size_t r, std::size_t c) const;
    cdouble complexAt(std::size_t i) const;
    cdouble complexAt(std::size_t r, std::size_t c) const;
    // The first element, as a double (0 x 0 raises RuntimeError).
    double scalar() const;
    // Writes with growth: a write past the end pads with zeros.
    void set(std::size_t i, double x);
    void set(std::size_t r, std::size_t c, double x);
    void set(std::size_t r, std::size_t c, cdouble z);
    // Column-major payload. imag() is empty for real arrays.
    const std::vector<double>& real() const;
    const std::vector<double>& imag() const;
    std::vector<double>& realMut();
    std::vector<double>& imagMut(); // makes the array complex
    // Drops an all-zero imaginary part, as the run time does after arithmetic.
    void dropZeroImag();
    std::vector<double> toVector() const; // real parts, column-major

    // --- logical ----------------------------------------------------------
    const std::vector<std::uint8_t>& bits() const;

    // --- characters ---------------------------------------------------------
    std::string str() const;          // UTF-8 of all units, column-major
    const std::u16string& u16() const;

    // --- cells ------------------------------------------------------------
    const Value& cell(std::size_t i) const;
    const Value& cell(std::size_t r, std::size_t c) const;
    const Value& cell(const Dims& index) const;
    // Mutable access grows the cell with empty values when past the end.
    Value& cellMut(std::size_t i);
    Value& cellMut(std::size_t r, std::size_t c);
    Value& cellMut(const Dims& index);
    void setCell(std::size_t i, Value v) { cellMut(i) = std::move(v); }
    void setCell(std::size_t r, std::size_t c, Value v) { cellMut(r, c) = std::move(v); }
    void setCell(const Dims& index, Value v) { cellMut(index) = std::move(v); }
    const std::vector<Value>& cells() const;
    // `x(i)` on a cell: a 1 x 1 cell holding element i.
    Value cellParen(std::size_t i) const;

    // --- structs ----------------------------------------------------------
    const std::vector<std::string>& fieldNames() const;
    bool hasField(std::string_view name) const;
    const Value& field(std::string_view name, std::size_t i = 1) const;
    void setField(std::string_view name, Value v, std::size_t i = 1);

    // --- shape changes ----------------------------------------------------
    // Column-major reshape; the element count must stay.
    Value reshaped(const Dims& dims) const;
    // `x(r,:) = []` for a 2-D array or cell.
    void deleteRow(std::size_t r);
    // Grows to at least these dims (pads with zeros or empty cells).
    void growTo(const Dims& dims);

    // Strict equality: same kind, dims and elements (NaN differs from NaN).
    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

    // Linear index (0-based) of a 1-based N-d subscript; dims() must cover it.
    std::size_t linearIndex(const Dims& index) const;

private:
    struct Data;
    std::shared_ptr<Data> d_;
    explicit Value(std::shared_ptr<Data> d);
    Data& mut();
    const Data& data() const { return *d_; }
};

// `isequal`: equal dims and equal values, across double, logical and char;
// cells and structs compare element by element.
bool isequal(const Value& a, const Value& b);

// A text for test failure messages and debugging.
std::string describe(const Value& v);

std::u16string utf8ToUtf16(std::string_view s);
std::string utf16ToUtf8(std::u16string_view s);

} // namespace platform
