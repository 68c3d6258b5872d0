// The main road walked as a user walks it, through the real windows and every
// function the program registers: design, feed and currents, far and near
// fields in the graphics window, held results, and the project saved, closed
// and opened again.
#include "window_walk.hpp"

#include "../solver/aperture_theory.hpp"

#include "app/project_file.hpp"
#include "app/project_io.hpp"
#include "app/register_all.hpp"
#include "feed/records.hpp"
#include "geometry/mesh.hpp"

#include "platform/eigen.hpp"
#include "platform/error.hpp"
#include "platform/gui/layout.hpp"
#include "platform/progress.hpp"
#include "platform/text.hpp"
#include "platform/render/model.hpp"
#include "platform/render/paint/painter.hpp"
#include "platform/render/view.hpp"

#include "dish_files.hpp"
#include "qt_application.hpp"
#include "../support/picture_viewers.hpp"
#include "tovra_paths.hpp"
#include "tovra_scipy.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <numbers>
#include <sstream>
#include <unistd.h>

namespace apptest {
namespace {

using S = gui::ScriptedFrontend;

// Every record the project file keeps, and what the main window shows of it.
struct Holder {
    const char* tag;
    const char* property;
};
constexpr Holder kHolders[] = {
    {"surfacedata", "UserData"},     {"g_configure", "UserData"},  {"g_configure", "Value"},
    {"tag_text_feed", "Value"},      {"tag_dfeed", "UserData"},    {"feeddata", "UserData"},
    {"text_feed_g", "UserData"},     {"hold_plot_data", "UserData"}, {"pushanalysis", "UserData"},
    {"pushtolerance", "UserData"},   {"text_properties", "UserData"}, {"frame_feeds", "UserData"},
    {"edit_feed", "UserData"},       {"edit_surface", "UserData"}, {"edit_options", "UserData"},
    {"checkboxPO", "Value"},         {"checkboxPTD", "Value"},     {"get_analysis", "String"},
    {"tag_text_geometry", "String"}, {"text_n_surfaces", "String"}, {"n_patch", "String"},
    {"tag_text_feed", "String"},     {"af_nsources", "String"},    {"af_wave", "String"},
};

// Where two values first differ, element by element down through cells:
// empty when they are the same.
std::string firstDifference(const Value& a, const Value& b, const std::string& at) {
    if (a.isCell() && b.isCell()) {
        if (a.dims() != b.dims()) return at + ": the cells differ in size";
        for (std::size_t i = 1; i <= a.numel(); ++i) {
            const std::string d = firstDifference(a.cell(i), b.cell(i), at + "{" + std::to_string(i) + "}");
            if (!d.empty()) return d;
        }
        return {};
    }
    return a == b ? std::string() : at + " differs";
}

class Walk : public WindowWalk {
protected:
    Walk() : WindowWalk("tovra_walk") {}

    void expectNoErrors() const {
        const auto e = errors();
        EXPECT_TRUE(e.empty()) << e.front();
    }

    // The lobe window's cut refined in the interpolation window and saved
    // to the list, which closes the interpolation window.
    static void interpolateAndSave() {
        pressIn("lobe_analysis", "interpolation_button");
        ASSERT_NE(window("interpolation"), 0);
        pressIn("interpolation", "int_calculate_button");
        pressIn("interpolation", "int_save_button");
        ASSERT_EQ(window("interpolation"), 0);
    }

    // New geometry of a kind of the main window's popup (2 single, 3
    // Cassegrain), `edit` fills the geometry window, OK commits it.
    template <class Edit>
    void design(double kind, Edit edit) {
        press("radiobutton_newgeometry");
        choose("popreflector", kind);
        ASSERT_NE(window("parabolic"), 0) << "the geometry window opens";
        edit();
        pressIn("parabolic", "pushokparabolic");
        ASSERT_EQ(window("parabolic"), 0) << "OK closes the geometry window";
        expectNoErrors();
    }

    // A single cos-q feed, `edit` fills the feed window, OK computes the currents.
    template <class Edit>
    void cosqFeed(Edit edit) {
        press("radiobutton_setfeed");
        choose("popupmenu_choosefeed", 2);
        ASSERT_NE(window("array"), 0) << "the cos-q feed window opens";
        edit();
        pressIn("array", "array_ok");
        ASSERT_EQ(window("array"), 0) << "OK closes the feed window";
        expectNoErrors();
        ASSERT_EQ(editFeed().cell(3), Value(1.0)) << "the currents are computed";
    }

    // A computation from the main window's analysis list (far: 1 phi-constant
    // cuts ..., near: 1 Y axis ... 4 XY plane) with the ranges the user types
    // over the window's presets, in the order of its edit boxes; an empty
    // text keeps the preset.
    void analyse(bool far, double kind, const std::vector<std::string>& ranges) {
        const char* win = far ? "analysis_far" : "analysis_near";
        choose(far ? "popupmenu_select_farfield" : "popupmenu_selectnearfield", kind + 1);
        press(far ? "push_far_field" : "push_near_field");
        ASSERT_NE(window(win), 0) << win << " opens";
        const std::string p = far ? "far" : "near";
        const std::string tags[] = {p + "u1", p + "u2", p + "nu", p + "v1", p + "v2", p + "nv",
                                    p + "w1", p + "w2", p + "nw"};
        for (std::size_t i = 0; i < ranges.size(); ++i)
            if (!ranges[i].empty()) typeIn(win, tags[i].c_str(), ranges[i]);
        pressIn(win, far ? "farok" : "nearok");
        ASSERT_EQ(window(win), 0);
        expectNoErrors();
        ASSERT_NE(window("plot_all"), 0) << "the graphics window shows the result";
    }

    // The small dish of dish_files.hpp read from files as the only surface,
    // its feed point at the focus, committed.
    void fileDish(bool woundBackwards) {
        writeDish(dir_, woundBackwards);
        press("radiobutton_newgeometry");
        choose("popreflector", 5);
        frontend->answerFile(dir_ / "dish_nodes.txt");
        frontend->answerFile(dir_ / "dish_triangles.txt");
        pressIn("open_surface", "b_openode_1");
        pressIn("open_surface", "b_opentriangle_1");
        typeIn("open_surface", "e_openfeedz", "2");
        pressIn("open_surface", "b_ok_open");
        ASSERT_EQ(window("open_surface"), 0);
        expectNoErrors();
    }

    // Every holder the project file keeps, as it stands.
    std::vector<Value> projectHolders() const {
        std::vector<Value> out;
        for (const Holder& h : kHolders) out.push_back(get(h.tag, h.property));
        return out;
    }
    // Each holder as it stood, cell for cell.
    void expectProjectAsBefore(const std::vector<Value>& before) const {
        const std::vector<Value> now = projectHolders();
        for (std::size_t i = 0; i < std::size(kHolders); ++i)
            EXPECT_EQ(firstDifference(now[i], before[i], std::string(kHolders[i].tag) + "." + kHolders[i].property), "");
    }

