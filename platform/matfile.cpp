#include "platform/matfile.hpp"

#include "platform/error.hpp"
#include "platform/mat_detail.hpp"
#include "platform/read_file.hpp"

#include "platform/replace_file.hpp"

#include <matio.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <new>
#include <stdexcept>
#include <memory>
#include <optional>
#include <span>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace platform {

using namespace mat_detail;

namespace {

struct VarDeleter {
    void operator()(matvar_t* v) const { Mat_VarFree(v); }
};
using VarPtr = std::unique_ptr<matvar_t, VarDeleter>;

struct FileCloser {
    void operator()(mat_t* m) const { Mat_Close(m); }
};
using FilePtr = std::unique_ptr<mat_t, FileCloser>;

// --- Value -> matvar --------------------------------------------------------

VarPtr toVar(const Value& v, const char* name) {
    std::vector<std::size_t> dims(v.dims().begin(), v.dims().end());
    const int rank = static_cast<int>(dims.size());
    matvar_t* var = nullptr;
    switch (v.kind()) {
    case Kind::Double: {
        // matio copies the data, so pointing into the value's storage is safe.
        auto& re = const_cast<std::vector<double>&>(v.real());
        if (!v.isReal()) {
            auto& im = const_cast<std::vector<double>&>(v.imag());
            mat_complex_split_t z{re.data(), im.data()};
            var = Mat_VarCreate(name, MAT_C_DOUBLE, MAT_T_DOUBLE, rank, dims.data(), &z, MAT_F_COMPLEX);
        } else {
            var = Mat_VarCreate(name, MAT_C_DOUBLE, MAT_T_DOUBLE, rank, dims.data(),
                                re.empty() ? nullptr : re.data(), 0);
        }
        break;
    }
    case Kind::Char: {
        std::vector<std::uint16_t> units(v.u16().begin(), v.u16().end());
        var = Mat_VarCreate(name, MAT_C_CHAR, MAT_T_UINT16, rank, dims.data(),
                            units.empty() ? nullptr : units.data(), 0);
        break;
    }
    case Kind::Logical: {
        std::vector<std::uint8_t> bits = v.bits();
        var = Mat_VarCreate(name, MAT_C_UINT8, MAT_T_UINT8, rank, dims.data(),
                            bits.empty() ? nullptr : bits.data(), MAT_F_LOGICAL);
        break;
    }
    case Kind::Cell: {
        var = Mat_VarCreate(name, MAT_C_CELL, MAT_T_CELL, rank, dims.data(), nullptr, 0);
        if (!var) break;
        VarPtr owner(var);
        for (std::size_t i = 0; i < v.numel(); ++i) {
            VarPtr element = toVar(v.cells()[i], nullptr);
            Mat_VarSetCell(var, static_cast<int>(i), element.release());
        }
        return owner;
    }
    case Kind::Struct: {
        std::vector<const char*> fields;
        for (const auto& f : v.fieldNames()) fields.push_back(f.c_str());
        fields.push_back(nullptr);
        var = Mat_VarCreateStruct2(name, rank, dims.data(), fields.data());
        if (!var) break;
        VarPtr owner(var);
        for (std::size_t e = 0; e < v.numel(); ++e)
            for (std::size_t f = 0; f < v.fieldNames().size(); ++f) {
                VarPtr element = toVar(v.field(v.fieldNames()[f], e + 1), nullptr);
                Mat_VarSetStructFieldByIndex(var, f, e, element.release());
            }
        return owner;
    }
    }
    if (!var) TOVRA_RAISE("The value of '" + std::string(name ? name : "") + "' cannot be written to a MAT-file.");
    return VarPtr(var);
}

// --- matvar -> Value --------------------------------------------------------

// `what` completes "The MAT-file '<file>' ".
[[noreturn]] void refuse(const std::string& file, const std::string& what) {
    TOVRA_RAISE("The MAT-file '" + file + "' " + what);
}

// Calls `f` with the data as a pointer to their element type.
template <class F>
void withElements(const std::string& file, matio_types type, const void* data, F f) {
    switch (type) {
    case MAT_T_DOUBLE: f(static_cast<const double*>(data)); break;
    case MAT_T_SINGLE: f(static_cast<const float*>(data)); break;
    case MAT_T_INT8: f(static_cast<const std::int8_t*>(data)); break;
    case MAT_T_UINT8: f(static_cast<const std::uint8_t*>(data)); break;
    case MAT_T_INT16: f(static_cast<const std::int16_t*>(data)); break;
    case MAT_T_UINT16: f(static_cast<const std::uint16_t*>(data)); break;
    case MAT_T_INT32: f(static_cast<const std::int32_t*>(data)); break;
    case MAT_T_UINT32: f(static_cast<const std::uint32_t*>(data)); break;
    case MAT_T_INT64: f(static_cast<const std::int64_t*>(data)); break;
    case MAT_T_UINT64: f(static_cast<const std::uint64_t*>(data)); break;
    default: refuse(file, "holds an array of an unsupported data type.");
    }
}

void numericData(const std::string& file, matio_types type, const void* data, std::size_t n, std::vector<double>& out) {
    if (n == 0) { out.clear(); return; }
    if (!data) refuse(file, "is damaged: an array has no data.");
    withElements(file, type, data, [&out, n](auto p) {
        out.resize(n);
        for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<double>(p[i]);
    });
}

// A logical array's bits straight from its data, not through doubles,
// which would take eight bytes an element more.
std::vector<std::uint8_t> logicalData(const std::string& file, matio_types type, const void* data, std::size_t n) {
    std::vector<std::uint8_t> bits(n);
    if (n == 0) return bits;
    if (!data) refuse(file, "is damaged: an array has no data.");
    withElements(file, type, data, [&bits, n](auto p) {
        for (std::size_t i = 0; i < n; ++i) bits[i] = p[i] != 0;
    });
    return bits;
}

Value fromVar(matvar_t* var, const std::string& file, int depth = 0) {
    if (!var) refuse(file, "is damaged: a value could not be read.");
    if (depth > 64) refuse(file, "nests cells too deeply.");
    if (var->rank < 2 || !var->dims) refuse(file, "is damaged: an array has no dimensions.");
    Dims dims(var->dims, var->dims + var->rank);
    std::size_t n = 1;
    for (std::size_t d : dims) {
        if (d && n > SIZE_MAX / d) refuse(file, "is damaged: an array is too large.");
        n *= d;
    }
    // What libmatio read must hold every element the dimensions name.
    auto holds = [&var, &file, n](std::size_t unit) {
        if (n && (!unit || var->nbytes / unit < n))
            refuse(file, "is damaged: an array holds fewer data than its dimensions need.");
    };
    // An empty 0 x 0 number, most of a project's unit-field cells, shares
    // the one empty payload every default value has (a value of its own
    // costs some 250 bytes more).
    const bool empty = dims.size() == 2 && dims[0] == 0 && dims[1] == 0;
    switch (var->class_type) {
    case MAT_C_EMPTY: return empty ? Value() : Value::zeros(dims);
    case MAT_C_CELL: {
        Value c = Value::cellArray(dims);
        // Each array libmatio read is freed once converted, so that its
        // variables and the values made of them are not all held at once.
        auto** cells = static_cast<matvar_t**>(var->data);
        for (std::size_t i = 0; i < n; ++i) {
            c.setCell(i + 1, fromVar(Mat_VarGetCell(var, static_cast<int>(i)), file, depth + 1));
            if (cells) {
                Mat_VarFree(cells[i]);
                cells[i] = nullptr;
            }
        }
        return c;
    }
    case MAT_C_STRUCT: {
        const unsigned nf = Mat_VarGetNumberOfFields(var);
        char* const* names = Mat_VarGetStructFieldnames(var);
        // Reserved: grown by doubling, the names' vector would take up to
        // three times its size at once.
        std::vector<std::string> fields;
        fields.reserve(nf);
        for (unsigned f = 0; f < nf; ++f) fields.emplace_back(names && names[f] ? names[f] : "");
        std::vector<Value> values;
        values.reserve(n * nf);
        for (std::size_t e = 0; e < n; ++e)
            for (unsigned f = 0; f < nf; ++f) {
                matvar_t* fv = Mat_VarGetStructFieldByIndex(var, f, e);
                values.push_back(fv ? fromVar(fv, file, depth + 1) : Value());
                if (fv) {
                    Mat_VarFree(fv);
                    static_cast<matvar_t**>(var->data)[e * nf + f] = nullptr;
                }
            }
        return Value::structArray(dims, std::move(fields), std::move(values));
    }
    case MAT_C_CHAR: {
        std::u16string units;
        if (n) {
            if (!var->data) refuse(file, "is damaged: a text has no data.");
            switch (var->data_type) {
            case MAT_T_UINT16:
            case MAT_T_UTF16:
            case MAT_T_INT16: {
                holds(2);
                auto p = static_cast<const std::uint16_t*>(var->data);
                units.assign(p, p + n);
                break;
            }
            case MAT_T_UINT8:
            case MAT_T_INT8: {
                holds(1);
                auto p = static_cast<const std::uint8_t*>(var->data);
                units.reserve(n);
                for (std::size_t i = 0; i < n; ++i) units.push_back(static_cast<char16_t>(p[i]));
                break;
            }
            case MAT_T_UTF8: {
                // Stored UTF-8 may use fewer units than characters; decode what is there.
                const std::size_t bytes = var->nbytes;
                units = utf8ToUtf16(std::string_view(static_cast<const char*>(var->data), bytes));
                units.resize(n, u' ');
                break;
            }
            default: refuse(file, "holds a text of an unsupported data type.");
            }
        }
        // Build through a row and reshape, so char matrices (and 1 x 0 texts)
        // keep their shape.
        return Value(units).reshaped(dims);
    }
    case MAT_C_DOUBLE: case MAT_C_SINGLE:
    case MAT_C_INT8: case MAT_C_UINT8: case MAT_C_INT16: case MAT_C_UINT16:
    case MAT_C_INT32: case MAT_C_UINT32: case MAT_C_INT64: case MAT_C_UINT64: {
        if (var->isLogical && var->isComplex)
            refuse(file, "is damaged: an array is flagged both logical and complex.");
        holds(Mat_SizeOf(var->data_type));
        if (var->isLogical) return Value::logicalArray(dims, logicalData(file, var->data_type, var->data, n));
        if (empty) return Value();
        std::vector<double> re, im;
        if (var->isComplex) {
            auto* z = static_cast<mat_complex_split_t*>(var->data);
            if (n && !z) refuse(file, "is damaged: a complex array has no data.");
            if (n) {
                numericData(file, var->data_type, z->Re, n, re);
                numericData(file, var->data_type, z->Im, n, im);
            }
        } else {
            numericData(file, var->data_type, var->data, n, re);
        }
        return Value::fromColumnMajor(dims, std::move(re), std::move(im));
    }
    default: refuse(file, "holds a value of an unsupported class.");
    }
}

// The file's variables, once its structure is checked, and the file open
// for libmatio.
struct Checked {
    std::vector<std::string> names;
    FilePtr mat;
};

std::function<void(const std::filesystem::path&)>& afterCheck() {
    static std::function<void(const std::filesystem::path&)> hook;
    return hook;
}

// `asked` is the variable the caller reads, null for every variable.
Checked openForRead(const std::filesystem::path& path, const Asked* asked = nullptr) {
    // Anything but a regular file is refused here, with the system's reason
    // for a file that cannot be read.
    std::string why;
    OutlineRefusal refused;
    // Judged by its header and its top-level element tags first, read where
    // they lie: a large file of another kind, one damaged early, or one that
    // lacks the variable asked for, is refused before the rest of it is read.
    std::optional<std::string> file = readRegularFile(path, why, kMatFileBound, [&](int fd, std::uint64_t size) {
        refused = outlineRefusal(path, fd, size, asked);
        return refused.message.empty() ? std::string() : std::string("it is no whole level-5 MAT-file");
    });
    if (refused.otherKind) throw OtherKindOfVariable(refused.message, *refused.otherKind, __FILE__, __LINE__);
    if (!refused.message.empty()) TOVRA_RAISE(refused.message);
    if (!file) TOVRA_RAISE("The file '" + path.string() + "' cannot be read: " + why + ".");
    // Viewed as bytes where they lie: a large project is not copied for the check.
    CheckedCopy copy(path);
    std::vector<std::string> names = checkLevel5(
        path, std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(file->data()), file->size()),
        copy);
    file.reset();
    if (afterCheck()) afterCheck()(path);
    return {std::move(names), FilePtr(copy.open())};
}

