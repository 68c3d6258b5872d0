// The geometry commands of the main window: new geometry, the choice of its
// kind, editing, viewing and exporting it, and the tolerance editor.
#include "app/main_window.hpp"
#include "app/panels.hpp"
#include "app/tovra.hpp"
#include "app/workflow.hpp"

#include "platform/error.hpp"
#include "platform/gui/dialogs.hpp"

namespace app {

namespace g = platform::graphics;
namespace gui = platform::gui;

namespace {

// A new geometry is designed apart from the project: the radio only starts
// the choice of its kind, and the window opened for it works on an empty
// record of its own. Geometry, feed, currents and results stay as they are
// until that window's OK, so that a Cancel or the close box loses nothing.
void newGeometry(const Args&) {
    mainSet("radiobutton_newgeometry", "Value", Value(1.0));
    mainSet("popreflector", "Enable", Value("on"));
}

// The record a new geometry starts from: no surface, none counted, no
// incident fields.
Value emptyGeometry() { return Value::cellRow({Value(), Value(0.0), Value::cellRow({Value(), Value()})}); }

// Puts the empty record into the working holder of the window just opened
// (an opener that gave no window leaves nothing to fill). A window without
// that holder would design over a copy of the stored geometry: refused.
void startEmpty(const char* window, const char* holder) {
    const Handle fig = editorWindow(window);
    if (!fig) return;
    const Value h = g::findall({Value(fig), Value("Tag"), Value(holder)});
    if (h.numel() != 1) TOVRA_RAISE(std::string("The ") + window + " window has no working geometry record.");
    g::set(h, "UserData", emptyGeometry());
}

void mainReflectorPreset() { callByName("set_parabolic", 0, {Value(1.0), Value(0.0), Value(1.0), Value(1.0)}); }

void chooseKind(const Args&) {
    const bool choosing = numberOr(mainGet("radiobutton_newgeometry", "Value"), 0) != 0;
    const double kind = numberOr(mainGet("popreflector", "Value"), 1);
    disable_all();
    bool opened = false;
    if (choosing) {
        if (kind == 2) {
            openEditor("parabolic", [](const Results&) {
                startEmpty("parabolic", "parabolic_surfacedata");
                mainReflectorPreset();
                callByName("disable_subreflector");
                callByName("plot_parabolic");
            });
            opened = true;
        } else if (kind == 3 || kind == 4) {
            openEditor("parabolic", [kind](const Results&) {
                startEmpty("parabolic", "parabolic_surfacedata");
                mainReflectorPreset();
                callByName("enable_subreflector");
                callByName("set_subreflector", 0,
                           {Value(0.9), Value(kind == 3 ? 2.0 : 0.5), Value(0.0), Value(kind == 3 ? "cass" : "greg")});
                callByName("plot_parabolic");
            });
            opened = true;
        } else if (kind == 5) {
            openEditor("open_surface", [](const Results&) {
                startEmpty("open_surface", "open_surface_surfacedata");
                callByName("set_surface");
            });
            opened = true;
        }
    }
    mainSet("radiobutton_newgeometry", "Value", Value(0.0));
    mainSet("popreflector", "Enable", Value("off"));
    if (!opened) {
        // No window was opened: the project is as it was, and so is the
        // workflow; the radio lets a new choice begin.
        showGeometryKind(elementNumber(mainGet("edit_surface", "UserData"), cells::kGeometryKind, 0));
        workflowFromFlags();
        mainSet("radiobutton_newgeometry", "Enable", Value("on"));
    }
}

void editGeometry(const Args&) {
    const double kind = elementNumber(mainGet("edit_surface", "UserData"), cells::kGeometryKind, 0);
    if (kind == 6) {
        openEditor("open_surface", {"edit_open_surface"});
    } else {
        openEditor("parabolic", {"set_edit_parabolic", "update_subreflector", "plot_parabolic"});
    }
}

void viewGeometry(const Args&) {
    mainSet("tag_plot", "Value", Value(1.0));
    callByName("plot_all");
}

void exportSurfaces(const Args&) {
    // The button stays on while a new geometry is started: without a
    // geometry there is nothing to export.
    if (numberOr(element(mainGet("edit_surface", "UserData"), cells::kSurfaceDefined), 0) == 0) {
        platform::gui::errordlg("No surface defined", "Surface Error");
        return;
    }
    openEditor("save_surfaces", {"set_save_surfaces"});
}

void tolerances(const Args&) {
    openEditor("tolerance", {"set_tolerance"});
}

// A geometry kind from the menu: the same as the new-geometry radio and the
// kind chosen in the popup.
MainCallback menuKind(double kind) {
    return [kind](const Args& a) {
        // Another editor's commit would otherwise overwrite this new design.
        if (editorOpen()) return;
        newGeometry(a);
        mainSet("popreflector", "Value", Value(kind));
        chooseKind(a);
    };
}

MainCallback whenSurfaceDefined(void (*command)(const Args&)) {
    return [command](const Args& a) {
        const Value defined = element(mainGet("edit_surface", "UserData"), cells::kSurfaceDefined);
        if (numberOr(defined, 0) != 0) command(a);
    };
}

} // namespace

void registerGeometryCommands(platform::FunctionTable& table) {
    addMainLocal(table, "radiobutton_newgeometry_Callback", newGeometry);
    addMainLocal(table, "popreflector_Callback", chooseKind);
    addMainLocal(table, "edit_surface_Callback", editGeometry);
    addMainLocal(table, "Tag_gview_surface_Callback", viewGeometry);
    addMainLocal(table, "tag_gsave_surface_Callback", exportSurfaces);
    addMainLocal(table, "Tag_tolerances_Callback", tolerances);
    addMainLocal(table, "Menu_Single_Parabolic_Callback", menuKind(2));
    addMainLocal(table, "Menu_Dual_Cassegrain_Callback", menuKind(3));
    addMainLocal(table, "Menu_Dual_Gregorian_Callback", menuKind(4));
    addMainLocal(table, "Menu_single_file_defined_Callback", menuKind(5));
    addMainLocal(table, "Menu_gview_surface_Callback", whenSurfaceDefined(viewGeometry));
    addMainLocal(table, "Menu_g_save_surface_Callback", whenSurfaceDefined(exportSurfaces));
    addMainLocal(table, "Menu_Tolerance_Callback", whenSurfaceDefined([](const Args& a) {
                     if (!editorOpen()) tolerances(a);
                 }));
}

} // namespace app