    // The sampled cos^6 pattern of the fixtures as a new feed, its gain
    // computed and committed.
    void fileFeed() {
        press("radiobutton_setfeed");
        choose("popupmenu_choosefeed", 3);
        frontend->answerFile(std::filesystem::path(TOVRA_FIXTURES_DIR) / "feed_pattern_cos6.txt");
        pressIn("feedfile", "b_openfeedfile");
        pressIn("feedfile", "e_feedcomputegain");
        pressIn("feedfile", "b_feedok");
        ASSERT_EQ(window("feedfile"), 0);
    }

    // An editor reopened on the project shows what was typed, and leaving it
    // changes nothing.
    template <class Leave>
    void reopenAndLeave(const char* editButton, const char* editor, const char* field, const char* typed, Leave leave) {
        const std::vector<Value> before = projectHolders();
        press(editButton);
        ASSERT_NE(window(editor), 0);
        EXPECT_EQ(textIn(editor, field), typed) << "the window shows what was typed";
        leave();
        expectProjectAsBefore(before);
    }

    // The field table of the current result.
    Eigen::MatrixXd fieldTable() const { return platform::toMatrix(get("pushanalysis", "UserData").cell(5)); }

    // The number the graphics window shows as the maximum gain.
    static double shownMaximumGain() {
        const std::string s = textIn("plot_all", "t_maxgain");
        const std::string head = "Maximun Gain:", tail = " dbi";
        EXPECT_EQ(s.rfind(head, 0), 0u) << s;
        EXPECT_GE(s.size(), head.size() + tail.size()) << s;
        return platform::str2double(s.substr(head.size(), s.size() - head.size() - tail.size()));
    }

};

// The 3-D pictures of a u-v far field, saved from their windows as PNG, SVG
// and PDF: read back by viewers other than Qt, the vector files hide the box
// edges and grid lines that the surface hides on screen (the PNG). Along each
// of the twelve box edges, where the PNG shows the surface with no dark pixel
// near, the files are no darker than the PNG: a thin spike or a ragged side
// of a real pattern covers the edge behind it in the files too.
class VectorPictures : public Walk {
protected:
    static constexpr int kWidth = 560, kHeight = 420;

    static int lum(QRgb p) { return (qRed(p) + qGreen(p) + qBlue(p)) / 3; }
    static bool grey(QRgb p) {
        return std::max({qRed(p), qGreen(p), qBlue(p)}) - std::min({qRed(p), qGreen(p), qBlue(p)}) < 24;
    }

    // The pixels along the box edges of the figure's 3-D axes, each once.
    static std::vector<QPoint> boxEdgePixels(Handle fig) {
        std::vector<QPoint> out;
        std::set<std::pair<int, int>> seen;
        const platform::render::Figure scene = platform::render::sceneOf(fig);
        for (const platform::render::Axes& axes : scene.axes) {
            const platform::render::Projection proj = platform::render::makeProjection(axes, kWidth, kHeight);
            const auto corners = proj.view.corners();
            for (std::size_t a = 0; a < corners.size(); ++a)
                for (std::size_t b = a + 1; b < corners.size(); ++b) {
                    const Eigen::Vector3d d = corners[a] - corners[b];
                    if ((d.array().abs() > 1e-12).count() != 1) continue; // not an edge
                    const Eigen::Vector3d p = proj.normToPixel(corners[a]), q = proj.normToPixel(corners[b]);
                    const int steps = int(std::ceil(std::hypot(q.x() - p.x(), q.y() - p.y()) * 2)) + 1;
                    for (int s = 0; s <= steps; ++s) {
                        const double t = double(s) / steps;
                        for (int dx = -1; dx <= 1; ++dx)
                            for (int dy = -1; dy <= 1; ++dy) {
                                const int x = int(std::floor(p.x() + t * (q.x() - p.x()))) + dx;
                                const int y = int(std::floor(p.y() + t * (q.y() - p.y()))) + dy;
                                if (x < 3 || y < 3 || x >= kWidth - 3 || y >= kHeight - 3) continue;
                                if (seen.insert({x, y}).second) out.emplace_back(x, y);
                            }
                    }
                }
        }
        return out;
    }