void quietLog(int, char*) {}

void silenceMatio() {
    static std::atomic<bool> done{false};
    if (!done.exchange(true)) Mat_LogInitFunc("tovra", quietLog);
}

bool isVariableName(const std::string& name) {
    if (name.empty() || name.size() > 63 || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

// Each variable is handed to libmatio once, in file order: a look-up by
// name passes over every variable before it, and reading a variable's
// information first reads it twice.
NamedValues readAll(const std::filesystem::path& path) {
    Checked file = openForRead(path);
    NamedValues out;
    out.reserve(file.names.size());
    for (const std::string& name : file.names) {
        VarPtr var(Mat_VarReadNext(file.mat.get()));
        if (!var) TOVRA_RAISE("The MAT-file '" + path.string() + "' is damaged: '" + name + "' cannot be read.");
        // The copy is given back before the last variable is converted:
        // it and the values made of it are not held at once.
        if (out.size() + 1 == file.names.size()) file.mat.reset();
        out.emplace_back(name, fromVar(var.get(), path.string()));
    }
    return out;
}

Value readOne(const std::filesystem::path& path, const std::string& name, std::optional<Kind> kind) {
    const Asked asked{name, kind};
    Checked file = openForRead(path, &asked);
    if (std::find(file.names.begin(), file.names.end(), name) == file.names.end())
        TOVRA_RAISE(noVariable(path, name));
    VarPtr var(Mat_VarRead(file.mat.get(), name.c_str()));
    if (!var) TOVRA_RAISE("The MAT-file '" + path.string() + "' is damaged: '" + name + "' cannot be read.");
    file.mat.reset();
    Value v = fromVar(var.get(), path.string());
    // Where the outline could not tell (a name before it that its head
    // does not hold), the value tells.
    if (kind && v.kind() != *kind)
        throw OtherKindOfVariable(otherKind(path, name, v.kind(), *kind), v.kind(), __FILE__, __LINE__);
    return v;
}

// Equal as stored: like Value's ==, but a NaN equals a NaN in the same place,
// since a saved NaN must read back as one.
bool sameNumbers(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i])))) return false;
    return true;
}

