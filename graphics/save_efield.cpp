// The field export dialog `save_efield` (figure `Save_Electric_Field`) and
// the field text file it writes.
//
// Line ends are "\n": the file is text on a system whose text line end is a
// line feed.
#include "graphics/records.hpp"

#include "graphics/common.hpp"

#include "platform/error.hpp"
#include "platform/gui/dialogs.hpp"
#include "platform/gui/layout.hpp"
#include "platform/replace_file.hpp"
#include "platform/text.hpp"


#include <filesystem>
#include <fstream>
#include <iostream>

namespace graphics {

using namespace detail;
namespace g = platform::graphics;
namespace gui = platform::gui;
namespace fs = std::filesystem;

namespace {

constexpr const char* kModule = "save_efield";
constexpr const char* kFigureTag = "Save_Electric_Field";

std::string elementText(const Value& table, std::size_t r, std::size_t c) {
    if (!table.isReal()) return platform::num2str(table.complexAt(r, c));
    return platform::num2str(table(r, c));
}

Handle dialogFigure() {
    const Value hits = g::findobj("Tag", Value(kFigureTag));
    return hits.numel() > 0 ? Handle(hits(1)) : Handle(0);
}

// The file-name box, from the handle table the button passed, or found in
// the dialog when the table does not name it.
Value nameBox(const Args& a) {
    if (a.size() > 2 && a[2].isStruct() && a[2].hasField("e_save_electric_field"))
        return a[2].field("e_save_electric_field");
    const Handle fig = dialogFigure();
    if (!fig) return Value::zeros(0, 0);
    return g::findobj({Value(fig), Value("Tag"), Value("e_save_electric_field")});
}

void b_save_electric_field_Callback(const Args& a) {
    const Value hits = g::findobj("Tag", Value("pushanalysis"));
    const Value record = hits.numel() > 0 ? g::get(Handle(hits(1)), "UserData") : Value::zeros(0, 0);
    if (!record.isCell() || record.numel() < 5) {
        gui::errordlg("The current result holds no field table to save.", "Save Electric Field");
        return;
    }
    const Value table = record.cell(5);
    // A name typed without extension gets ".txt", so that the "*.txt" open
    // dialogs list the file.
    const auto choice = gui::uiputfile({{"*.txt", "Text files"}}, "Pick a file", true);
    if (!choice) return;
    const std::string target = choice->path().string();
    try {
        writeFieldFile(target, table);
    } catch (const std::exception& e) {
        // The box names the file last written; after a failure none is.
        g::set(nameBox(a), "String", Value::emptyText());
        gui::errordlg(e.what(), "Save Electric Field");
        return;
    }
    g::set(nameBox(a), "String", Value(choice->name));
}

void closeDialog(const Args&) {
    if (const Handle fig = dialogFigure()) g::close(fig);
}

Results openDialog(int nargout) {
    const Handle fig = gui::openfig(kModule, gui::OpenPolicy::Reuse);
    g::guidata(fig, g::guihandles(fig));
    Results out;
    if (nargout >= 1) out.emplace_back(Value(fig));
    if (platform::functions().has("centerw")) platform::functions().call("centerw", 0, {Value(kFigureTag)});
    return out;
}

} // namespace

std::string fieldFileText(const Value& table) {
    const std::size_t n = table.isEmpty() ? 0 : table.rows();
    if (n > 0 && (!table.isNumeric() || table.cols() < 4)) TOVRA_RAISE("Index exceeds matrix dimensions.");
    std::string text = "Efar=\n";
    for (std::size_t i = 1; i <= n; ++i)
        text += elementText(table, i, 1) + " " + elementText(table, i, 2) + " " + elementText(table, i, 3) + " " +
                elementText(table, i, 4) + "\n";
    text += "endEfar;";
    return text;
}

void writeFieldFile(const std::string& target, const Value& table) {
    // The whole text first: a table that cannot be written leaves no file.
    const std::string text = fieldFileText(table);
    platform::replaceWithText(fs::path(target), text);
}

Results save_efield(int nargout, const Args& args) {
    if (args.empty()) return openDialog(nargout);
    if (!args[0].isChar()) return {};
    const Args rest(args.begin() + 1, args.end());
    try {
        return platform::functions().call(std::string(kModule) + "/" + args[0].str(), std::max(nargout, 0), rest);
    } catch (const std::exception& e) {
        // The dialog stays open and the program goes on; the console is
        // where this dialog reports.
        std::cerr << e.what() << std::endl;
    }
    return {};
}

void registerRecordFunctions(platform::FunctionTable& table) {
    table.add({"analysisupdate", 0, 1, [](int, const Args&) { return Results{Value(analysisupdate())}; }});
    table.add({kModule, platform::kVarargs, platform::kVarargs, save_efield});
    auto local = [&table](const char* name, void (*body)(const Args&)) {
        table.add({std::string(kModule) + "/" + name, -4, 0, [body](int, const Args& a) {
                       body(a);
                       return Results{};
                   }});
    };
    local("b_save_electric_field_Callback", b_save_electric_field_Callback);
    local("b_save_electric_ok_Callback", closeDialog);
    local("b_save_electric_cancel_Callback", closeDialog);
}

} // namespace graphics