    // Saves the figure at 560 x 420 as PNG, SVG and PDF and compares the
    // vector files, as viewers show them, with the PNG along the box edges.
    void expectEdgesHiddenAsInPng(Handle fig, const std::string& name) {
        SCOPED_TRACE(name);
        g::set(fig, "Units", Value("pixels"));
        g::set(fig, "Position", Value::row({60, 60, kWidth, kHeight}));
        const std::filesystem::path png = dir_ / (name + ".png");
        platform::render::saveFigurePicture(fig, png.string());
        const QImage screen = platform::render::renderFigureObject(fig).convertToFormat(QImage::Format_RGB32);
        const QImage saved = QImage(QString::fromStdString(png.string())).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(saved.size(), QSize(kWidth, kHeight));
        EXPECT_EQ(saved, screen) << "the PNG is the screen";
        const std::vector<QPoint> along = boxEdgePixels(fig);
        ASSERT_GT(along.size(), 1000u) << "the box is drawn in 3-D";
        // Pixels of the surface on screen with no ink within two pixels.
        std::vector<QPoint> covered;
        for (const QPoint& at : along) {
            bool clear = !grey(saved.pixel(at));
            for (int dy = -2; dy <= 2 && clear; ++dy)
                for (int dx = -2; dx <= 2 && clear; ++dx) {
                    const QRgb p = saved.pixel(at.x() + dx, at.y() + dy);
                    clear = !(grey(p) && lum(p) < 160);
                }
            if (clear) covered.push_back(at);
        }
        ASSERT_GT(covered.size(), 100u) << "the surface covers some of the box edges";
        for (const char* ext : {".svg", ".pdf"}) {
            const std::filesystem::path file = dir_ / (name + ext);
            platform::render::saveFigurePicture(fig, file.string());
            std::ostringstream bytes;
            bytes << std::ifstream(file, std::ios::binary).rdbuf();
            if (std::string(ext) == ".pdf") {
                // The image's colour is stored losslessly, with its mask.
                EXPECT_EQ(bytes.str().find("/DCTDecode"), std::string::npos);
                EXPECT_NE(bytes.str().find("/SMask"), std::string::npos);
            } else {
                EXPECT_NE(bytes.str().find("<text"), std::string::npos) << "the labels stay text";
            }
            const QImage viewed = tovra_test::viewedPicture(file, dir_, kWidth, kHeight);
            ASSERT_EQ(viewed.size(), saved.size()) << ext;
            if (const char* keep = std::getenv("TOVRA_RENDER_DUMP")) {
                for (const std::filesystem::path& f : {png, file})
                    std::filesystem::copy_file(f, std::filesystem::path(keep) / f.filename(),
                                               std::filesystem::copy_options::overwrite_existing);
                viewed.save(QString::fromStdString(
                    (std::filesystem::path(keep) / (file.stem().string() + "_" + file.extension().string().substr(1) + ".png")).string()));
            }
            int darker = 0;
            std::ostringstream first;
            for (const QPoint& at : covered) {
                // A viewer may place the picture a pixel off (poppler gives
                // an image one pixel more than its size): the darkest of
                // the PNG's pixels around is the bound.
                int darkest = 255;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        darkest = std::min(darkest, lum(saved.pixel(at.x() + dx, at.y() + dy)));
                if (lum(viewed.pixel(at)) >= darkest - 24) continue;
                if (darker++ == 0) first << "(" << at.x() << ", " << at.y() << ")";
            }
            EXPECT_EQ(darker, 0) << ext << ": " << darker << " of " << covered.size()
                                 << " pixels of the surface over a box edge are darker than on screen, first at "
                                 << first.str();
        }
    }
};

TEST_F(VectorPictures, TheThreeDPicturesOfAUvFieldHideTheBoxAsTheScreenDoes) {
    apptest::application(); // text is drawn with the GUI's fonts
    design(2, [] {});
    cosqFeed([] {});
    analyse(true, 3, {"-0.5", "0.5", "101", "-0.5", "0.5", "101"});
    pressIn("plot_all", "tag_3dview");
    ASSERT_EQ(g::get(in("plot_all", "tag_3dview"), "Value"), Value(1.0));
    pressIn("plot_all", "tag_show");
    const Value separate = g::findobj("Tag", Value("plotsurfaces"));
    ASSERT_GE(separate.numel(), 1u) << "the separate window shows the plot";
    expectEdgesHiddenAsInPng(separate(separate.numel()), "uv_separate");

    // The lobe window's 3-D polar picture of the same record, exported.
    pressIn("plot_all", "hold_plot");
    choose("get_analysis", 2);
    press("tag_processing");
    ASSERT_NE(window("lobe_analysis"), 0);
    pressIn("lobe_analysis", "togglebutton_export");
    const Value pictures = g::findobj("Tag", Value("Picture_Lobe"));
    ASSERT_EQ(pictures.numel(), 1u) << "the exported picture";
    expectEdgesHiddenAsInPng(pictures(1), "uv_lobe_polar");
    expectNoErrors();
}

TEST_F(Walk, CassegrainWithACosqFeedFromDesignToReopenedProject) {
    design(3, [] {});
    EXPECT_EQ(text("tag_text_geometry"), "Dual Cassegrain");
    cosqFeed([] {});
    EXPECT_EQ(text("tag_text_feed"), "Cos-Q");

    // Phi-constant cut through the beam.
    analyse(true, 1, {"", "0", "", "-10", "10", "201"});
    const Eigen::MatrixXd far = fieldTable();
    ASSERT_EQ(far.rows(), 201);
    Eigen::Index peak = 0;
    const double best = far.col(0).maxCoeff(&peak);
    EXPECT_NEAR(shownMaximumGain(), best, 0.01);
    // A 33-wavelength aperture: a pencil beam on the axis, of plausible gain.
    EXPECT_NEAR(-10.0 + 0.1 * double(peak), 0.0, 0.3) << "the main lobe points along the antenna axis";
    EXPECT_GT(best, 35.0);
    EXPECT_LT(best, 41.0);
    EXPECT_GT(best - far.col(0)(0), 15.0) << "the lobe stands well above the cut's ends";
    const std::string farName = "Far Field: Phi constant cuts(0\u00ba) Theta: -10 to 10:201 points.";
    EXPECT_EQ(textIn("plot_all", "Name_plot"), farName) << "the result is named by its summary line";

    // The result written out as a field text file from the main window's
    // Results menu: a keyword line, one line per table row, a closing one.
    ASSERT_EQ(enable("pushsaveEfield"), "on") << "a computed result can be exported";
    press("pushsaveEfield");
    ASSERT_NE(window("save_efield"), 0) << "the export dialog opens";
    const auto fieldFile = dir_ / "phi_cut.txt";
    frontend->answerFile(fieldFile);
    pressIn("save_efield", "b_save_electric_field");
    EXPECT_EQ(textIn("save_efield", "e_save_electric_field"), "phi_cut.txt");
    pressIn("save_efield", "b_save_electric_ok");
    EXPECT_EQ(window("save_efield"), 0);
    expectNoErrors();
    {
        std::ifstream in(fieldFile);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        ASSERT_EQ(lines.size(), 203u);
        EXPECT_EQ(lines.front(), "Efar=");
        EXPECT_EQ(lines.back(), "endEfar;");
        EXPECT_NEAR(platform::str2double(lines[1 + std::size_t(peak)].substr(0, lines[1 + std::size_t(peak)].find(' '))),
                    best, 1e-6);
    }
    pressIn("plot_all", "hold_plot");
    expectNoErrors();

    // Near-field XY plane just in front of the aperture.
    analyse(false, 4, {"", "", "21", "", "", "21", "", "", ""});
    const Eigen::MatrixXd near = fieldTable();
    ASSERT_EQ(near.rows(), 21 * 21);
    EXPECT_NEAR(near.col(0).maxCoeff(), 0.0, 1e-9) << "near-field levels are relative to their maximum";
    // The user names this one.
    typeIn("plot_all", "Name_plot", "Aperture plane");
    pressIn("plot_all", "hold_plot");
    expectNoErrors();

    const Value store = get("hold_plot_data", "UserData");
    ASSERT_EQ(store.rows(), 2u);
    EXPECT_EQ(store.cell(1, 2), Value::row({1, 1}));
    EXPECT_EQ(store.cell(2, 2), Value::row({2, 4}));
    EXPECT_EQ(get("get_analysis", "String"),
              Value::cellColumn({Value("Select Recorded Data"), Value(farName), Value("Aperture plane")}));
    EXPECT_EQ(title().back(), '*');

    // The far-field record again, from the main window's list.
    choose("get_analysis", 2);
    press("push_viewanalysis");
    expectNoErrors();
    EXPECT_EQ(get("pushanalysis", "UserData"), store.cell(1, 3)) << "the record is the current result again";
    EXPECT_EQ(textIn("plot_all", "Name_plot"), farName);
    EXPECT_NEAR(shownMaximumGain(), best, 0.01);

    // Save, New, open again: every holder as it was.
    const std::vector<Value> before = projectHolders();
    const auto file = dir_ / "cassegrain.mat";
    frontend->answerFile(file);
    press("Menu_Save_as");
    expectNoErrors();
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_NE(title().back(), '*') << "saving clears the modified mark";

    press("pushbutton_New");
    expectNoErrors();
    EXPECT_EQ(get("hold_plot_data", "UserData").numel(), 0u);
    EXPECT_EQ(enable("pushsaveEfield"), "off") << "a new project has no result to export";
    EXPECT_EQ(editSurface().cell(2), Value(0.0));

    frontend->answerFile(file);
    press("pushbutton_Open");
    expectNoErrors();
    expectProjectAsBefore(before);
    EXPECT_NE(title().find("cassegrain"), std::string::npos) << title();
    EXPECT_EQ(enable("push_far_field"), "on") << "the opened project is ready for a new analysis";

    // A new result on the opened project is a change worth saving.
    ASSERT_NE(title().back(), '*');
    analyse(true, 2, {});
    EXPECT_EQ(title().back(), '*');
    EXPECT_EQ(global("Save_project"), Value(1.0));
}

// The co-polar curve the graphics window draws: the line whose points are
// the table's first column.
static Handle copolarCurve(std::size_t n) {
    const Value lines = g::findobj({Value(gui::openWindow("plot_all")), Value("Type"), Value("line")});
    for (std::size_t i = 1; i <= lines.numel(); ++i)
        if (g::get(Handle(lines(i)), "XData").numel() == n && g::get(Handle(lines(i)), "Color") == Value::row({0, 0, 1}))
            return Handle(lines(i));
    return 0;
}

TEST_F(Walk, ADescendingCutAndAOneLinePlaneReachTheGraphicsWindow) {
    design(2, [] {});
    cosqFeed([] {});

    // Theta from 10 down to -10: the rows of the rising cut, last first.
    analyse(true, 1, {"", "0", "", "-10", "10", "21"});
    const Eigen::MatrixXd up = fieldTable();
    analyse(true, 1, {"", "0", "", "10", "-10", "21"});
    const Eigen::MatrixXd down = fieldTable();
    ASSERT_EQ(up.rows(), 21);
    ASSERT_EQ(down.rows(), 21);
    for (Eigen::Index k = 0; k < 21; ++k)
        for (Eigen::Index c : {0, 2}) {
            EXPECT_NEAR(down(k, c), up(20 - k, c), 1e-9) << k;
            // A phase means something only where there is a field: the
            // cross-polar column of this symmetric cut is rounding noise.
            if (down(k, c) > -40) {
                EXPECT_NEAR(std::remainder(down(k, c + 1) - up(20 - k, c + 1), 2 * std::numbers::pi), 0.0, 1e-9)
                    << k;
            }
        }
    const Handle curve = copolarCurve(21);
    ASSERT_NE(curve, 0.0) << "the co-polar curve is drawn";
    const Value x = g::get(curve, "XData"), y = g::get(curve, "YData");
    for (std::size_t k = 1; k <= 21; ++k) {
        EXPECT_NEAR(x(k), 10.0 - double(k - 1), 1e-12);
        EXPECT_NEAR(y(k), down(Eigen::Index(k - 1), 0), 1e-12);
    }
    const Handle ax = Handle(g::get(gui::openWindow("plot_all"), "CurrentAxes").scalar());
    const Value xl = g::get(ax, "XLim");
    EXPECT_LT(xl(1), -10);
    EXPECT_GT(xl(2), 10);
    EXPECT_EQ(g::get(Handle(g::get(ax, "XLabel").scalar()), "String").str(), "Theta (deg)");

    // An XY plane of one x is the line of a y cut through the same points.
    choose("popupmenu_selectnearfield", 5);
    press("push_near_field");
    ASSERT_NE(window("analysis_near"), 0);
    const std::string y1 = textIn("analysis_near", "nearv1"), y2 = textIn("analysis_near", "nearv2");
    const std::string z = textIn("analysis_near", "nearw2");
    for (const auto& [tag, typed] : {std::pair{"nearu1", "0"}, std::pair{"nearu2", "0"}, std::pair{"nearnu", "1"},
                                     std::pair{"nearnv", "15"}})
        typeIn("analysis_near", tag, typed);
    EXPECT_EQ(textIn("analysis_near", "nearnu"), "1");
    pressIn("analysis_near", "nearok");
    ASSERT_EQ(window("analysis_near"), 0);
    expectNoErrors();
    const Eigen::MatrixXd line = fieldTable();
    ASSERT_EQ(line.rows(), 15);
    ASSERT_NE(copolarCurve(15), 0.0) << "the line is drawn as a curve";

    analyse(false, 1, {"", "0", "", y1, y2, "15", "", z, ""});
    const Eigen::MatrixXd cut = fieldTable();
    ASSERT_EQ(cut.rows(), 15);
    EXPECT_LT((line - cut).cwiseAbs().maxCoeff(), 1e-9);
}

TEST_F(Walk, TwentyWavelengthParaboloidAgreesWithApertureTheory) {
    constexpr double kDiameter = 20, kFocal = 14, kOffset = 12;
    design(2, [] {
        chooseIn("parabolic", "popunits", 5); // lengths in wavelengths
        typeIn("parabolic", "focal", "14");
        typeIn("parabolic", "offset", "12");
        typeIn("parabolic", "sizex", "20");
        typeIn("parabolic", "sizey", "20");
        chooseIn("parabolic", "nrings", 29); // 30 rings
    });
    EXPECT_EQ(text("tag_text_geometry"), "Single Parabolic");
    EXPECT_EQ(text("n_patch"), "5400");
    cosqFeed([] {
        typeIn("array", "array_taperoff", "10");
        typeIn("array", "array_tapertra", "10");
    });

    analyse(true, 1, {"", "0", "", "-3", "3", "61"});
    const double shown = shownMaximumGain();
    EXPECT_NEAR(shown, fieldTable().col(0).maxCoeff(), 0.01);

    // The feed the window placed, against the efficiencies it gives in theory.
    const Value elements = get("feeddata", "UserData").cell(11);
    const Eigen::Vector2d q = feed::element_pair(elements, 1, feed::element::kExponents);
    const solver_test::ApertureTheory eta = solver_test::apertureTheory(
        feed::CosqElement{feed::element_frame(elements, 1), q(0), q(1), 1}, kFocal, kOffset, kDiameter);
    const double theory =
        10 * std::log10(eta.illumination * eta.spillover * std::pow(std::numbers::pi * kDiameter, 2));
    EXPECT_NEAR(shown, theory, 0.3) << "illumination " << eta.illumination << ", spill-over " << eta.spillover;
}

// The interpreter of a second MAT-file reader (SciPy), or empty.
std::string scipyPython() {
    for (const char* candidate : {TOVRA_SCIPY_PYTHON, "python3"}) {
        if (!*candidate) continue;
        if (std::system((std::string(candidate) + " -c 'import scipy.io' > /dev/null 2>&1").c_str()) == 0)
            return candidate;
    }
    return {};
}

// The standard output of a command.
std::string outputOf(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
    return out;
}

// A dish from files whose triangles are wound the other way faces away from
// a feed at its focus: nothing of it is lit, and the feed's OK says so,
// naming the surface, instead of computing currents that are zero everywhere.
TEST_F(Walk, ADishWoundAwayFromItsFeedIsNamedAtTheFeedOk) {
    ASSERT_NO_FATAL_FAILURE(fileDish(true));
    press("radiobutton_setfeed");
    choose("popupmenu_choosefeed", 2);
    ASSERT_NE(window("array"), 0);
    pressIn("array", "array_ok");
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors().back(),
              "Surface 1 faces away from the feed: the feed sees only the back of its triangles, so none of them is "
              "lit. Reverse the node order of its triangles, or put the feed on the side their normals point to.");
    EXPECT_NE(window("array"), 0) << "the feed window stays open for the user to act";
    EXPECT_EQ(enable("push_far_field"), "off") << "no far field from currents that are not there";
}

// A Gregorian whose focal axis is tilted far, with a subreflector of two
// rings: the tolerance window opens on it and draws the feed axes, whose
// length is the main reflector's rim ellipse.
TEST_F(Walk, AGregorianWithATiltedFocalAxisOpensInTheToleranceWindow) {
    design(2, [] {
        chooseIn("parabolic", "popsubreflector", 3); // Gregorian (ellipsoid)
        g::events::slide(in("parabolic", "slidertiltfocal"), -43.13);
        chooseIn("parabolic", "nringssub", 1); // 2 rings
    });
    const Value surface = get("surfacedata", "UserData").cell(1);
    ASSERT_EQ(surface.rows(), 2u);
    press("Tag_tolerances");
    ASSERT_NE(window("tolerance"), 0);
    expectNoErrors();
    // Three feed-axis lines from row 1's feed point, each as long as the
    // larger semi-axis of row 1's rim: the subreflector's, symmetric about
    // y = 0, where its nodes of least and largest x lie, half their distance
    // apart.
    const geometry::Nodes P = geometry::nodesFromValue(surface.cell(1, 6));
    Eigen::Index least = 0, largest = 0;
    P.col(0).minCoeff(&least);
    P.col(0).maxCoeff(&largest);
    ASSERT_LT(std::abs(P(least, 1)) + std::abs(P(largest, 1)), 1e-12);
    const double length = (P.row(largest) - P.row(least)).norm() / 2;
    const Eigen::Vector3d feed = platform::toVector3(surface.cell(1, 1));
    const Value lines = g::findall({Value(in("tolerance", "tolerance_axes")), Value("Type"), Value("line")});
    std::size_t axes = 0;
    for (std::size_t i = 1; i <= lines.numel(); ++i) {
        const Value x = g::get(lines(i), "XData"), y = g::get(lines(i), "YData"), z = g::get(lines(i), "ZData");
        if (x.numel() != 2) continue;
        ++axes;
        // Display order (y, z, x) of the global frame.
        const Eigen::Vector3d from(z(1), x(1), y(1)), to(z(2), x(2), y(2));
        EXPECT_LT((from - feed).norm(), 1e-9 * (1 + feed.norm()));
        EXPECT_NEAR((to - from).norm(), length, 1e-9 * length);
    }
    EXPECT_EQ(axes, 3u);

    // A row 1 with no node that is a point: refused with a message, and the
    // half-filled window, whose figure is tagged otherwise than its layout,
    // is not left open.
    pressIn("tolerance", "close_tolerance");
    ASSERT_EQ(window("tolerance"), 0);
    Value record = get("surfacedata", "UserData");
    Value rows = record.cell(1);
    rows.setCell(1, 6, platform::fromMatrix(Eigen::MatrixXd::Constant(P.rows(), 3, std::nan(""))));
    record.setCell(1, rows);
    set("surfacedata", "UserData", record);
    press("Tag_tolerances");
    EXPECT_EQ(window("tolerance"), 0);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors().back(), "A node table must hold finite coordinates.");
}

