#include "app/project_commands.hpp"

#include "app/dialogs.hpp"
#include "app/main_window.hpp"
#include "app/pictures.hpp"
#include "app/project_io.hpp"
#include "app/tovra.hpp"
#include "app/workflow.hpp"

#include "platform/gui/dialogs.hpp"
#include "platform/gui/layout.hpp"
#include "platform/gui/url.hpp"

#include <exception>

namespace app {

namespace g = platform::graphics;
namespace gui = platform::gui;

namespace {

// The project file functions are reached by name, as every window reaches
// them; a write that fails raises, and the command stops there.
void writeProject(const std::string& path) { callByName("save_projectm", 0, {Value(path)}); }

void openProject() { callByName("open_projectm"); }

// The project picture, shown when a project is started.
void showProjectPicture() {
    const Value frame = mainObjects("frame88");
    if (frame.isEmpty()) return;
    if (auto picture = readPicture(kProjectPicture)) {
        mainSet("frame88", "Visible", Value("on"));
        showPicture(frame(1), *picture, 38.5);
    }
}

void menuNew(const Args& a) {
    if (settleChanges(a) == Settled::Cancel) return;
    // An editor left open would commit the old design into the new project,
    // and the graphics window would go on showing the old results.
    closeEditors();
    closeGraphicsWindow();
    showProjectPicture();
    tovra_new_init();
    global("New_project") = Value(1.0);
}

void menuOpen(const Args& a) {
    if (settleChanges(a) == Settled::Cancel) return;
    openProject();
}

void menuClose(const Args& a) {
    const Settled s = settleChanges(a);
    if (s == Settled::Cancel) return;
    if (s == Settled::Discard) global("Save_project") = Value(0.0);
    global("New_project") = Value(0.0);
}

// Both exit commands close the main window; its close request asks the save
// question (when the project is modified) and then the exit question.
void exitTovra(const Args&) {
    if (const Handle fig = mainWindow()) g::close(fig);
}

void help(const Args&) {
    // The page is compiled in; the browser gets a copy on disk.
    std::filesystem::path page;
    try {
        page = gui::resourceOnDisk("help.html");
    } catch (const std::exception& e) {
        gui::msgbox(std::string("The help page cannot be read: ") + e.what(), "Help", "help");
        return;
    }
    // Without a browser the button would do nothing visible; the page can
    // still be read where it lies.
    if (!gui::openUrl(gui::fileUrl(page)))
        gui::msgbox("No browser could open the help page. It is at:\n" + page.string(), "Help", "help");
}

void about(const Args&) { (void)ver_logotipo(0, {}); }

} // namespace

Settled settleChanges(const Args&) {
    if (saveState() == 0) return Settled::Clean;
    const std::string answer = askSave();
    const char c = answer.empty() ? '\0' : answer[0];
    if (c == 'Y') return saveProject() ? Settled::Saved : Settled::Cancel;
    if (c == 'N') return Settled::Discard;
    // "C", and any answer that names none of the three, keep the project.
    return Settled::Cancel;
}

bool saveProject() {
    if (saveState() == 0) return true;
    const Value name = global("project_name");
    if (!name.isChar() || name.str() == " ") return saveProjectAs();
    writeProject(name.str());
    if (saveState() == 1) {
        const Value title = mainGet(kMainTag, "Name");
        std::string t = title.isChar() ? title.str() : std::string();
        if (!t.empty() && t.back() == '*') t.pop_back();
        mainSet(kMainTag, "Name", Value(t));
    }
    global("Save_project") = Value(0.0);
    return true;
}

bool saveProjectAs() {
    // A name typed without ".mat" would give a file that Open's filter hides.
    const auto choice = gui::uiputfile(projectFilters(), "Pick a file", true);
    if (!choice) return false;
    const std::string path = choice->folder + choice->name;
    writeProject(path);
    global("P_Path") = Value(choice->folder);
    global("P_Name") = Value(choice->name);
    global("project_name") = Value(path);
    global("Save_project") = Value(0.0);
    const Value program = global("version1_name");
    mainSet(kMainTag, "Name", Value((program.isChar() ? program.str() : std::string()) + " : " + choice->name));
    return true;
}

void registerProjectCommands(platform::FunctionTable& table) {
    addMainLocal(table, "Menu_New_Callback", menuNew);
    addMainLocal(table, "pushbutton_New_Callback", menuNew);
    addMainLocal(table, "Menu_Open_Callback", menuOpen);
    addMainLocal(table, "pushbutton_Open_Callback", menuOpen);
    addMainLocal(table, "Menu_Save_Callback", [](const Args&) { (void)saveProject(); });
    addMainLocal(table, "Menu_Save_as_Callback", [](const Args&) { (void)saveProjectAs(); });
    addMainLocal(table, "Menu_Close_Callback", menuClose);
    addMainLocal(table, "exit_tovra_Callback", exitTovra);
    addMainLocal(table, "Menu_Exit_TOVRA_Callback", exitTovra);
    addMainLocal(table, "pushbutton_Help_Callback", help);
    addMainLocal(table, "Menu_help_Callback", help);
    addMainLocal(table, "openweb_Callback", help);
    addMainLocal(table, "push_about_tovra_Callback", about);
    addMainLocal(table, "Menu_about_tovra_Callback", about);
}

} // namespace app
