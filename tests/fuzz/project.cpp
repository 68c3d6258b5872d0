// The project open: a saved project edited where its structure lies (a
// record replaced, resized, retyped or moved), written, opened from the
// main window, then viewed and edited as a user would. Opening refuses the
// file or the project opens and every action either works or shows its
// error; nothing may crash or read memory it does not own.
#include "fuzz_target.hpp"

#include "fuzz_files.hpp"

#include "app/project_io.hpp"
#include "app/register_all.hpp"
#include "app/tovra.hpp"

#include "platform/error.hpp"
#include "platform/graphics/callback.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/gui/dialogs.hpp"
#include "platform/gui/scripted.hpp"
#include "platform/matfile.hpp"
#include "platform/registry.hpp"

#include "tovra_paths.hpp"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

namespace g = platform::graphics;
namespace gui = platform::gui;
using platform::Value;

class Reader {
public:
    Reader(const std::uint8_t* d, std::size_t n) : d_(d), n_(n) {}
    bool more() const { return at_ < n_; }
    std::uint8_t byte() { return at_ < n_ ? d_[at_++] : 0; }
    double number() {
        double x = 0;
        std::uint8_t b[8] = {};
        for (auto& c : b) c = byte();
        std::memcpy(&x, b, 8);
        return x;
    }

private:
    const std::uint8_t* d_;
    std::size_t n_;
    std::size_t at_ = 0;
};

// Numbers that break careless code: counts and indices out of range, signs,
// non-finite values.
double awkward(Reader& in) {
    static const double table[] = {0,    1,    -1,   2,   3,    0.5,   1e308, -1e308,
                                   2147483648.0, 4294967296.0, 1e20, -0.0, std::numeric_limits<double>::infinity(),
                                   -std::numeric_limits<double>::infinity(), std::nan(""), 13};
    const std::uint8_t k = in.byte();
    return k < 240 ? table[k % 16] : in.number();
}

Value replacement(Reader& in, const Value& old) {
    const std::size_t r = in.byte() % 5, c = in.byte() % 5;
    switch (in.byte() % 10) {
    case 0: return Value();
    case 1: return Value(awkward(in));
    case 2: return Value("x");
    case 3: return Value::cellArray(r, c);
    case 4: {
        Value m = Value::zeros(r, c);
        for (std::size_t i = 1; i <= m.numel(); ++i) m.set(i, awkward(in));
        return m;
    }
    case 5: return Value::logicalArray({r, c}, std::vector<std::uint8_t>(r * c, 1));
    case 6: return Value::complexZeros(r ? r : 1, c ? c : 1);
    case 7: // the old value, cut or grown
        if (old.isCell()) {
            Value cut = Value::cellArray(r, c);
            for (std::size_t i = 1; i <= std::min(cut.numel(), old.numel()); ++i) cut.setCell(i, old.cell(i));
            return cut;
        }
        return old.isNumeric() && old.numel() ? Value(old.real()[0]) : Value::zeros(r, c);
    case 8: return Value::cellRow({old});
    default: {
        Value s;
        s.setField("x", Value(awkward(in)));
        return s;
    }
    }
}

// Walks from the top cell by the input's indices and replaces what it
// reaches.
void edit(Value& node, Reader& in, int depth) {
    const std::uint8_t step = in.byte();
    if (depth > 0 && (step % 4 == 0 || !node.isCell() || node.numel() == 0)) {
        node = replacement(in, node);
        return;
    }
    if (!node.isCell() || node.numel() == 0) return;
    const std::size_t i = 1 + in.byte() % node.numel();
    edit(node.cellMut(i), in, depth + 1);
}

const Value& savedProject() {
    static const Value p =
        platform::loadMatVariable(std::filesystem::path(TOVRA_FIXTURES_DIR) / "project_dual.mat", "project_data");
    return p;
}

} // namespace

TOVRA_FUZZ_TARGET(project) {
    Reader in(data, size);
    Value p = savedProject();
    for (int k = 0; k < 8 && in.more(); ++k) edit(p, in, 0);
    const auto file = tovra_fuzz::writeInput("project.mat", nullptr, 0);
    platform::saveMat(file, {{"project_data", p}});

    g::resetAll();
    platform::globals().reset();
    platform::functions() = platform::FunctionTable();
    app::registerAll();
    gui::ScriptedFrontend frontend;
    const auto previous = g::setCallbackErrorHandler(nullptr);
    gui::installCallbackErrorHandler();
    frontend.answerWait(gui::ScriptedFrontend::press("pushbutton1"));
    const g::Handle main = app::tovra(1, {}).at(0).scalar();
    if (app::openProjectFile(file)) {
        for (const char* tag : {"Tag_gview_surface", "edit_surface", "Tag_csetfeed", "edit_feed",
                                "push_viewanalysis"}) {
            const g::Handle h = gui::findInFigure(main, tag);
            if (h) g::events::press(h);
        }
    }
    g::setCallbackErrorHandler(previous);
    g::resetAll();
}