// The warning that the currents are stale, raised by the tolerance window's
// OK after that window has closed, stands over the main window the user is
// back in, not over a picture window left open from before.
TEST_F(Walk, TheWarningAfterToleranceOkStandsOverTheMainWindow) {
    design(2, [] {});
    cosqFeed([] {});
    const Handle leftover = g::figure({Value("Name"), Value("Exported picture")});
    ASSERT_EQ(g::currentFigure(), leftover);
    press("Tag_tolerances");
    ASSERT_NE(window("tolerance"), 0);
    typeIn("tolerance", "feedrotation", "10");
    pressIn("tolerance", "pushbutton_OK");
    ASSERT_EQ(window("tolerance"), 0);
    const auto warnings = frontend->dialogs(gui::DialogInfo::Kind::Message);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].info.title, "Warning");
    EXPECT_EQ(warnings[0].info.parent, main) << "placed over figure " << warnings[0].info.parent << ", the leftover is "
                                             << leftover;
    // A refused step in the open tolerance window: its error stands over it.
    pressIn("array", "array_ok");
    press("Tag_tolerances");
    const Handle tolerance = window("tolerance");
    ASSERT_NE(tolerance, 0);
    g::makeCurrent(leftover);
    // The feed at the focus, the aim point 1 below it: a step of 1 down
    // puts the feed on the aim point, which is refused.
    const Value row1 = get("surfacedata", "UserData").cell(1);
    ASSERT_EQ(platform::toVector3(row1.cell(1, 3)) - platform::toVector3(row1.cell(1, 1)), Eigen::Vector3d(0, 0, -1));
    typeIn("tolerance", "tolerancestep", "1");
    const Handle down = buttonIn(tolerance, "-z", "dfeed_Callback");
    ASSERT_NE(down, 0);
    g::events::press(down);
    const auto refused = frontend->dialogs(gui::DialogInfo::Kind::Error);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].info.parent, tolerance);
}

