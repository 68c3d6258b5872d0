// The surface export window: the surface number, the preview and the three
// writers, on a geometry committed through the file-surface window.
#include "file_surface_fixture.hpp"

#include "platform/eigen.hpp"

#include "../support/comma_locale.hpp"

#include <fstream>
#include <sstream>

using namespace fsw_test;

namespace {

std::string contents(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

class ExportWindow : public SurfaceWindows {
protected:
    void SetUp() override {
        SurfaceWindows::SetUp();
        openNew();
        loadPlate("a");
        press("checkbox3");
        press("pushbutton6");
        loadPlate("b", 0.1);
        press("b_ok_open");
    }
    g::Handle open() {
        auto& t = platform::functions();
        t.call("save_surfaces", 0, {});
        t.call("set_save_surfaces", 0, {});
        return gui::openWindow("save_surfaces");
    }
    g::Handle ctl(const char* tag) const { return gui::findInFigure(gui::openWindow("save_surfaces"), tag); }
    std::string str(const char* tag) const { return g::get(ctl(tag), "String").str(); }
    // The patches of the preview, in drawing order, with their colours.
    std::vector<Value> patchColours() const {
        std::vector<Value> out;
        const Value hs = g::findobj({Value(ctl("save_axes")), Value("Type"), Value("patch")});
        for (double h : hs.toVector()) out.push_back(g::get(h, "FaceVertexCData"));
        std::reverse(out.begin(), out.end());
        return out;
    }
};

TEST_F(ExportWindow, SurfaceNumberRule) {
    const g::Handle fig = open();
    ASSERT_NE(fig, 0);
    EXPECT_EQ(g::get(fig, "Tag").str(), "save_surfaces") << "a tag of its own";
    EXPECT_EQ(str("active_surface"), "1");
    EXPECT_EQ(patchColours(), (std::vector<Value>{Value::row({1, 0, 0}), Value::row({0, 0, 1})}));
    for (const char* typed : {"0", "-1", "3", "", "1 2", "abc", "1.5", "NaN", "Inf"}) {
        g::events::type(ctl("active_surface"), typed);
        EXPECT_EQ(str("active_surface"), "1") << typed;
    }
    g::events::type(ctl("active_surface"), " 2 ");
    EXPECT_EQ(str("active_surface"), "2");
    EXPECT_EQ(patchColours(), (std::vector<Value>{Value::row({1, 0, 0}), Value::row({0, 0, 1})}));
    EXPECT_EQ(g::findobj({Value(ctl("save_axes")), Value("Type"), Value("patch")}).numel(), 2u)
        << "nothing of the earlier picture stays";

    // Opening again reuses the window and starts on surface 1.
    EXPECT_EQ(open(), fig);
    EXPECT_EQ(str("active_surface"), "1");
    EXPECT_EQ(g::findobj("Tag", Value("save_surfaces")).numel(), 1u);
}

TEST_F(ExportWindow, WritersWriteTheChosenSurfaceExactly) {
    const std::vector<Value> before = holders();
    open();
    g::events::type(ctl("active_surface"), "2");
    script.answerFile(dir / "out");
    g::events::press(ctl("b_savenodefile_main"));
    EXPECT_EQ(str("t_savenodefile"), "out");
    const Eigen::MatrixXd P = platform::toMatrix(stand.get("surfacedata", "UserData").cell(1).cell(2, 6));
    EXPECT_EQ(geometry::readSurfaceFile(dir / "out.txt", geometry::SurfaceFileKind::Node).rows, P);
    EXPECT_EQ(contents(dir / "out.txt").substr(0, 12), "node=\n-0.9 -");

    // A name that already ends in .txt gets no second extension.
    script.answerFile(dir / "tri.txt");
    g::events::press(ctl("b_savetrianglefile_main"));
    EXPECT_EQ(contents(dir / "tri.txt"), plateTriangles());
    EXPECT_FALSE(std::filesystem::exists(dir / "tri.txt.txt"));

    script.answerFile(dir / "c");
    g::events::press(ctl("b_savecontourfile_main"));
    EXPECT_EQ(contents(dir / "c"), "contour=\n3\n4\n5 \nendcontour;");

    // Cancel writes nothing and keeps the name shown.
    script.answerFile(std::nullopt);
    g::events::press(ctl("b_savenodefile_main"));
    EXPECT_EQ(str("t_savenodefile"), "out");
    // A folder that does not exist: the message, with the file and the
    // system's reason, nothing else.
    script.answerFile(dir / "missing" / "x");
    g::events::press(ctl("b_savenodefile_main"));
    EXPECT_NE(lastError().find((dir / "missing" / "x.txt").string()), std::string::npos) << lastError();
    EXPECT_NE(lastError().find(": No such file or directory"), std::string::npos) << lastError();
    EXPECT_EQ(str("t_savenodefile"), "out");
    EXPECT_EQ(holders(), before) << "the export writes no record";

    g::events::press(ctl("b_savecancel_mainsub"));
    EXPECT_EQ(gui::openWindow("save_surfaces"), 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "out.txt"));
}

TEST_F(ExportWindow, NoGeometryIsRefused) {
    stand.set("surfacedata", "UserData", Value::cellRow({Value(), Value(0.0), Value::cellRow({Value(), Value()})}));
    platform::functions().call("save_surfaces", 0, {});
    EXPECT_THROW(platform::functions().call("set_save_surfaces", 0, {}), platform::RuntimeError);
}

// A user whose locale writes decimal commas: the plates are read, the
// surfaces committed and exported under that locale, and the exported files
// read back as the surface they came from.
class ExportWindowUnderACommaLocale : public ExportWindow {
protected:
    testsupport::CommaLocale comma; // made before SetUp, given back after TearDown
};

TEST_F(ExportWindowUnderACommaLocale, ExportedFilesReadBackAsTheSurface) {
    open();
    g::events::type(ctl("active_surface"), "2");
    script.answerFile(dir / "nodes.txt");
    g::events::press(ctl("b_savenodefile_main"));
    script.answerFile(dir / "tri.txt");
    g::events::press(ctl("b_savetrianglefile_main"));
    EXPECT_TRUE(errors().empty()) << lastError();
    const Value surface = stand.get("surfacedata", "UserData").cell(1);
    const Eigen::MatrixXd P = platform::toMatrix(surface.cell(2, 6));
    const geometry::SurfaceBlock nodes = geometry::readSurfaceFile(dir / "nodes.txt", geometry::SurfaceFileKind::Node);
    EXPECT_EQ(nodes.warnings, 0);
    EXPECT_EQ(nodes.rows, P);
    EXPECT_EQ(contents(dir / "nodes.txt").substr(0, 12), "node=\n-0.9 -");
    EXPECT_EQ(geometry::readSurfaceFile(dir / "tri.txt", geometry::SurfaceFileKind::Triangle).rows,
              platform::toMatrix(surface.cell(2, 7)));
    // The row of a node file written by hand, as the user would read it.
    geometry::Nodes row(1, 3);
    row << 0.5, -1.25, 2.125;
    EXPECT_EQ(geometry::nodeFileText(row), "node=\n0.5 -1.25 2.125\nendnode;");
}