bool sameStored(const Value& a, const Value& b) {
    if (a.kind() != b.kind() || a.dims() != b.dims()) return false;
    switch (a.kind()) {
    case Kind::Double: {
        if (!sameNumbers(a.real(), b.real())) return false;
        const auto& ai = a.imag();
        const auto& bi = b.imag();
        auto zero = [](const std::vector<double>& v) {
            return std::all_of(v.begin(), v.end(), [](double x) { return x == 0.0; });
        };
        if (ai.empty() || bi.empty()) return zero(ai) && zero(bi);
        return sameNumbers(ai, bi);
    }
    case Kind::Cell:
        for (std::size_t i = 0; i < a.numel(); ++i)
            if (!sameStored(a.cells()[i], b.cells()[i])) return false;
        return true;
    case Kind::Struct:
        if (a.fieldNames() != b.fieldNames()) return false;
        for (std::size_t e = 1; e <= a.numel(); ++e)
            for (const auto& f : a.fieldNames())
                if (!sameStored(a.field(f, e), b.field(f, e))) return false;
        return true;
    default: return a == b;
    }
}

// libmatio drops the errors of its writes (a full disk or a size limit
// gives a short file and a success). More bytes written at the short file's
// end meet what stopped it and give the system's reason; empty when they
// are written, and the file is removed after all.
std::string writeFailure(const std::filesystem::path& fresh) {
    const int fd = ::open(fresh.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    const std::vector<char> block(std::size_t{1} << 16, 0);
    std::string why;
    for (int i = 0; i < 16 && why.empty(); ++i) {
        const ssize_t n = ::write(fd, block.data(), block.size());
        if (n < 0 && errno != EINTR) why = writeFailureReason(errno);
    }
    if (why.empty() && ::fsync(fd) != 0) why = writeFailureReason(errno);
    ::close(fd);
    return why;
}

} // namespace