TEST_F(Walk, AProjectWithEveryKindOfRecordIsReopenedAsItWasSaved) {
    // A designed Cassegrain with a cos-q feed: every far and near cut kind,
    // with few points each.
    design(3, [] { chooseIn("parabolic", "nrings", 2); });
    cosqFeed([] {});
    const std::vector<std::vector<std::string>> far = {
        {"", "0", "", "-10", "10", "21"}, // phi cut
        {"0", "90", "3", "", "5", ""},    // theta cut
        {"-0.1", "0.1", "5", "-0.1", "0.1", "5"},
        {"0", "90", "3", "0", "10", "3"}};
    for (std::size_t k = 0; k < far.size(); ++k) {
        analyse(true, double(k + 1), far[k]);
        pressIn("plot_all", "hold_plot");
    }
    // In front of the subreflector: the vertex of the dish lies at z = 0.
    const std::vector<std::vector<std::string>> near = {
        {"", "", "", "", "", "5", "", "2", ""},     {"", "", "5", "", "", "", "", "2", ""},
        {"", "", "", "", "", "", "1.5", "2.5", "5"}, {"", "", "3", "", "", "3", "", "2", ""},
        {"", "", "3", "", "", "", "1.5", "2.5", "3"}, {"", "", "", "", "", "3", "1.5", "2.5", "3"}};
    for (std::size_t k = 0; k < near.size(); ++k) {
        analyse(false, double(k + 1), near[k]);
        pressIn("plot_all", "hold_plot");
    }

    // A two-element array: a cut and a u-v grid, then the cut re-weighted
    // in the lobe-analysis window and held there, and both refined.
    press("radiobutton_setfeed");
    choose("popupmenu_choosefeed", 4);
    pressIn("array", "array_addnew");
    typeIn("array", "array_feedx", "0.02");
    pressIn("array", "array_ok");
    ASSERT_EQ(window("array"), 0);
    analyse(true, 1, {"", "0", "", "-6", "6", "13"});
    pressIn("plot_all", "hold_plot");
    analyse(true, 3, {"-0.1", "0.1", "5", "-0.1", "0.1", "5"});
    pressIn("plot_all", "hold_plot");
    const std::size_t arrayCut = 11, arrayGrid = 12; // rows of the store
    ASSERT_EQ(get("hold_plot_data", "UserData").rows(), arrayGrid);
    choose("get_analysis", double(arrayCut + 1));
    press("tag_processing");
    ASSERT_NE(window("lobe_analysis"), 0);
    typeIn("lobe_analysis", "re_2", "0.5");
    pressIn("lobe_analysis", "radiobutton_lobehold");
    typeIn("lobe_analysis", "text_lobe_analysis", "Array cut, second element at half weight");
    pressIn("lobe_analysis", "push_hold_lobe");
    expectNoErrors();
    ASSERT_NO_FATAL_FAILURE(interpolateAndSave());
    pressIn("lobe_analysis", "radiobutton_lobeplot");
    chooseIn("lobe_analysis", "lixtbox_lobe_analysis", double(arrayGrid + 1));
    pressIn("lobe_analysis", "interpolation_button");
    ASSERT_NE(window("interpolation_uv"), 0);
    pressIn("interpolation_uv", "intuv_calculate_button");
    pressIn("lobe_analysis", "l_close");
    expectNoErrors();

    // A file-defined feed on the same reflectors.
    fileFeed();
    expectNoErrors();
    analyse(true, 1, {"", "0", "", "-10", "10", "11"});
    pressIn("plot_all", "hold_plot");

    // An aperture feed on the same reflectors.
    press("radiobutton_setfeed");
    choose("popupmenu_choosefeed", 5);
    ASSERT_NE(window("aperture"), 0);
    pressIn("aperture", "ap_ok");
    ASSERT_EQ(window("aperture"), 0);
    expectNoErrors();
    EXPECT_EQ(text("tag_text_feed"), "Aperture");
    analyse(true, 1, {"", "0", "", "-10", "10", "11"});
    pressIn("plot_all", "hold_plot");

    // A dish from files with a cos-q feed, turned in the tolerance editor.
    ASSERT_NO_FATAL_FAILURE(fileDish(false));
    cosqFeed([] {});
    press("Tag_tolerances");
    ASSERT_NE(window("tolerance"), 0);
    typeIn("tolerance", "rsubstep", "2");
    platform::functions().call("tolerance", 0,
                               {Value("rsub_Callback"), Value(in("tolerance", "pushbutton_OK")), Value(),
                                g::guidata(window("tolerance")), Value(1.0), Value("x")});
    typeIn("tolerance", "feedrotation", "10");
    pressIn("tolerance", "pushbutton_OK");
    ASSERT_NE(window("array"), 0) << "the feed window is back for the currents of the turned dish";
    pressIn("array", "array_ok");
    expectNoErrors();
    analyse(true, 1, {"", "0", "", "-10", "10", "11"});
    pressIn("plot_all", "hold_plot");
    expectNoErrors();

    // Ten cuts of the Cassegrain, two array results, the re-weighted one,
    // two refinements, the file feed's cut, the aperture's and the dish's.
    const Value store = get("hold_plot_data", "UserData");
    ASSERT_EQ(store.rows(), 18u);
    const std::vector<Value> kinds = {
        Value::row({1, 1}), Value::row({1, 2}), Value::row({1, 3}), Value::row({1, 4}), Value::row({2, 1}),
        Value::row({2, 2}), Value::row({2, 3}), Value::row({2, 4}), Value::row({2, 5}), Value::row({2, 6}),
        Value::row({1, 1}), Value::row({1, 3}), Value::row({1, 1}), Value::row({1, 1}), Value::row({1, 3}),
        Value::row({1, 1}), Value::row({1, 1}), Value::row({1, 1})};
    for (std::size_t r = 1; r <= store.rows(); ++r) EXPECT_EQ(store.cell(r, 2), kinds[r - 1]) << "record " << r;
    EXPECT_EQ(store.cell(13, 1), Value("Array cut, second element at half weight"));
    EXPECT_NE(store.cell(13, 3).cell(5), store.cell(11, 3).cell(5)) << "the re-weighted cut is a field of its own";
    EXPECT_EQ(get("pushtolerance", "UserData"), Value::cellRow({Value(1.0)})) << "the feed turned about its axis";

    const std::vector<Value> before = projectHolders();
    const auto file = dir_ / "every_record.mat";
    frontend->answerFile(file);
    press("Menu_Save_as");
    expectNoErrors();
    press("pushbutton_New");
    frontend->answerFile(file);
    press("pushbutton_Open");
    expectNoErrors();
    expectProjectAsBefore(before);

    // The same file through a second reader.
    const std::string python = scipyPython();
    if (python.empty()) GTEST_SKIP() << "no Python with SciPy to read the file a second time";
    std::ofstream(dir_ / "read.py") << R"(import sys
import scipy.io
# Texts are stored as UTF-16 code units; SciPy decodes them with the
# system's codec unless told.
p = scipy.io.loadmat(sys.argv[1], uint16_codec="utf-16")["project_data"]
print(p.shape[0], p.shape[1])
store = p[0, 7]
print(store.shape[0])
for r in range(store.shape[0]):
    table = store[r, 2][0, 4]
    print(store[r, 0][0])
    numbers = list(store[r, 1].ravel()) + [table.shape[0], table.shape[1], table[0, 0], table[-1, -1]]
    print(" ".join(repr(float(x)) for x in numbers))
)";
    const std::string out = outputOf("PYTHONIOENCODING=utf-8 " + python + " " + (dir_ / "read.py").string() + " " + file.string());
    std::istringstream lines(out);
    std::string line;
    ASSERT_TRUE(std::getline(lines, line)) << out;
    EXPECT_EQ(line, "1 11");
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, std::to_string(store.rows()));
    for (std::size_t r = 1; r <= store.rows(); ++r) {
        ASSERT_TRUE(std::getline(lines, line)) << "record " << r;
        EXPECT_EQ(line, store.cell(r, 1).str()) << "record " << r;
        ASSERT_TRUE(std::getline(lines, line)) << "record " << r;
        std::istringstream numbers(line);
        std::vector<double> read;
        for (std::string word; numbers >> word;) read.push_back(std::strtod(word.c_str(), nullptr));
        const Value kind = store.cell(r, 2), table = store.cell(r, 3).cell(5);
        const std::vector<double> want = {kind(1), kind(2), double(table.rows()), double(table.cols()), table(1),
                                          table(table.numel())};
        EXPECT_EQ(read, want) << "record " << r << ": " << line;
    }
}


