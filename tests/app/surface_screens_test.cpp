// The file-surface window and the export window through the real Qt front
// end and renderer: a dish read from files, committed, then shown in the
// export window. With TOVRA_SHOTS naming a folder the pictures are kept.

#include "screen_test.hpp"


namespace g = platform::graphics;
namespace gui = platform::gui;

namespace {

using SurfaceScreens = apptest::ScreenTest;

} // namespace

// Runs the file-surface window from an empty form to a committed dish, exports that dish, then
// starts a second geometry with a faulty node file. The steps build on one another: the export
// needs the geometry that OK commits, so the ASSERTs on window handles, 0 meaning closed, stop the
// test where going on would make no sense.
TEST_F(SurfaceScreens, FileSurfaceAndExportWindowsAreDrawn) {
    startProgram();
    apptest::writeDish(dir_);

    g::events::press(in("tovra", "pushbutton_New"));
    g::events::press(in("tovra", "radiobutton_newgeometry"));
    g::events::choose(in("tovra", "popreflector"), 5);
    ASSERT_NE(window("open_surface"), 0);
    look("open_surface", "20_file_surfaces_new", 24);
    // The answers stand in for the user's choices in the file dialogs and are listed in the order
    // of the two presses below, nodes first and triangles second. Swapping either pair would hand
    // a file to the wrong reader.
    files_->answers = {dir_ / "dish_nodes.txt", dir_ / "dish_triangles.txt"};
    g::events::press(in("open_surface", "b_openode_1"));
    g::events::press(in("open_surface", "b_opentriangle_1"));
    g::events::type(in("open_surface", "e_openfeedz"), "2");
    EXPECT_EQ(g::get(in("open_surface", "b_ok_open"), "Enable").str(), "on");
    // The field is compared as text, so its rounding to four decimals is part of what is checked.
    EXPECT_EQ(g::get(in("open_surface", "b_opensubtended_x"), "String").str(), "0.9273");
    look("open_surface", "21_file_surfaces_loaded", 24);
    g::events::press(in("open_surface", "b_ok_open"));
    ASSERT_EQ(window("open_surface"), 0);

    g::events::press(in("tovra", "tag_gsave_surface"));
    ASSERT_NE(window("save_surfaces"), 0);
    look("save_surfaces", "22_export_surfaces", 24);
    g::events::press(in("save_surfaces", "b_saveok_mainsub"));
    EXPECT_EQ(window("save_surfaces"), 0);

    // The warning a node file with four-number lines brings.
    std::ofstream(dir_ / "four.txt") << "node=\n0 0 1 7\n1 0 1\n0 1 1 7\nendnode;";
    g::events::press(in("tovra", "radiobutton_newgeometry"));
    g::events::choose(in("tovra", "popreflector"), 5);
    files_->answers = {dir_ / "four.txt"};
    g::events::press(in("open_surface", "b_openode_1"));
    const g::Handle warning = gui::openWindow("warning_file");
    ASSERT_NE(warning, 0);
    // Two of the three node lines carry a fourth number, "0 0 1 7" and "0 1 1 7"; "1 0 1" does
    // not, hence a count of 2. The whole sentence is compared, so its wording must match the
    // program's letter for letter.
    EXPECT_EQ(g::get(gui::findInFigure(warning, "saveopenwarning"), "String").str(),
              "2 warning(s) found.It is possible that wrong value have been load.");
    look("warning_file", "23_file_warning", 24);
}

// A new file-defined geometry begun over a committed one and cancelled: the
// main window still shows the committed dish, ready for its feed.
TEST_F(SurfaceScreens, ACancelledNewGeometryLeavesTheDishShown) {
    startProgram();
    apptest::writeDish(dir_);
    g::events::press(in("tovra", "pushbutton_New"));
    g::events::press(in("tovra", "radiobutton_newgeometry"));
    g::events::choose(in("tovra", "popreflector"), 5);
    files_->answers = {dir_ / "dish_nodes.txt", dir_ / "dish_triangles.txt"};
    g::events::press(in("open_surface", "b_openode_1"));
    g::events::press(in("open_surface", "b_opentriangle_1"));
    g::events::type(in("open_surface", "e_openfeedz"), "2");
    g::events::press(in("open_surface", "b_ok_open"));
    ASSERT_EQ(window("open_surface"), 0);
    // Takes a snapshot of three texts of the main window, so that one comparison covers them all.
    // The patch count comes last, at index 2, which the check below relies on.
    auto shown = [this] {
        std::vector<std::string> s;
        for (const char* t : {"tag_text_geometry", "text_n_surfaces", "n_patch"})
            s.push_back(g::get(in("tovra", t), "String").str());
        return s;
    };
    const auto before = shown();
    // Shows that the snapshot holds a loaded dish; without it, equally blank texts before and
    // after would pass.
    EXPECT_EQ(before[2], "128");

    // Both ways out are tried, the Cancel button first and then the window's close box. The second
    // pass starts from what the first left behind, so a cancel that spoils the main window's state
    // can show there too.
    for (const bool closeBox : {false, true}) {
        g::events::press(in("tovra", "radiobutton_newgeometry"));
        g::events::choose(in("tovra", "popreflector"), 5);
        ASSERT_NE(window("open_surface"), 0);
        if (closeBox) g::close(window("open_surface"));
        else g::events::press(in("open_surface", "b_cancel_open"));
        ASSERT_EQ(window("open_surface"), 0);
        EXPECT_EQ(shown(), before);
        EXPECT_EQ(g::get(in("tovra", "radiobutton_setfeed"), "Enable").str(), "on") << "the dish takes a feed";
    }
    look("tovra", "24_main_after_cancelled_new_geometry", 24);
}