void saveMat(const std::filesystem::path& path, const NamedValues& variables) {
    silenceMatio();
    // Refused before anything is written, so the previous file stays.
    for (const auto& [name, value] : variables)
        if (!isVariableName(name)) TOVRA_RAISE("'" + name + "' is not a valid variable name.");
    // libmatio reports a failure without its reason; the system's, left in
    // errno by the call that failed, is named where there is one.
    auto reason = [] { return errno ? ": " + writeFailureReason(errno) : std::string(); };
    auto write = [&path, &variables, &reason](const std::filesystem::path& fresh) {
        errno = 0;
        FilePtr mat(Mat_CreateVer(fresh.c_str(), nullptr, MAT_FT_MAT5));
        if (!mat) TOVRA_RAISE("The file '" + path.string() + "' cannot be written" + reason() + ".");
        for (const auto& [name, value] : variables) {
            VarPtr var = toVar(value, name.c_str());
            errno = 0;
            if (Mat_VarWrite(mat.get(), var.get(), MAT_COMPRESSION_NONE) != 0)
                TOVRA_RAISE("The file '" + path.string() + "' could not be written completely" + reason() + ".");
        }
        errno = 0;
        if (Mat_Close(mat.release()) != 0)
            TOVRA_RAISE("The file '" + path.string() + "' could not be written completely" + reason() + ".");
    };
    // libmatio does not check its writes, so a full disk gives a short file
    // and a success: the file is read back as the loader reads it.
    auto prove = [&path, &variables](const std::filesystem::path& fresh) {
        // A project larger than a MAT-file may be is not left where it
        // could not be opened again.
        std::error_code ec;
        if (const std::uintmax_t size = std::filesystem::file_size(fresh, ec); !ec && size > kMatFileBound.bytes)
            TOVRA_RAISE("The file '" + path.string() + "' is not written: it would hold " + sizeText(size) +
                        ", more than the " + sizeText(kMatFileBound.bytes) + " " + kMatFileBound.kind +
                        " may hold, and could not be opened again.");
        NamedValues back;
        try {
            back = loadMat(fresh);
        } catch (const std::exception& e) {
            // The proof reads the file back through a checked copy of its
            // own: where that copy cannot be made, the file is not known to
            // be whole, and the cause is the copy's, not the disk's.
            if (!copyRefusal.empty())
                TOVRA_RAISE("The file '" + path.string() + "' is not written: it cannot be read back to prove it: " +
                            copyRefusal + ".");
            // Only a structure of no elements naming many short fields (none
            // of the program's records) can pass the bound: every array
            // written takes at least 48 bytes, twice what the bound asks, and
            // a field's name and value together as much.
            if (const std::size_t bound = refusedAtBound)
                TOVRA_RAISE("The file '" + path.string() + "' is not written: it would hold more arrays and field names "
                            "than the " + std::to_string(bound) + " a file of its size may hold, and could not be "
                            "opened again.");
            // A cell of a great many small arrays may cost more, read, than
            // four times what it takes in the file.
            if (const std::size_t bound = refusedAtBytes)
                TOVRA_RAISE("The file '" + path.string() + "' is not written: it would hold values that would take "
                            "more than " + megabytes(bound) + " once read, and could not be opened again.");
            // A write that failed shows where more is written; where more
            // is written, the file is whole and the loader's reason is the cause.
            const std::string why = writeFailure(fresh);
            if (!why.empty()) TOVRA_RAISE("The file '" + path.string() + "' could not be written completely: " + why + ".");
            TOVRA_RAISE("The file '" + path.string() + "' is not written: it could not be opened again: " + e.what());
        }
        bool same = back.size() == variables.size();
        for (std::size_t i = 0; same && i < back.size(); ++i)
            same = back[i].first == variables[i].first && sameStored(back[i].second, variables[i].second);
        if (!same) TOVRA_RAISE("The file '" + path.string() + "' does not hold what was written.");
    };
    replaceFile(path, write, prove);
}