// Saved at every state the program reaches and opened in a freshly started
// program: every record as it was saved, and the next step taken on the
// opened project. The steps cover every geometry and feed kind, the analysis
// windows opened and left, computed cuts and grids, held, renamed, deleted
// and interpolated records, a new geometry over held results, the tolerance
// editor, and every new-geometry and new-feed window cancelled or closed over
// a defined project, which must leave the project as it was.
class SaveEveryState : public Walk {
protected:
    // Save As, then a fresh program (object model and globals anew) opens
    // the file: every holder as it was saved, and the file as a value.
    void saveAndReopen(const std::string& step) {
        SCOPED_TRACE(step);
        expectNoErrors();
        const std::vector<Value> before = projectHolders();
        const Value saved = app::gatherProject();
        const auto file = dir_ / "state.mat";
        frontend->answerFile(file);
        press("Menu_Save_as");
        ASSERT_TRUE(errors().empty()) << "saving: " << errors().front();
        try {
            EXPECT_EQ(app::readProjectFile(file), saved) << "the file holds what the program held";
        } catch (const platform::RuntimeError& e) {
            FAIL() << "the program refuses its own file: " << e.what();
        }
        g::resetAll();
        platform::globals().reset();
        start();
        frontend->answerFile(file);
        press("pushbutton_Open");
        ASSERT_TRUE(errors().empty()) << "opening: " << errors().front();
        EXPECT_EQ(window("error_file"), 0) << "no file-error window";
        EXPECT_NE(title().find("state"), std::string::npos) << "the file is the open project: " << title();
        expectProjectAsBefore(before);
        EXPECT_EQ(app::gatherProject(), saved);
    }

