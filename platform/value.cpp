/*
 * Holds an array of numbers, characters, truth values, cells or struct elements behind one value
 * type whose copies are cheap until one of them is written. A Value points to a Data block that
 * copies share; reads go straight to the block, while element writes pass through mut(), which
 * first clones a block that has another holder. Elements lie in column-major order and subscripts
 * count from 1: linearIndex turns subscripts into an offset, and growTo re-lays the payload when a
 * write falls outside the present shape. Text is stored as UTF-16, and the two conversions at the
 * end take it from and to UTF-8.
 */
#include "platform/value.hpp"

#include "platform/error.hpp"

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>

namespace platform {

// Throws on every call; a null `file` is stored as an empty string, since building a std::string
// from a null pointer is undefined.
void raise(const std::string& message, const char* file, int line) {
    throw RuntimeError(message, file ? std::string(file) : std::string(), line);
}

// The shared payload. `kind` decides which vectors are in use, and the others stay empty, which
// deleteRow relies on. The vector in use holds product(dims) entries, for a struct times the
// number of fields. As it stands after construction it is the 0 x 0 real double that Value()
// stands for. Copying a Data copies the Values in `cells` by their pointers, so nested blocks stay
// shared until they are written themselves.
struct Value::Data {
    Kind kind = Kind::Double;
    Dims dims{0, 0};
    std::vector<double> re;         // Double
    std::vector<double> im;         // Double, empty when real
    std::u16string chars;           // Char
    std::vector<std::uint8_t> bits; // Logical
    std::vector<Value> cells;       // Cell; Struct: numel * nfields, field fastest
    std::vector<std::string> fields;
};

namespace {

// An empty list gives 1, the empty product, so dimensions go through normalise before their
// product is used as a size.
std::size_t product(const Dims& d) {
    std::size_t n = 1;
    for (std::size_t x : d) n *= x;
    return n;
}

// Brings dimensions to the one form in which they are stored, so that comparing two Dims compares
// shapes: at least two entries, and no trailing 1 beyond the second. {5} becomes 5 x 1, {2, 3, 1,
// 1} becomes 2 x 3, and an empty list becomes 0 x 1.
Dims normalise(Dims d) {
    while (d.size() < 2) d.push_back(d.empty() ? 0 : 1);
    while (d.size() > 2 && d.back() == 1) d.pop_back();
    return d;
}

} // namespace

Value::Value(std::shared_ptr<Data> d) : d_(std::move(d)) {}

// Default values share one static block, so making one allocates nothing after the first. The
// static keeps a reference of its own, so the use count is at least two for any holder and mut()
// clones the block before a write could reach it.
Value::Value() {
    static const std::shared_ptr<Data> empty = std::make_shared<Data>();
    d_ = empty;
}

Value::Value(double x) : d_(std::make_shared<Data>()) {
    d_->dims = {1, 1};
    d_->re = {x};
}

Value::Value(int x) : Value(static_cast<double>(x)) {}

// The imaginary part is stored even when it is zero, so isReal() is false for such a value until
// dropZeroImag() is called.
Value::Value(cdouble z) : d_(std::make_shared<Data>()) {
    d_->dims = {1, 1};
    d_->re = {z.real()};
    d_->im = {z.imag()};
}

Value::Value(const char* utf8) : Value(std::string(utf8 ? utf8 : "")) {}

Value::Value(const std::string& utf8) : Value(utf8ToUtf16(utf8)) {}

Value::Value(const std::u16string& utf16) : d_(std::make_shared<Data>()) {
    d_->kind = Kind::Char;
    d_->chars = utf16;
    // The empty text literal '' is 0 x 0, as the run time makes it.
    d_->dims = utf16.empty() ? Dims{0, 0} : Dims{1, utf16.size()};
}

// The gate for writes: gives a block that no other Value holds, cloning it first when it is
// shared. Take the reference again after this Value was copied, because the copy shares the block
// and a write through the older reference would show in both.
Value::Data& Value::mut() {
    if (d_.use_count() != 1) d_ = std::make_shared<Data>(*d_);
    return *d_;
}

// --- factories --------------------------------------------------------------

Value Value::zeros(std::size_t r, std::size_t c) { return zeros(Dims{r, c}); }

Value Value::zeros(const Dims& dims) {
    auto d = std::make_shared<Data>();
    d->dims = normalise(dims);
    d->re.assign(product(d->dims), 0.0);
    return Value(d);
}

// The imaginary part is present from the start, so the value counts as complex although all its
// elements are zero.
Value Value::complexZeros(std::size_t r, std::size_t c) {
    Value v = zeros(r, c);
    v.mut().im.assign(r * c, 0.0);
    return v;
}

Value Value::ones(std::size_t r, std::size_t c) {
    Value v = zeros(r, c);
    std::fill(v.mut().re.begin(), v.mut().re.end(), 1.0);
    return v;
}

Value Value::eye(std::size_t n) {
    Value v = zeros(n, n);
    for (std::size_t i = 0; i < n; ++i) v.mut().re[i * n + i] = 1.0;
    return v;
}

Value Value::row(std::initializer_list<double> xs) { return row(std::vector<double>(xs)); }

// An empty list gives 0 x 0 rather than 1 x 0; column() does the same.
Value Value::row(const std::vector<double>& xs) {
    return fromColumnMajor(xs.empty() ? 0 : 1, xs.size(), xs);
}

Value Value::column(const std::vector<double>& xs) {
    return fromColumnMajor(xs.size(), xs.empty() ? 0 : 1, xs);
}

// The lists come row by row and are stored column by column: {{1, 2}, {3, 4}} is laid out as 1, 3,
// 2, 4. The first list sets the number of columns, and a list of another length raises.
Value Value::matrix(std::initializer_list<std::initializer_list<double>> rows) {
    const std::size_t r = rows.size();
    const std::size_t c = r ? rows.begin()->size() : 0;
    Value v = zeros(r, c);
    std::size_t i = 0;
    for (const auto& rowList : rows) {
        if (rowList.size() != c) TOVRA_RAISE("Dimensions of matrix rows being concatenated are not consistent.");
        std::size_t j = 0;
        for (double x : rowList) v.mut().re[j++ * r + i] = x;
        ++i;
    }
    return v;
}

Value Value::fromColumnMajor(std::size_t r, std::size_t c, std::vector<double> re,
                             std::vector<double> im) {
    return fromColumnMajor(Dims{r, c}, std::move(re), std::move(im));
}

// Takes the data as laid out, first subscript fastest. `im` is either empty, for a real array, or
// as long as `re`; the check keeps the element reads, which test the index against the dimensions
// and not the vectors, inside both.
Value Value::fromColumnMajor(const Dims& dims, std::vector<double> re, std::vector<double> im) {
    auto d = std::make_shared<Data>();
    d->dims = normalise(dims);
    if (re.size() != product(d->dims) || (!im.empty() && im.size() != re.size()))
        TOVRA_RAISE("Array data does not match its dimensions.");
    d->re = std::move(re);
    d->im = std::move(im);
    return Value(d);
}

Value Value::logical(bool b) {
    auto d = std::make_shared<Data>();
    d->kind = Kind::Logical;
    d->dims = {1, 1};
    d->bits = {static_cast<std::uint8_t>(b ? 1 : 0)};
    return Value(d);
}

Value Value::logicalArray(const Dims& dims, std::vector<std::uint8_t> bits) {
    auto d = std::make_shared<Data>();
    d->kind = Kind::Logical;
    d->dims = normalise(dims);
    if (bits.size() != product(d->dims)) TOVRA_RAISE("Array data does not match its dimensions.");
    // Any nonzero byte becomes 1, because operator== compares the bytes themselves and complexAt
    // hands them out as numbers.
    for (auto& b : bits) b = b ? 1 : 0;
    d->bits = std::move(bits);
    return Value(d);
}

Value Value::text(std::string_view utf8) { return Value(std::string(utf8)); }

Value Value::emptyText() { return Value(std::u16string()); }

Value Value::cellArray(std::size_t r, std::size_t c) { return cellArray(Dims{r, c}); }

Value Value::cellArray(const Dims& dims) {
    auto d = std::make_shared<Data>();
    d->kind = Kind::Cell;
    d->dims = normalise(dims);
    // The cells all start out sharing the one empty block; writing into one of them clones it, so
    // the others stay empty.
    d->cells.assign(product(d->dims), Value());
    return Value(d);
}

Value Value::cellRow(std::initializer_list<Value> items) {
    return cellRow(std::vector<Value>(items));
}

// The array is made for its shape, then its cells are replaced as a whole; the shape has as many
// elements as there are items, so the two agree. No items give a 0 x 0 cell.
Value Value::cellRow(const std::vector<Value>& items) {
    Value v = cellArray(items.empty() ? 0 : 1, items.size());
    v.mut().cells = items;
    return v;
}

Value Value::cellColumn(const std::vector<Value>& items) {
    Value v = cellArray(items.size(), items.empty() ? 0 : 1);
    v.mut().cells = items;
    return v;
}

Value Value::structScalar(const std::vector<std::string>& fields, const std::vector<Value>& values) {
    return structArray(Dims{1, 1}, fields, values);
}

// `values` runs through the fields of one element before the next element starts: for two elements
// with fields a and b the order is a1, b1, a2, b2.
Value Value::structArray(const Dims& dims, std::vector<std::string> fields, std::vector<Value> values) {
    auto d = std::make_shared<Data>();
    d->kind = Kind::Struct;
    d->dims = normalise(dims);
    if (values.size() != product(d->dims) * fields.size())
        TOVRA_RAISE("Struct data does not match its dimensions.");
    d->fields = std::move(fields);
    d->cells = std::move(values);
    return Value(d);
}

// --- shape ------------------------------------------------------------------

Kind Value::kind() const { return d_->kind; }
const Dims& Value::dims() const { return d_->dims; }
std::size_t Value::rows() const { return d_->dims[0]; }
// Counts the dimensions after the first as one, so rows() * cols() equals numel() for N-d arrays
// too: 2 x 3 x 4 has 12 columns.
std::size_t Value::cols() const {
    std::size_t n = 1;
    for (std::size_t k = 1; k < d_->dims.size(); ++k) n *= d_->dims[k];
    return n;
}
std::size_t Value::numel() const { return product(d_->dims); }
std::size_t Value::ndims() const { return d_->dims.size(); }
bool Value::isEmpty() const { return numel() == 0; }
bool Value::isScalar() const { return numel() == 1; }
// A 1 x 1 value counts as a vector as well; an empty one does not.
bool Value::isVector() const { return ndims() == 2 && (rows() == 1 || cols() == 1) && !isEmpty(); }
// Goes by the presence of an imaginary vector, not by its contents. Kinds other than double count
// as real.
bool Value::isReal() const { return !(isDouble() && !d_->im.empty()); }

// True when the value has elements and none of them is zero. A complex element is zero when both
// its parts are, and NaN counts as nonzero. An empty cell or struct gives false before the switch
// is reached; one with elements raises.
bool Value::isTrue() const {
    if (isEmpty()) return false;
    switch (kind()) {
    case Kind::Double:
        for (std::size_t i = 0; i < d_->re.size(); ++i) {
            const double im = d_->im.empty() ? 0.0 : d_->im[i];
            if (d_->re[i] == 0.0 && im == 0.0) return false;
        }
        return true;
    case Kind::Char:
        return std::all_of(d_->chars.begin(), d_->chars.end(), [](char16_t c) { return c != 0; });
    case Kind::Logical:
        return std::all_of(d_->bits.begin(), d_->bits.end(), [](std::uint8_t b) { return b != 0; });
    case Kind::Cell:
    case Kind::Struct:
        TOVRA_RAISE("Conversion to logical from " + std::string(isCell() ? "cell" : "struct") +
                    " is not possible.");
    }
    return false;
}

// --- numeric elements ---------------------------------------------------------

std::size_t Value::linearIndex(const Dims& index) const {
    // Gives the 0-based offset for 1-based subscripts. In a 2 x 3 x 4 array {2, 5} gives 1 for the
    // row and stride 2; the last subscript may run to 3 * 4 = 12, so 5 is accepted and the offset
    // is 1 + 4 * 2 = 9. Subscripts beyond the stored dimensions have extent 1 and must be 1.
    const Dims& dims = d_->dims;
    std::size_t lin = 0;
    std::size_t stride = 1;
    for (std::size_t k = 0; k < index.size(); ++k) {
        const std::size_t extent = k < dims.size() ? dims[k] : 1;
        // The last subscript given spans every remaining dimension.
        std::size_t span = extent;
        if (k + 1 == index.size())
            for (std::size_t m = k + 1; m < dims.size(); ++m) span *= dims[m];
        if (index[k] < 1 || index[k] > span) TOVRA_RAISE("Index exceeds matrix dimensions.");
        lin += (index[k] - 1) * stride;
        stride *= extent;
    }
    return lin;
}

// Drops an imaginary part without notice; complexAt gives both parts.
double Value::operator()(std::size_t i) const { return complexAt(i).real(); }

double Value::operator()(std::size_t r, std::size_t c) const { return complexAt(r, c).real(); }

// The common read for the numeric kinds: characters come out as their UTF-16 code units and
// logicals as 0 or 1, which lets isequal and toVector treat the three alike. Cells and structs
// raise.
cdouble Value::complexAt(std::size_t i) const {
    if (i < 1 || i > numel()) TOVRA_RAISE("Index exceeds matrix dimensions.");
    const std::size_t k = i - 1;
    switch (kind()) {
    case Kind::Double: return {d_->re[k], d_->im.empty() ? 0.0 : d_->im[k]};
    case Kind::Char: return {static_cast<double>(d_->chars[k]), 0.0};
    case Kind::Logical: return {static_cast<double>(d_->bits[k]), 0.0};
    default: TOVRA_RAISE("Numeric element read from a cell or struct.");
    }
}

cdouble Value::complexAt(std::size_t r, std::size_t c) const {
    // linearIndex counts from 0 and the one-subscript read from 1, hence the added one.
    return complexAt(linearIndex(Dims{r, c}) + 1);
}

// Takes the first element of an array of any size; only an empty one raises.
double Value::scalar() const {
    if (isEmpty()) TOVRA_RAISE("Index exceeds matrix dimensions.");
    return (*this)(1);
}

// Writes a real number at a linear index, growing the array when the index lies past its end.
// Position 5 of a 1 x 3 row gives 1 x 5 with a zero at position 4; a matrix with more than one row
// and column has no such growth and raises.
void Value::set(std::size_t i, double x) {
    if (i < 1) TOVRA_RAISE("Index into matrix must be positive.");
    if (!isDouble()) TOVRA_RAISE("Numeric element written into a non-numeric array.");
    if (i > numel()) {
        // A linear write past the end grows a row (or an empty value) into a row,
        // a column into a column.
        if (isEmpty() || rows() == 1) growTo(Dims{1, i});
        else if (cols() == 1) growTo(Dims{i, 1});
        else TOVRA_RAISE("In an assignment A(I) = B, a matrix A cannot be resized.");
    }
    mut().re[i - 1] = x;
    // A real number replaces the whole element, so an old imaginary part must go. The array stays
    // complex even if this was its last nonzero one.
    if (!d_->im.empty()) d_->im[i - 1] = 0.0;
}

void Value::set(std::size_t r, std::size_t c, double x) { set(r, c, cdouble(x, 0.0)); }

void Value::set(std::size_t r, std::size_t c, cdouble z) {
    // Zero must be caught here: the maximum taken for the growth below would hide it, and r - 1
    // would wrap round.
    if (r < 1 || c < 1) TOVRA_RAISE("Index into matrix must be positive.");
    if (!isDouble()) TOVRA_RAISE("Numeric element written into a non-numeric array.");
    if (ndims() > 2) TOVRA_RAISE("Two subscripts on an N-d array.");
    // Does nothing when the element already lies inside; otherwise new elements are zero. The
    // offset below is worked out afterwards because growth can change rows(), the stride between
    // columns.
    growTo(Dims{std::max(r, rows()), std::max(c, cols())});
    Data& d = mut();
    const std::size_t k = (c - 1) * rows() + (r - 1);
    d.re[k] = z.real();
    // A real array gets its imaginary vector at the first nonzero imaginary part, so writing real
    // numbers keeps it real.
    if (z.imag() != 0.0 && d.im.empty()) d.im.assign(d.re.size(), 0.0);
    if (!d.im.empty()) d.im[k] = z.imag();
}

const std::vector<double>& Value::real() const {
    if (!isDouble()) TOVRA_RAISE("Real data read from a non-double array.");
    return d_->re;
}

const std::vector<double>& Value::imag() const {
    if (!isDouble()) TOVRA_RAISE("Imaginary data read from a non-double array.");
    return d_->im;
}

// The caller may change the elements but must keep the vector's length: the dimensions are stored
// apart from it and do not follow.
std::vector<double>& Value::realMut() {
    if (!isDouble()) TOVRA_RAISE("Real data written into a non-double array.");
    return mut().re;
}

// Asking for the imaginary part makes a real array complex, with zeros; call dropZeroImag()
// afterwards if nothing but zeros was written.
std::vector<double>& Value::imagMut() {
    if (!isDouble()) TOVRA_RAISE("Imaginary data written into a non-double array.");
    Data& d = mut();
    if (d.im.empty()) d.im.assign(d.re.size(), 0.0);
    return d.im;
}

// Makes a complex array whose imaginary parts are all zero real again. The test comes before
// mut(), so a shared block is not cloned when there is nothing to drop. Negative zero counts as
// zero; NaN keeps the array complex.
void Value::dropZeroImag() {
    if (!isDouble() || d_->im.empty()) return;
    if (std::all_of(d_->im.begin(), d_->im.end(), [](double x) { return x == 0.0; }))
        mut().im.clear();
}

// Real parts in column-major order, from any numeric kind; a cell or struct with elements raises
// at its first one.
std::vector<double> Value::toVector() const {
    std::vector<double> out(numel());
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = (*this)(i + 1);
    return out;
}

const std::vector<std::uint8_t>& Value::bits() const {
    if (!isLogical()) TOVRA_RAISE("Logical data read from a non-logical array.");
    return d_->bits;
}

// --- characters ---------------------------------------------------------------

std::string Value::str() const {
    // The text of a character array with several rows comes out in storage order, column by
    // column. An empty value of another kind reads as empty text, which u16() does not allow.
    if (isChar()) return utf16ToUtf8(d_->chars);
    if (isEmpty()) return {};
    TOVRA_RAISE("Text read from a non-character value.");
}

const std::u16string& Value::u16() const {
    if (!isChar()) TOVRA_RAISE("Text read from a non-character value.");
    return d_->chars;
}

// --- cells ------------------------------------------------------------------

const Value& Value::cell(std::size_t i) const {
    if (!isCell()) TOVRA_RAISE("Cell contents reference from a non-cell array object.");
    if (i < 1 || i > numel()) TOVRA_RAISE("Index exceeds matrix dimensions.");
    return d_->cells[i - 1];
}

const Value& Value::cell(std::size_t r, std::size_t c) const { return cell(Dims{r, c}); }

const Value& Value::cell(const Dims& index) const {
    if (!isCell()) TOVRA_RAISE("Cell contents reference from a non-cell array object.");
    return d_->cells[linearIndex(index)];
}

// An empty value of another kind first becomes a 0 x 0 cell, so a default Value can be filled by
// index. Cells that growth adds in between hold empty doubles. The reference holds until the array
// is grown, re-laid or replaced, since its cells then move to another vector.
Value& Value::cellMut(std::size_t i) {
    if (isEmpty() && !isCell()) *this = cellArray(0, 0);
    if (!isCell()) TOVRA_RAISE("Cell contents assignment to a non-cell array object.");
    if (i < 1) TOVRA_RAISE("Index into matrix must be positive.");
    if (i > numel()) {
        if (isEmpty() || rows() == 1) growTo(Dims{1, i});
        else if (cols() == 1) growTo(Dims{i, 1});
        else TOVRA_RAISE("In an assignment A(I) = B, a matrix A cannot be resized.");
    }
    return mut().cells[i - 1];
}

Value& Value::cellMut(std::size_t r, std::size_t c) { return cellMut(Dims{r, c}); }

Value& Value::cellMut(const Dims& index) {
    if (isEmpty() && !isCell()) *this = cellArray(0, 0);
    if (!isCell()) TOVRA_RAISE("Cell contents assignment to a non-cell array object.");
    // Checked before the shape is worked out, where the maximum would let a zero subscript pass
    // and the array could grow first.
    for (std::size_t k : index)
        if (k < 1) TOVRA_RAISE("Index into matrix must be positive.");
    if (index.size() == 1) return cellMut(index[0]);
    Dims want = d_->dims;
    if (index.size() < want.size()) {
        // Fewer subscripts than dimensions: the last spans the rest; only
        // growth along the given leading dimensions is allowed then.
        for (std::size_t k = 0; k + 1 < index.size(); ++k) want[k] = std::max(want[k], index[k]);
    } else {
        // Dimensions the array lacks count as 1: writing {1, 2, 3} into a 2 x 2 cell asks for 2 x
        // 2 x 3.
        want.resize(index.size(), 1);
        for (std::size_t k = 0; k < index.size(); ++k) want[k] = std::max(want[k], index[k]);
    }
    growTo(want);
    // After the growth linearIndex checks the subscripts against the new shape; with fewer
    // subscripts than dimensions this is where a last one that is too large raises.
    return mut().cells[linearIndex(index)];
}

const std::vector<Value>& Value::cells() const {
    if (!isCell()) TOVRA_RAISE("Cell contents reference from a non-cell array object.");
    return d_->cells;
}

// Gives a 1 x 1 cell that holds the element, where cell(i) gives the element itself.
Value Value::cellParen(std::size_t i) const { return cellRow({cell(i)}); }

// --- structs -----------------------------------------------------------------

const std::vector<std::string>& Value::fieldNames() const {
    if (!isStruct()) TOVRA_RAISE("Attempt to reference field of non-structure array.");
    return d_->fields;
}

bool Value::hasField(std::string_view name) const {
    return isStruct() && std::find(d_->fields.begin(), d_->fields.end(), name) != d_->fields.end();
}

const Value& Value::field(std::string_view name, std::size_t i) const {
    if (!isStruct()) TOVRA_RAISE("Attempt to reference field of non-structure array.");
    auto it = std::find(d_->fields.begin(), d_->fields.end(), name);
    if (it == d_->fields.end()) TOVRA_RAISE("Reference to non-existent field '" + std::string(name) + "'.");
    if (i < 1 || i > numel()) TOVRA_RAISE("Index exceeds matrix dimensions.");
    // Each element owns a run of one Value per field, so the element index is scaled by the number
    // of fields and the field's position added.
    return d_->cells[(i - 1) * d_->fields.size() + static_cast<std::size_t>(it - d_->fields.begin())];
}

// `v` is taken by value, so a Value read from this same struct stays intact while the payload is
// re-laid. Elements are not added: an index past the end raises.
void Value::setField(std::string_view name, Value v, std::size_t i) {
    // An empty value of another kind becomes one element without fields, so that field 1 of a
    // default Value can be set.
    if (isEmpty() && !isStruct()) *this = structScalar({}, {});
    if (!isStruct()) TOVRA_RAISE("Field assignment to a non-structure array object.");
    if (i < 1 || i > numel()) TOVRA_RAISE("Index exceeds matrix dimensions.");
    Data& d = mut();
    auto it = std::find(d.fields.begin(), d.fields.end(), name);
    if (it == d.fields.end()) {
        // Adding a field re-lays the payload: field index runs fastest.
        const std::size_t nf = d.fields.size();
        // Adding c to two elements with fields a and b turns a1, b1, a2, b2 into a1, b1, empty,
        // a2, b2, empty. The other elements keep the empty double there.
        std::vector<Value> cells;
        cells.reserve((nf + 1) * numel());
        for (std::size_t e = 0; e < numel(); ++e) {
            for (std::size_t f = 0; f < nf; ++f) cells.push_back(d.cells[e * nf + f]);
            cells.emplace_back();
        }
        d.cells = std::move(cells);
        d.fields.emplace_back(name);
        // Appending to the names can move them, so the iterator is taken anew.
        it = d.fields.end() - 1;
    }
    d.cells[(i - 1) * d.fields.size() + static_cast<std::size_t>(it - d.fields.begin())] = std::move(v);
}

// --- shape changes -------------------------------------------------------------

Value Value::reshaped(const Dims& dims) const {
    // Elements keep their storage order and only the dimensions change. `v` shares the block with
    // this value at first, so mut() gives it a block of its own and this value keeps its shape.
    Dims nd = normalise(dims);
    if (product(nd) != numel()) TOVRA_RAISE("To RESHAPE the number of elements must not change.");
    Value v = *this;
    v.mut().dims = nd;
    return v;
}

void Value::deleteRow(std::size_t r) {
    if (ndims() != 2) TOVRA_RAISE("Row deletion needs a 2-D array.");
    if (r < 1 || r > rows()) TOVRA_RAISE("Index exceeds matrix dimensions.");
    const std::size_t R = rows(), C = cols();
    Data& d = mut();
    // Copies column by column and leaves out one entry in each: row 2 of a 3 x 2 array holding 1
    // to 6 goes, leaving 1, 3, 4, 6. Vectors that the kind does not use are empty and are passed
    // over.
    auto dropRow = [&](auto& vec) {
        if (vec.empty()) return;
        std::remove_reference_t<decltype(vec)> out;
        out.reserve((R - 1) * C);
        for (std::size_t c = 0; c < C; ++c)
            for (std::size_t i = 0; i < R; ++i)
                if (i != r - 1) out.push_back(vec[c * R + i]);
        vec = std::move(out);
    };
    dropRow(d.re);
    dropRow(d.im);
    dropRow(d.chars);
    dropRow(d.bits);
    if (d.kind == Kind::Cell) dropRow(d.cells);
    // A struct's cells hold several Values per element, so the row step above does not fit them.
    // Nothing has been changed at this point, as the other vectors of a struct are empty.
    if (d.kind == Kind::Struct) TOVRA_RAISE("Row deletion of a struct array is not supported.");
    d.dims = {R - 1, C};
}

// Enlarges the array so that it covers `want`, and does not shrink a dimension that is already
// larger. The old elements keep their subscripts, and the new places get the kind's fill value.
void Value::growTo(const Dims& want) {
    Dims nd = d_->dims;
    if (want.size() > nd.size()) nd.resize(want.size(), 1);
    bool grows = false;
    for (std::size_t k = 0; k < want.size(); ++k)
        if (want[k] > nd[k]) { nd[k] = want[k]; grows = true; }
    // An empty value grows from nothing: its other extents start at 1, not 0.
    if (isEmpty() && grows)
        for (std::size_t k = 0; k < nd.size(); ++k)
            if (nd[k] == 0) nd[k] = 1;
    nd = normalise(nd);
    if (nd == d_->dims) return;
    const Dims old = d_->dims;
    const std::size_t n = product(nd);
    // Takes each old offset apart into subscripts by the old extents and puts it together again
    // with the new strides. From 2 x 2 to 3 x 3, offset 3 is row 1, column 1 counted from 0, and
    // moves to 1 + 1 * 3 = 4. Appending at the end would not do, since a longer column shifts the
    // ones after it.
    auto relayout = [&](auto& vec, auto fill) {
        std::remove_reference_t<decltype(vec)> out(n, fill);
        const std::size_t oldN = product(old);
        for (std::size_t lin = 0; lin < oldN; ++lin) {
            std::size_t rest = lin, dst = 0, stride = 1;
            for (std::size_t k = 0; k < nd.size(); ++k) {
                const std::size_t e = k < old.size() ? old[k] : 1;
                const std::size_t s = e ? rest % e : 0;
                rest = e ? rest / e : 0;
                dst += s * stride;
                stride *= nd[k];
            }
            out[dst] = std::move(vec[lin]);
        }
        vec = std::move(out);
    };
    Data& d = mut();
    switch (d.kind) {
    case Kind::Double:
        relayout(d.re, 0.0);
        if (!d.im.empty()) relayout(d.im, 0.0);
        break;
    case Kind::Char: {
        std::vector<char16_t> tmp(d.chars.begin(), d.chars.end());
        relayout(tmp, char16_t(0));
        d.chars.assign(tmp.begin(), tmp.end());
        break;
    }
    case Kind::Logical: relayout(d.bits, std::uint8_t(0)); break;
    case Kind::Cell: relayout(d.cells, Value()); break;
    case Kind::Struct: TOVRA_RAISE("Growth of a struct array is not supported.");
    }
    // Set last, because relayout and its loop bounds work from the old shape and the new one side
    // by side.
    d.dims = nd;
}

// --- comparison ----------------------------------------------------------------

bool Value::operator==(const Value& o) const {
    // Values that share a block are equal without a look at their elements, even with NaN among
    // them; NaN in separate blocks compares unequal. Kind and shape must match here, unlike in
    // isequal.
    if (d_ == o.d_) return true;
    if (kind() != o.kind() || dims() != o.dims()) return false;
    const Data& a = *d_;
    const Data& b = *o.d_;
    switch (a.kind) {
    case Kind::Double: {
        if (a.re != b.re) return false;
        // An imaginary vector of zeros equals a missing one, so a complex array that was not
        // passed through dropZeroImag() still equals its real counterpart.
        const bool az = std::all_of(a.im.begin(), a.im.end(), [](double x) { return x == 0.0; });
        const bool bz = std::all_of(b.im.begin(), b.im.end(), [](double x) { return x == 0.0; });
        if (az && bz) return true;
        return a.im == b.im;
    }
    case Kind::Char: return a.chars == b.chars;
    case Kind::Logical: return a.bits == b.bits;
    case Kind::Cell: return a.cells == b.cells;
    case Kind::Struct: return a.fields == b.fields && a.cells == b.cells;
    }
    return false;
}

// Compares by value across the numeric kinds: the character 'A', the double 65 and a logical 1
// against the double 1 meet as numbers in complexAt. The shapes must agree even for empty values.
// Cells and structs compare their contents by this same rule, and structs need the same field
// names in the same order.
bool isequal(const Value& a, const Value& b) {
    if (a.dims() != b.dims()) return false;
    const bool an = a.isDouble() || a.isChar() || a.isLogical();
    const bool bn = b.isDouble() || b.isChar() || b.isLogical();
    if (an && bn) {
        for (std::size_t i = 1; i <= a.numel(); ++i)
            if (a.complexAt(i) != b.complexAt(i)) return false;
        return true;
    }
    if (a.kind() != b.kind()) return false;
    if (a.isCell()) {
        for (std::size_t i = 1; i <= a.numel(); ++i)
            if (!isequal(a.cell(i), b.cell(i))) return false;
        return true;
    }
    if (a.isStruct()) {
        if (a.fieldNames() != b.fieldNames()) return false;
        for (std::size_t i = 1; i <= a.numel(); ++i)
            for (const auto& f : a.fieldNames())
                if (!isequal(a.field(f, i), b.field(f, i))) return false;
        return true;
    }
    return false;
}

// A short text for messages: a 1 x 2 row gives "double 1x2 [1 2]". Matrices are listed in
// column-major order, at most 12 numbers or 8 cells, and nested cells are described in turn.
// Numbers have the stream's default six significant digits, so two different values can read
// alike.
std::string describe(const Value& v) {
    std::ostringstream os;
    os.imbue(std::locale::classic()); // a point, whatever the user's locale
    auto dimsText = [&] {
        std::string s;
        for (std::size_t k = 0; k < v.dims().size(); ++k) {
            if (k) s += 'x';
            s += std::to_string(v.dims()[k]);
        }
        return s;
    };
    switch (v.kind()) {
    case Kind::Double: {
        os << (v.isReal() ? "double " : "complex ") << dimsText() << " [";
        for (std::size_t i = 1; i <= std::min<std::size_t>(v.numel(), 12); ++i) {
            const cdouble z = v.complexAt(i);
            os << (i > 1 ? " " : "") << z.real();
            // A negative imaginary part brings its own minus sign; otherwise the plus has to be
            // written.
            if (!v.isReal()) os << (z.imag() < 0 ? "" : "+") << z.imag() << "i";
        }
        os << (v.numel() > 12 ? " ...]" : "]");
        break;
    }
    case Kind::Char: os << "char " << dimsText() << " '" << v.str() << "'"; break;
    case Kind::Logical: os << "logical " << dimsText(); break;
    case Kind::Cell:
        os << "cell " << dimsText() << " {";
        for (std::size_t i = 1; i <= std::min<std::size_t>(v.numel(), 8); ++i)
            os << (i > 1 ? ", " : "") << describe(v.cell(i));
        os << (v.numel() > 8 ? ", ...}" : "}");
        break;
    case Kind::Struct: os << "struct " << dimsText(); break;
    }
    return os.str();
}

// --- UTF conversions ----------------------------------------------------------

std::u16string utf8ToUtf16(std::string_view s) {
    // Decodes one sequence at a time. The lead byte gives the length and the first bits, and each
    // following byte adds six: E2 82 AC gives 2, then 0x82, then 0x20AC.
    std::u16string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        char32_t cp;
        std::size_t len;
        if (c < 0x80) { cp = c; len = 1; }
        else if ((c >> 5) == 0x6) { cp = c & 0x1F; len = 2; }
        else if ((c >> 4) == 0xE) { cp = c & 0x0F; len = 3; }
        else if ((c >> 3) == 0x1E) { cp = c & 0x07; len = 4; }
        else { out.push_back(u'\uFFFD'); ++i; continue; }
        // A sequence cut off by the end of the text gives one replacement character for all that
        // is left.
        if (i + len > s.size()) { out.push_back(u'\uFFFD'); break; }
        bool ok = true;
        for (std::size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc >> 6) != 0x2) { ok = false; break; }
            cp = (cp << 6) | (cc & 0x3F);
        }
        // After a bad following byte the scan moves on by a single byte, so a character that
        // starts inside the broken sequence is still read.
        if (!ok) { out.push_back(u'\uFFFD'); ++i; continue; }
        i += len;
        if (cp >= 0x10000) {
            // Code points beyond 16 bits need a surrogate pair: 0x1F600 less 0x10000 is 0xF600,
            // whose upper bits give 0xD83D and whose lower ten give 0xDE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

// The reverse of utf8ToUtf16. A high surrogate followed by a low one is joined into one code point
// before encoding, and the extra step of `i` skips the second half: D83D DE00 becomes 0x1F600 and
// is written as F0 9F 98 80.
std::string utf16ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        if (cp < 0x80) out.push_back(static_cast<char>(cp));
        else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

} // namespace platform