NamedValues loadMat(const std::filesystem::path& path) {
    silenceMatio();
    inflatedBytes = 0;
    copiedBytes = 0;
    refusedAtBound = 0;
    refusedAtBytes = 0;
    copyRefusal.clear();
    chargedBytes = 0;
    try {
        return readAll(path);
    } catch (const std::bad_alloc&) {
        TOVRA_RAISE("The MAT-file '" + path.string() + "' is too large to read.");
    } catch (const std::length_error&) {
        TOVRA_RAISE("The MAT-file '" + path.string() + "' is too large to read.");
    }
}

Value loadMatVariable(const std::filesystem::path& path, const std::string& name, std::optional<Kind> kind) {
    silenceMatio();
    inflatedBytes = 0;
    copiedBytes = 0;
    refusedAtBound = 0;
    refusedAtBytes = 0;
    copyRefusal.clear();
    chargedBytes = 0;
    try {
        return readOne(path, name, kind);
    } catch (const std::bad_alloc&) {
        TOVRA_RAISE("The MAT-file '" + path.string() + "' is too large to read.");
    } catch (const std::length_error&) {
        TOVRA_RAISE("The MAT-file '" + path.string() + "' is too large to read.");
    }
}

std::size_t inflatedByLastLoad() { return inflatedBytes; }

std::size_t copiedByLastLoad() { return copiedBytes; }

std::size_t chargedByLastLoad() { return chargedBytes; }

void mat_hooks::setAfterCheck(std::function<void(const std::filesystem::path& file)> hook) {
    afterCheck() = std::move(hook);
}

} // namespace platform