    // The editors a user leaves without OK, with the button or the close box.
    void leave(const char* win, const char* cancelButton, bool closeBox) {
        ASSERT_NE(window(win), 0) << win << " opens";
        if (closeBox || !cancelButton)
            g::close(window(win));
        else
            pressIn(win, cancelButton);
        ASSERT_EQ(window(win), 0) << win << " closes";
    }

    // The project and the workflow as the main window shows them.
    struct Shown {
        std::vector<Value> holders;
        std::string far, near, feed;
    };
    Shown shown() const {
        return {projectHolders(), enable("push_far_field"), enable("push_near_field"), enable("radiobutton_setfeed")};
    }
    void expectShownAsBefore(const Shown& before, const std::string& what) const {
        SCOPED_TRACE(what);
        expectProjectAsBefore(before.holders);
        EXPECT_EQ(enable("push_far_field"), before.far);
        EXPECT_EQ(enable("push_near_field"), before.near);
        EXPECT_EQ(enable("radiobutton_setfeed"), before.feed);
        EXPECT_TRUE(errors().empty()) << errors().front();
    }

    // Every new-geometry and new-feed window, and the tolerance editor,
    // opened over the defined project and left without OK.
    void cancelEveryEditor() {
        struct Road {
            const char* what;
            std::function<void()> open;
            const char* win;
            const char* cancel;
        };
        auto newGeometry = [this](double kind) {
            return [this, kind] {
                press("radiobutton_newgeometry");
                choose("popreflector", kind);
            };
        };
        auto newFeed = [this](double kind) {
            return [this, kind] {
                press("radiobutton_setfeed");
                choose("popupmenu_choosefeed", kind);
            };
        };
        const Road roads[] = {
            {"new single paraboloid", newGeometry(2), "parabolic", "close_parabolic"},
            {"new Cassegrain", newGeometry(3), "parabolic", "close_parabolic"},
            {"new Gregorian", newGeometry(4), "parabolic", "close_parabolic"},
            {"new file-defined geometry", newGeometry(5), "open_surface", "b_cancel_open"},
            {"new geometry from the menu", [this] { press("Menu_Dual_Cassegrain"); }, "parabolic", "close_parabolic"},
            {"new file geometry from the menu", [this] { press("Menu_single_file_defined"); }, "open_surface",
             "b_cancel_open"},
            {"new cos-q feed", newFeed(2), "array", "pushbutton_cancel_array"},
            {"new file feed", newFeed(3), "feedfile", nullptr},
            {"new array", newFeed(4), "array", "pushbutton_cancel_array"},
            {"new aperture feed", newFeed(5), "aperture", nullptr},
            {"new cos-q feed from the menu", [this] { press("Menu_fcosq"); }, "array", "pushbutton_cancel_array"},
            {"tolerances", [this] { press("Tag_tolerances"); }, "tolerance", "close_tolerance"},
        };
        for (const Road& r : roads)
            for (bool closeBox : {false, true}) {
                if (!r.cancel && !closeBox) continue;
                const std::string what = std::string(r.what) + (closeBox ? ", close box" : ", Cancel");
                const Shown before = shown();
                r.open();
                ASSERT_NO_FATAL_FAILURE(leave(r.win, r.cancel, closeBox)) << what;
                expectShownAsBefore(before, what);
            }
    }

    // A far cut through the beam and the gain the graphics window shows.
    double farCutGain() {
        analyse(true, 1, {"", "0", "", "-4", "4", "9"});
        return shownMaximumGain();
    }

    // A held record shown again, so that the graphics window is open.
    void showHeld(std::size_t row) {
        choose("get_analysis", double(row + 1));
        press("push_viewanalysis");
        ASSERT_NE(window("plot_all"), 0);
    }

    // Nothing of the design it replaced is left in the committed record:
    // its surfaces only, and no incident fields of the old feed.
    void expectOnlyTheNewDesign(std::size_t surfaces) const {
        const Value a = get("surfacedata", "UserData");
        EXPECT_EQ(a.cell(2), Value(double(surfaces)));
        EXPECT_EQ(a.cell(1).rows(), surfaces);
        EXPECT_EQ(a.cell(3), Value::cellRow({Value(), Value()}));
    }

    double gain_ = 0;
};

