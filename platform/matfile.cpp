#include "platform/matfile.hpp"

#include "platform/error.hpp"

#include <matio.h>

#include <atomic>
#include <cctype>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace platform {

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

template <typename T>
void widen(const void* data, std::size_t n, std::vector<double>& out) {
    const T* p = static_cast<const T*>(data);
    out.resize(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<double>(p[i]);
}

void numericData(matio_types type, const void* data, std::size_t n, std::vector<double>& out) {
    if (n == 0) { out.clear(); return; }
    if (!data) TOVRA_RAISE("The MAT-file is damaged: an array has no data.");
    switch (type) {
    case MAT_T_DOUBLE: widen<double>(data, n, out); break;
    case MAT_T_SINGLE: widen<float>(data, n, out); break;
    case MAT_T_INT8: widen<std::int8_t>(data, n, out); break;
    case MAT_T_UINT8: widen<std::uint8_t>(data, n, out); break;
    case MAT_T_INT16: widen<std::int16_t>(data, n, out); break;
    case MAT_T_UINT16: widen<std::uint16_t>(data, n, out); break;
    case MAT_T_INT32: widen<std::int32_t>(data, n, out); break;
    case MAT_T_UINT32: widen<std::uint32_t>(data, n, out); break;
    case MAT_T_INT64: widen<std::int64_t>(data, n, out); break;
    case MAT_T_UINT64: widen<std::uint64_t>(data, n, out); break;
    default: TOVRA_RAISE("The MAT-file holds an array of an unsupported data type.");
    }
}

Value fromVar(matvar_t* var, int depth = 0) {
    if (!var) TOVRA_RAISE("The MAT-file is damaged: a value could not be read.");
    if (depth > 64) TOVRA_RAISE("The MAT-file nests cells too deeply.");
    if (var->rank < 2 || !var->dims) TOVRA_RAISE("The MAT-file is damaged: an array has no dimensions.");
    Dims dims(var->dims, var->dims + var->rank);
    std::size_t n = 1;
    for (std::size_t d : dims) n *= d;
    switch (var->class_type) {
    case MAT_C_EMPTY: return Value::zeros(dims);
    case MAT_C_CELL: {
        Value c = Value::cellArray(dims);
        for (std::size_t i = 0; i < n; ++i) c.setCell(i + 1, fromVar(Mat_VarGetCell(var, static_cast<int>(i)), depth + 1));
        return c;
    }
    case MAT_C_STRUCT: {
        const unsigned nf = Mat_VarGetNumberOfFields(var);
        char* const* names = Mat_VarGetStructFieldnames(var);
        std::vector<std::string> fields;
        for (unsigned f = 0; f < nf; ++f) fields.emplace_back(names && names[f] ? names[f] : "");
        std::vector<Value> values;
        values.reserve(n * nf);
        for (std::size_t e = 0; e < n; ++e)
            for (unsigned f = 0; f < nf; ++f) {
                matvar_t* fv = Mat_VarGetStructFieldByIndex(var, f, e);
                values.push_back(fv ? fromVar(fv, depth + 1) : Value());
            }
        return Value::structArray(dims, std::move(fields), std::move(values));
    }
    case MAT_C_CHAR: {
        std::u16string units;
        if (n) {
            if (!var->data) TOVRA_RAISE("The MAT-file is damaged: a text has no data.");
            switch (var->data_type) {
            case MAT_T_UINT16:
            case MAT_T_UTF16:
            case MAT_T_INT16: {
                auto p = static_cast<const std::uint16_t*>(var->data);
                units.assign(p, p + n);
                break;
            }
            case MAT_T_UINT8:
            case MAT_T_INT8: {
                auto p = static_cast<const std::uint8_t*>(var->data);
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
            default: TOVRA_RAISE("The MAT-file holds a text of an unsupported data type.");
            }
        }
        // Build through a row and reshape, so char matrices (and 1 x 0 texts)
        // keep their shape.
        return Value(units).reshaped(dims);
    }
    case MAT_C_DOUBLE: case MAT_C_SINGLE:
    case MAT_C_INT8: case MAT_C_UINT8: case MAT_C_INT16: case MAT_C_UINT16:
    case MAT_C_INT32: case MAT_C_UINT32: case MAT_C_INT64: case MAT_C_UINT64: {
        if (var->isLogical) {
            std::vector<double> tmp;
            numericData(var->data_type, var->data, n, tmp);
            std::vector<std::uint8_t> bits(n);
            for (std::size_t i = 0; i < n; ++i) bits[i] = tmp[i] != 0.0;
            return Value::logicalArray(dims, std::move(bits));
        }
        std::vector<double> re, im;
        if (var->isComplex) {
            auto* z = static_cast<mat_complex_split_t*>(var->data);
            if (n && !z) TOVRA_RAISE("The MAT-file is damaged: a complex array has no data.");
            if (n) {
                numericData(var->data_type, z->Re, n, re);
                numericData(var->data_type, z->Im, n, im);
            }
        } else {
            numericData(var->data_type, var->data, n, re);
        }
        return Value::fromColumnMajor(dims, std::move(re), std::move(im));
    }
    default: TOVRA_RAISE("The MAT-file holds a value of an unsupported class.");
    }
}

FilePtr openForRead(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        TOVRA_RAISE("The file '" + path.string() + "' does not exist or is not a file.");
    mat_t* m = Mat_Open(path.c_str(), MAT_ACC_RDONLY);
    if (!m) TOVRA_RAISE("The file '" + path.string() + "' is not a MAT-file.");
    return FilePtr(m);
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

} // namespace

void saveMat(const std::filesystem::path& path, const NamedValues& variables) {
    silenceMatio();
    // Refused before anything is written, so the previous file stays.
    for (const auto& [name, value] : variables)
        if (!isVariableName(name)) TOVRA_RAISE("'" + name + "' is not a valid variable name.");
    const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    const std::filesystem::path tmp =
        dir / ("." + path.filename().string() + ".tmp" + std::to_string(::getpid()));
    {
        FilePtr mat(Mat_CreateVer(tmp.c_str(), nullptr, MAT_FT_MAT5));
        if (!mat) TOVRA_RAISE("The file '" + path.string() + "' cannot be written.");
        for (const auto& [name, value] : variables) {
            VarPtr var = toVar(value, name.c_str());
            if (Mat_VarWrite(mat.get(), var.get(), MAT_COMPRESSION_NONE) != 0) {
                mat.reset();
                std::filesystem::remove(tmp);
                TOVRA_RAISE("The file '" + path.string() + "' could not be written completely.");
            }
        }
        if (Mat_Close(mat.release()) != 0) {
            std::filesystem::remove(tmp);
            TOVRA_RAISE("The file '" + path.string() + "' could not be written completely.");
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        std::filesystem::remove(tmp);
        TOVRA_RAISE("The file '" + path.string() + "' cannot be replaced: " + ec.message());
    }
}

NamedValues loadMat(const std::filesystem::path& path) {
    silenceMatio();
    FilePtr mat = openForRead(path);
    NamedValues out;
    // Names first, then each variable in full, so a damaged variable is named.
    std::vector<std::string> names;
    for (;;) {
        VarPtr info(Mat_VarReadNextInfo(mat.get()));
        if (!info) break;
        names.emplace_back(info->name ? info->name : "");
    }
    for (const auto& name : names) {
        VarPtr var(Mat_VarRead(mat.get(), name.c_str()));
        if (!var) TOVRA_RAISE("The MAT-file '" + path.string() + "' is damaged: '" + name + "' cannot be read.");
        out.emplace_back(name, fromVar(var.get()));
    }
    return out;
}

Value loadMatVariable(const std::filesystem::path& path, const std::string& name) {
    silenceMatio();
    FilePtr mat = openForRead(path);
    VarPtr info(Mat_VarReadInfo(mat.get(), name.c_str()));
    if (!info) TOVRA_RAISE("The MAT-file '" + path.string() + "' has no variable '" + name + "'.");
    VarPtr var(Mat_VarRead(mat.get(), name.c_str()));
    if (!var) TOVRA_RAISE("The MAT-file '" + path.string() + "' is damaged: '" + name + "' cannot be read.");
    return fromVar(var.get());
}

} // namespace platform