TEST_F(SaveEveryState, EveryStateOpensAgainAsItWasSaved) {
    struct Step {
        const char* what;
        std::function<void()> act;
    };
    const Step steps[] = {
        {"new project", [] {}},
        {"single paraboloid designed",
         [this] {
             design(2, [] {
                 typeIn("parabolic", "focal", "1.3");
                 chooseIn("parabolic", "nrings", 2);
             });
         }},
        {"the design edited and left", [this] {
             reopenAndLeave("edit_surface", "parabolic", "focal", "1.3",
                            [] { pressIn("parabolic", "close_parabolic"); });
         }},
        {"cos-q feed", [this] { cosqFeed([] { typeIn("array", "array_taperoff", "12"); }); }},
        {"the feed edited and left", [this] {
             reopenAndLeave("edit_feed", "array", "array_taperoff", "12",
                            [] { pressIn("array", "pushbutton_cancel_array"); });
         }},
        {"every new-geometry and new-feed window left over the feed", [this] { cancelEveryEditor(); }},
        {"far-field window opened and left", [this] {
             choose("popupmenu_select_farfield", 2);
             press("push_far_field");
             leave("analysis_far", nullptr, true);
         }},
        {"near-field window opened and left", [this] {
             choose("popupmenu_selectnearfield", 5);
             press("push_near_field");
             leave("analysis_near", nullptr, true);
         }},
        {"far cut", [this] { gain_ = farCutGain(); }},
        {"the same cut on the opened project", [this] {
             EXPECT_NEAR(farCutGain(), gain_, 1e-9) << "the opened project gives the gain it gave";
             pressIn("plot_all", "hold_plot");
         }},
        {"u-v grid held", [this] {
             analyse(true, 3, {"-0.1", "0.1", "3", "-0.1", "0.1", "3"});
             pressIn("plot_all", "hold_plot");
         }},
        {"near plane held", [this] {
             analyse(false, 4, {"", "", "3", "", "", "3", "", "0.7", ""});
             typeIn("plot_all", "Name_plot", "plane");
             pressIn("plot_all", "hold_plot");
         }},
        {"a held record renamed", [this] {
             showHeld(1);
             pressIn("plot_all", "rename_data");
             chooseIn("plot_all", "list_plot", 2);
             typeIn("plot_all", "Name_plot", "renamed cut");
             pressIn("plot_all", "list_delete");
             EXPECT_EQ(get("hold_plot_data", "UserData").cell(1, 1), Value("renamed cut"));
         }},
        {"a held record deleted", [this] {
             showHeld(1);
             pressIn("plot_all", "Del_userdata");
             chooseIn("plot_all", "list_plot", 3);
             pressIn("plot_all", "list_delete");
             ASSERT_EQ(get("hold_plot_data", "UserData").rows(), 2u);
             EXPECT_EQ(get("hold_plot_data", "UserData").cell(2, 1), Value("plane"));
         }},
        {"a cut interpolated and saved", [this] {
             choose("get_analysis", 2);
             press("tag_processing");
             ASSERT_NE(window("lobe_analysis"), 0);
             ASSERT_NO_FATAL_FAILURE(interpolateAndSave());
             pressIn("lobe_analysis", "l_close");
             EXPECT_EQ(get("hold_plot_data", "UserData").rows(), 3u);
         }},
        {"the design edited over the held results", [this] {
             press("edit_surface");
             ASSERT_NE(window("parabolic"), 0);
             EXPECT_EQ(textIn("parabolic", "focal"), "1.3");
             typeIn("parabolic", "focal", "1.4");
             pressIn("parabolic", "pushokparabolic");
             ASSERT_EQ(window("parabolic"), 0);
             EXPECT_EQ(get("hold_plot_data", "UserData").rows(), 3u) << "held results stay";
             EXPECT_EQ(get("pushanalysis", "UserData").numel(), 1u) << "the aperture box alone";
         }},
        {"Cassegrain designed over the held results", [this] {
             design(3, [] { chooseIn("parabolic", "nrings", 2); });
             EXPECT_EQ(get("hold_plot_data", "UserData").rows(), 3u) << "held results stay";
             expectOnlyTheNewDesign(2);
         }},
        {"array over the Cassegrain", [this] {
             press("radiobutton_setfeed");
             choose("popupmenu_choosefeed", 4);
             pressIn("array", "array_addnew");
             typeIn("array", "array_feedx", "0.02");
             pressIn("array", "array_ok");
             ASSERT_EQ(window("array"), 0);
         }},
        {"every new-geometry and new-feed window left over the array", [this] { cancelEveryEditor(); }},
        {"array cut", [this] { analyse(true, 1, {"", "0", "", "-4", "4", "9"}); }},
        {"Gregorian designed", [this] { design(4, [] { chooseIn("parabolic", "nrings", 2); }); }},
        {"aperture feed", [this] {
             press("radiobutton_setfeed");
             choose("popupmenu_choosefeed", 5);
             ASSERT_NE(window("aperture"), 0);
             pressIn("aperture", "ap_ok");
             ASSERT_EQ(window("aperture"), 0);
         }},
        {"aperture cut", [this] { analyse(true, 1, {"", "0", "", "-4", "4", "9"}); }},
        {"file feed", [this] {
             fileFeed();
         }},
        {"every new-geometry and new-feed window left over the file feed", [this] { cancelEveryEditor(); }},
        {"file-feed cut", [this] { analyse(true, 1, {"", "0", "", "-4", "4", "9"}); }},
        {"file-defined dish", [this] {
             fileDish(false);
             expectOnlyTheNewDesign(1);
         }},
        {"the dish edited and left", [this] {
             reopenAndLeave("edit_surface", "open_surface", "e_openfeedz", "2",
                            [] { g::close(window("open_surface")); });
         }},
        {"cos-q feed on the dish", [this] { cosqFeed([] {}); }},
        {"every new-geometry and new-feed window left over the dish", [this] { cancelEveryEditor(); }},
        {"tolerances applied", [this] {
             press("Tag_tolerances");
             ASSERT_NE(window("tolerance"), 0);
             typeIn("tolerance", "feedrotation", "10");
             pressIn("tolerance", "pushbutton_OK");
             ASSERT_NE(window("array"), 0) << "the feed window is back for the currents of the turned dish";
             pressIn("array", "array_ok");
         }},
        {"every new-geometry and new-feed window left over the turned dish", [this] { cancelEveryEditor(); }},
        {"a new feed on the turned dish", [this] {
             const Value a = get("surfacedata", "UserData");
             const Value back = a.cell(4);
             ASSERT_NE(a.cell(1).cell(1, 2), back.cell(2)) << "the tolerance editor turned the feed";
             cosqFeed([] {});
             const Value now = get("surfacedata", "UserData");
             for (std::size_t c = 1; c <= 3; ++c)
                 EXPECT_EQ(now.cell(1).cell(1, c), back.cell(c)) << "a new feed starts where the design put it";
         }},
        {"dish cut", [this] { gain_ = farCutGain(); }},
        {"the dish cut on the opened project", [this] { EXPECT_NEAR(farCutGain(), gain_, 1e-9); }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        ASSERT_NO_FATAL_FAILURE(s.act());
        ASSERT_NO_FATAL_FAILURE(saveAndReopen(s.what));
        if (HasFailure()) FAIL() << "stopped after: " << s.what;
    }
}

} // namespace
} // namespace apptest
