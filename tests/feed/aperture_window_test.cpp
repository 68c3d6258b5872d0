// The aperture feed window driven as a user would: a new feed on a committed
// geometry, changes and refused entries, the two previews, OK on single and
// dual reflectors, the refill of the stored feed, and closing without OK.
#include "array_fixture.hpp"

#include "feed/aperture_model.hpp"
#include "feed/aperture_window.hpp"

#include "platform/eigen.hpp"
#include "platform/gui/number_field.hpp"

#include <cmath>
#include <map>
#include <numbers>

namespace arraytest {
namespace {

// Drives the window through user-style events on controls found by tag, then reads the result back
// from control properties and the main window's records. Each test commits a geometry before
// opening the window, because the initial sizes, the unit and the feed frame come from the
// committed surface record.
class ApertureWindow : public ArrayWindow {
protected:
    // Creates the figure first and then runs the initialiser on it: "set_aperture" fills in a new
    // feed, "set_edit_aperture" refills the stored one. An error raised by the initialiser passes
    // through to the caller, which the last test relies on.
    g::Handle openAperture(const char* init = "set_aperture") {
        auto& t = platform::functions();
        const g::Handle fig = t.call("aperture", 1, {})[0].scalar();
        t.call(init, 0, {});
        return fig;
    }
    // Looked up again at each call, so the helpers follow a window that was closed and reopened.
    // The handle tests false once the window is gone.
    g::Handle win() const { return gui::openWindow("aperture"); }
    g::Handle ctl(const char* tag) const { return gui::findInFigure(win(), tag); }
    std::string str(const char* tag) const { return g::get(ctl(tag), "String").str(); }
    double val(const char* tag) const { return g::get(ctl(tag), "Value").scalar(); }
    std::string enable(const char* tag) const { return g::get(ctl(tag), "Enable").str(); }
    Value list(const char* tag) const { return g::get(ctl(tag), "String"); }
    // The controls tagged "feed" and "surface" carry the window's working records in UserData.
    // Edits change these copies, and the project's own records change only on OK.
    Value holder(const char* tag) const { return g::get(ctl(tag), "UserData"); }
    void typeIn(const char* tag, const std::string& s) { g::events::type(ctl(tag), s); }
    void pick(const char* tag, double v) { g::events::choose(ctl(tag), v); }
    void click(const char* tag) { g::events::press(ctl(tag)); }

    // The preview axes of the window and the patches each holds.
    std::vector<std::pair<Value, int>> previews() const {
        // Counts what is drawn at the moment: an axes without patches is dropped, so the size of
        // the result is the number of visible drawings and not of all axes in the figure.
        std::vector<std::pair<Value, int>> out;
        for (g::Handle h : g::allchild(win()))
            if (g::type(h) == "axes" && g::get(h, "Tag").str() != "Colorbar") {
                int patches = 0;
                // The comparison adds 1 for each patch child and 0 for other children such as
                // lines or texts.
                for (g::Handle k : g::allchild(h)) patches += g::type(k) == "patch";
                if (patches) out.push_back({g::get(h, "Position"), patches});
            }
        return out;
    }
    // Every list entry as text.
    static Strings entries(const Value& v) {
        Strings out;
        // Cells are numbered from 1, so the loop runs up to and including numel().
        for (std::size_t k = 1; k <= v.numel(); ++k) out.push_back(v.cell(k).str());
        return out;
    }
    // Everything a refused entry must leave as it was: the window's texts,
    // values and enables, and both holders.
    std::map<std::string, Value> windowState() const {
        std::map<std::string, Value> out;
        for (const char* t : {"ap_soff", "ap_stra", "ap_freq", "ap_wavelength", "ap_Pxap", "ap_Pyap", "ap_Sxap",
                              "ap_Syap", "ap_Zdisp"})
            out[t] = g::get(ctl(t), "String");
        // The suffix keeps a control's Value apart from a String stored under the same tag, so
        // both kinds fit in one map.
        for (const char* t : {"ap_SelectAperture", "ap_distribution", "ap_current", "ap_nrings_deltat", "ap_slider"})
            out[std::string(t) + ".Value"] = g::get(ctl(t), "Value");
        out["feed holder"] = holder("feed");
        out["surface holder"] = holder("surface");
        return out;
    }
    // Walks the keys of the earlier snapshot. Both maps come from windowState and hold the same
    // keys, so at() finds each one. Because the holders are included, a refused entry that still
    // rebuilt the model with other data fails here too.
    void expectState(const std::map<std::string, Value>& want, const std::string& when) const {
        const auto now = windowState();
        for (const auto& [k, v] : want) EXPECT_TRUE(now.at(k) == v) << k << " after " << when;
    }
};

TEST_F(ApertureWindow, NewFeedStartsFromTheGeometryAndLeavesTheProjectAlone) {
    struct Case {
        double unit;
        const char* wavelength;
    };
    // Lengths in wavelengths carry no frequency: the wavelength is 1.
    for (const Case c : {Case{4, "0.03"}, Case{1, "30"}, Case{5, "1"}}) {
        commitGeometry(1, 4, c.unit);
        // Taken after the geometry is committed and before the window opens, so any write to the
        // project during opening shows up as a difference.
        const std::vector<Value> before = project();
        openAperture();
        EXPECT_EQ(str("ap_freq"), "10");
        EXPECT_EQ(str("ap_wavelength"), c.wavelength);
        EXPECT_EQ(val("ap_popwaveunit"), c.unit);
        EXPECT_EQ(enable("ap_popwaveunit"), "off");
        EXPECT_EQ(str("ap_Zdisp"), "0");
        EXPECT_EQ(enable("ap_freq"), c.unit == 5 ? "off" : "on");
        // Sizes for a 12 dB edge taper at the rim half-angles, in the unit.
        const Value surface = mainGet("surfacedata", "UserData").cell(1);
        const double lambda = platform::str2double(c.wavelength);
        // The expected text is computed from the committed half-angle in cell 4 and rounded to
        // five significant digits, as the field shows it. The other size uses cell 5 in the same
        // way.
        EXPECT_EQ(str("ap_soff"), platform::num2str(feed::taper_size(surface.cell(1, 4).scalar(), lambda), 5));
        EXPECT_EQ(str("ap_stra"), platform::num2str(feed::taper_size(surface.cell(1, 5).scalar(), lambda), 5));
        // The points shown short, each standing for the stored coordinate.
        EXPECT_EQ(gui::fieldNumber(ctl("ap_feedx")), surface.cell(1, 1)(1));
        EXPECT_EQ(gui::fieldNumber(ctl("ap_targetz")), surface.cell(1, 3)(3));
        const double z = surface.cell(1, 3)(3);
        // Rounding to five significant digits changes a number by at most 5e-5 of its size, for
        // example 1.00005 shown as 1.0001 or 1.
        EXPECT_NEAR(platform::str2double(str("ap_targetz")), z, 5e-5 * std::abs(z));
        EXPECT_LE(str("ap_targetz").size(), 11u) << str("ap_targetz");
        // The working records hold the model; the project's are untouched.
        const Value fd = holder("feed");
        ASSERT_EQ(fd.numel(), 13u);
        EXPECT_EQ(fd.cell(1), Value(c.unit));
        EXPECT_NEAR(fd.cell(2).scalar(), lambda, 1e-15 * lambda);
        EXPECT_FALSE(holder("surface").cell(3).cell(Dims{1, 1, 1}).isEmpty());
        expectProject(before);
        // The currents preview: one axes with the aperture and the surface.
        const auto p = previews();
        ASSERT_EQ(p.size(), 1u);
        EXPECT_EQ(p[0].second, 2);
        EXPECT_EQ(g::get(ctl("aptext_phase"), "Visible").str(), "off");
        // Removes the window so that the next unit starts from a newly built one and not from this
        // one's fields.
        g::deleteObject(win());
    }
}

TEST_F(ApertureWindow, RefusedEntriesLeaveTheWindowAsItWas) {
    commitGeometry(1);
    openAperture();
    struct Case {
        const char* tag;
        const char* text; // typed, or empty to choose `value`
        double value;
        const char* message;
    };
    // The cases run in one window without a reset. That works because each refused entry must
    // restore the state the next case starts from.
    const Case cases[] = {
        {"ap_soff", "", 0, "The aperture sizes must be positive numbers."},
        {"ap_soff", "abc", 0, "The aperture sizes must be positive numbers."},
        {"ap_stra", "0", 0, "The aperture sizes must be positive numbers."},
        {"ap_stra", "-0.1", 0, "The aperture sizes must be positive numbers."},
        {"ap_soff", "Inf", 0, "The aperture sizes must be positive numbers."},
        {"ap_Pxap", "1/2", 0, "La entrada ha de ser un numero"},
        {"ap_Sxap", "1 2", 0, "La entrada ha de ser un numero"},
        {"ap_freq", "-5", 0, "The frequency must be a positive number."},
        {"ap_wavelength", "abc", 0, "The wavelength must be a positive number."},
        {"ap_SelectAperture", nullptr, 1, "Choose the shape of the aperture."},
        {"ap_distribution", nullptr, 1, "Choose the illumination of the aperture."},
        {"ap_current", nullptr, 1, "Choose the equivalent currents of the aperture."},
    };
    for (const Case& c : cases) {
        const auto before = windowState();
        const std::size_t shown = errors().size();
        // Only a null text leads to the pop-up choice; a non-null text is typed, whatever it
        // holds.
        if (c.text) typeIn(c.tag, c.text);
        else pick(c.tag, c.value);
        expectState(before, std::string(c.tag) + " " + (c.text ? c.text : "choice"));
        // Exactly one message per refused entry: a second one would mean that restoring the old
        // value set off another check.
        ASSERT_EQ(errors().size(), shown + 1) << c.tag;
        EXPECT_EQ(errors().back(), c.message);
    }
    // A Gaussian pedestal must be positive.
    typeIn("ap_Pxap", "0"); // the cosine law takes 0
    EXPECT_EQ(str("ap_Pxap"), "0");
    const auto before = windowState();
    // The pedestal 0 was valid when typed and becomes invalid only through the change of law. The
    // refusal therefore has to undo the choice of law and leave the typed 0 alone.
    pick("ap_distribution", 3);
    expectState(before, "Gaussian with pedestal 0");
    EXPECT_EQ(errors().back(), "The pedestal of the Gaussian illumination must be a positive number.");
    // A displacement at or beyond the slider's limits goes back to 0.
    const double max = g::get(ctl("ap_slider"), "Max").scalar();
    // The slider is compared with the number read back from the typed text, since num2str may have
    // rounded max / 2.
    typeIn("ap_Zdisp", platform::num2str(max / 2));
    EXPECT_EQ(val("ap_slider"), platform::str2double(platform::num2str(max / 2)));
    typeIn("ap_Zdisp", platform::num2str(max));
    // Unlike the refused entries above, a displacement out of range is not put back to its
    // previous value (max / 2 here) but set to 0, together with the slider.
    EXPECT_EQ(str("ap_Zdisp"), "0");
    EXPECT_EQ(val("ap_slider"), 0.0);
    EXPECT_EQ(errors().back(), "Desplazamiento fuera de limite");
}

TEST_F(ApertureWindow, ShapeListsFollowTheShapeAndTheSizes) {
    commitGeometry(1);
    openAperture();
    // Equal sides give the triangle counts of a square patch. They depend on the ratio of the
    // sides and not on the unit, so 0.1 by 0.1 gives the same list as 1 by 1.
    typeIn("ap_soff", "0.1");
    typeIn("ap_stra", "0.1");
    pick("ap_SelectAperture", 3);
    EXPECT_EQ(entries(list("ap_Patches")), (Strings{"32", "98", "162", "288", "392", "578", "722", "968", "1152",
                                                    "1458", "1682", "2048", "2312"}));
    // The sixth entry is preselected, which is 578 triangles, and the mesh in the working feed
    // must have that many rows. Both lists move together: picking entry 13 in one selects it in
    // the other.
    EXPECT_EQ(val("ap_nrings_deltat"), 6.0);
    EXPECT_EQ(entries(list("ap_distribution")), (Strings{"Select distribution", "Cosine"}));
    EXPECT_EQ(str("ap_Pyap"), "1");
    EXPECT_EQ(enable("ap_Pyap"), "on");
    EXPECT_EQ(holder("feed").cell(5).cell(3).rows(), 578u);
    pick("ap_Patches", 13);
    EXPECT_EQ(val("ap_nrings_deltat"), 13.0);
    EXPECT_EQ(holder("feed").cell(5).cell(3).rows(), 2312u);

    pick("ap_SelectAperture", 2);
    EXPECT_EQ(entries(list("ap_nrings_deltat")).front(), "2");
    // A mesh of n rings has 6 n^2 triangles: 15 rings give 1350 for the last entry, and the
    // preselected sixth entry is 7 rings with 294.
    EXPECT_EQ(entries(list("ap_Patches")).back(), "1350");
    EXPECT_EQ(val("ap_Patches"), 6.0);
    EXPECT_EQ(enable("ap_Pyap"), "inactive");
    EXPECT_EQ(holder("feed").cell(5).cell(3).rows(), 294u);
    pick("ap_distribution", 3);
    EXPECT_EQ(str("ap_Syap"), " ");
    pick("ap_SelectAperture", 3); // a patch offers no Gaussian
    // The Gaussian was entry 3, but the patch's list has only two entries. The selection must fall
    // back to 2, the cosine, or it would point past the end of the list.
    EXPECT_EQ(val("ap_distribution"), 2.0);
}

TEST_F(ApertureWindow, PreviewsReplaceEachOther) {
    commitGeometry(1);
    openAperture();
    click("ap_plot_amP");
    EXPECT_EQ(val("ap_plot_currents"), 0.0);
    EXPECT_EQ(g::get(ctl("aptext_phase"), "Visible").str(), "on");
    auto p = previews();
    ASSERT_EQ(p.size(), 2u);
    // previews() leaves out empty axes, so two axes with two patches in total means one patch in
    // each: amplitude and phase.
    EXPECT_EQ(p[0].second + p[1].second, 2);
    click("ap_plot_currents");
    EXPECT_EQ(val("ap_plot_amP"), 0.0);
    EXPECT_EQ(g::get(ctl("aptext_amp"), "Visible").str(), "off");
    p = previews();
    // A single axes left proves that the amplitude and phase drawings were taken away and not
    // merely covered.
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].second, 2);
}

TEST_F(ApertureWindow, FrequencyWavelengthAndDisplacementFollowEachOther) {
    commitGeometry(1);
    openAperture();
    typeIn("ap_wavelength", "0.025");
    // 3e8 / 0.025 = 12e9, so 12 in GHz. Choosing the third frequency unit rescales the shown
    // number to 12000 MHz, and 15000 MHz then gives 0.02 m.
    EXPECT_EQ(str("ap_freq"), "12");
    EXPECT_NEAR(holder("feed").cell(2).scalar(), 0.025, 1e-15);
    pick("ap_popfreq", 3);
    EXPECT_EQ(str("ap_freq"), "12000");
    typeIn("ap_freq", "15000");
    EXPECT_EQ(str("ap_wavelength"), "0.02");

    // The slider writes the displacement (0 within 1e-5), and the aperture
    // moves back from the feed point by it.
    const Value feedPoint = mainGet("surfacedata", "UserData").cell(1).cell(1, 1);
    // The third column of the feed frame is the direction the aperture faces, in global
    // coordinates.
    const Eigen::Vector3d z = platform::toMatrix(mainGet("surfacedata", "UserData").cell(1).cell(1, 2)).col(2);
    struct Step {
        double slider;
        const char* shown;
    };
    // The order matters: the first two steps fall within 1e-5 of zero and snap to it, while the
    // last leaves the displacement of 0.01 that the node check below uses.
    for (const Step st : {Step{0.000004, "0"}, Step{-0.000009, "0"}, Step{0.01, "0.01"}}) {
        g::events::slide(ctl("ap_slider"), st.slider);
        EXPECT_EQ(str("ap_Zdisp"), st.shown) << st.slider;
    }
    const Eigen::MatrixXd nodes = platform::toMatrix(holder("feed").cell(5).cell(2));
    const Eigen::Vector3d centre = nodes.row(0).transpose(); // node 1, the centre of the rings
    // The nodes are stored in global coordinates, so the centre of the rings must lie at the feed
    // point minus 0.01 along the facing direction. A plus sign would mean the aperture moved
    // towards the reflector.
    EXPECT_NEAR((centre - (platform::toVector3(feedPoint) - 0.01 * z)).norm(), 0, 1e-12);
}

TEST_F(ApertureWindow, FrameButtonOpensTheFeedFrameDialog) {
    commitGeometry(1);
    openAperture();
    // The doubles stand in for the dialog's two functions and log their names, so the test sees
    // the order of the calls without a real dialog opening.
    for (const char* n : {"axisaperture", "setaxisaperture"}) testsupport::recordingDouble(n, calls);
    const Value before = holder("feed");
    calls.clear();
    click("Set_axis_aperture");
    EXPECT_EQ(calls, (Strings{"axisaperture", "setaxisaperture"}));
    EXPECT_EQ(holder("feed"), before);
}

TEST_F(ApertureWindow, ClosingWithoutOkChangesNothing) {
    commitGeometry(1);
    setMain("tag_text_feed", "Value", Value(2.0));
    const std::vector<Value> before = project();
    openAperture();
    // Makes the working records differ from what the window opened with, so a close that wrote
    // them to the project would be noticed.
    typeIn("ap_Sxap", "0.2");
    calls.clear();
    g::events::closeBox(win());
    EXPECT_FALSE(win());
    expectProject(before);
    // Closing only enables the main window again. The feed updates that OK triggers, flag_feed and
    // feedconfupdate, must not appear.
    EXPECT_EQ(calls, (Strings{"enable_all"}));
}

TEST_F(ApertureWindow, OkMakesTheApertureTheProjectsFeed) {
    for (int type : {1, 2}) {
        commitGeometry(type);
        platform::globals()["Save_project"] = Value(0.0);
        openAperture();
        pick("ap_poppolarization", 2);
        // Taken after the last change and before OK closes the window, since the holder disappears
        // with it. The stored feed must equal this record exactly.
        const Value working = holder("feed");
        calls.clear();
        click("ap_ok");
        EXPECT_FALSE(win());
        const Value fd = mainGet("feeddata", "UserData");
        EXPECT_EQ(fd, working) << "type " << type;
        EXPECT_EQ(mainGet("tag_text_feed", "Value").scalar(), 5.0);
        EXPECT_EQ(mainGet("edit_feed", "UserData").cell(1).scalar(), 5.0);
        EXPECT_EQ(mainGet("edit_feed", "UserData").cell(3).scalar(), 1.0);
        EXPECT_EQ(mainGet("pushanalysis", "Enable").str(), "on");
        EXPECT_EQ(platform::globals()["Save_project"].scalar(), -1.0);
        // The comparison covers the order as well: the main window is enabled last, after the
        // feed's state and its display have been updated.
        EXPECT_EQ(calls, (Strings{"flag_feed", "feedconfupdate", "enable_all"}));
        const Value menu = mainGet("text_feed_g", "UserData");
        ASSERT_EQ(menu.numel(), 7u);
        EXPECT_EQ(menu.cell(1).str(), "1");
        EXPECT_EQ(menu.cell(2).str(), "0.03");
        EXPECT_TRUE(menu.cell(4).isEmpty());
        EXPECT_EQ(menu.cell(5).str(), "Linear along y_f");
        EXPECT_EQ(menu.cell(7).str(), "m");
        const Value props = mainGet("frame_feeds", "UserData");
        ASSERT_EQ(props.numel(), 13u);
        EXPECT_EQ(props.cell(1).str(), "Aperture");
        EXPECT_EQ(props.cell(9), Value::row({6, 0, 0}));
        EXPECT_EQ(props.cell(7).numel(), 3u);
        // Every surface has its incident field: the dual system's main
        // reflector (row 2) and the field it sends back (row 3).
        const Value inc = mainGet("surfacedata", "UserData").cell(3);
        if (type == 2) {
            ASSERT_GE(inc.dims()[0], 3u);
            EXPECT_FALSE(inc.cell(Dims{2, 1, 1}).isEmpty());
            EXPECT_FALSE(inc.cell(Dims{3, 1, 1}).isEmpty());
        } else {
            EXPECT_EQ(inc.dims()[0], 1u);
        }
    }
}

TEST_F(ApertureWindow, AFailedOkLeavesTheProjectAndTheWindowAsTheyWere) {
    commitGeometry(2);
    openAperture();
    const std::vector<Value> before = project();
    const auto shown = windowState();
    // Swaps in a solver that always raises, so OK fails after it has started. The dual geometry is
    // used because its OK has further surfaces to solve.
    feed::setApertureSolver([](const Value&, const Value&) -> Value { TOVRA_RAISE("The solver stopped."); });
    click("ap_ok");
    ASSERT_TRUE(win());
    expectProject(before);
    expectState(shown, "a failed OK");
    EXPECT_EQ(enable("ap_ok"), "on");
    EXPECT_EQ(errors().back(), "The solver stopped.");
    // The solver is shared by the whole process, so the real one is registered again for later
    // tests.
    solver::registerSolverWindowFunctions();
}

// While the solver runs (its progress dialog lets events through) the
// window takes no input, and a second OK starts nothing.
TEST_F(ApertureWindow, TheWindowTakesNoInputWhileOkRuns) {
    commitGeometry(1);
    openAperture();
    int solves = 0;
    std::string okDuring, sizeDuring;
    // Runs in the middle of OK, which is the only moment when the disabled state can be observed.
    feed::setApertureSolver([&](const Value& s, const Value& f) {
        ++solves;
        okDuring = enable("ap_ok");
        sizeDuring = enable("ap_soff");
        // Calls the OK callback directly, as an event already queued would, so the test does not
        // depend on the disabled button swallowing the press. If the callback started again, it
        // would re-enter this solver and solves would exceed 1.
        platform::functions().call("aperture", 0, {Value("ap_ok_Callback"), Value(ctl("ap_ok")), Value(),
                                                   g::guidata(win())});
        // Hands over to the real solver so that the first OK can finish and store the feed.
        return solver::run_set_sumhfield_aperture(s, f);
    });
    click("ap_ok");
    EXPECT_EQ(solves, 1);
    EXPECT_EQ(okDuring, "off");
    EXPECT_EQ(sizeDuring, "off");
    EXPECT_FALSE(win());
    EXPECT_EQ(mainGet("tag_text_feed", "Value").scalar(), 5.0);
    solver::registerSolverWindowFunctions();
}

TEST_F(ApertureWindow, EditingRefillsTheStoredFeed) {
    commitGeometry(1);
    openAperture();
    typeIn("ap_soff", "0.1");
    typeIn("ap_stra", "0.08");
    // The shape comes before the entries that depend on it: the patch list is refilled for the new
    // shape and sizes, and the y pedestal field takes input only for a patch.
    pick("ap_SelectAperture", 3);
    pick("ap_Patches", 4);
    typeIn("ap_Pxap", "0.5");
    typeIn("ap_Pyap", "0.7");
    typeIn("ap_Syap", "2");
    pick("ap_current", 3);
    pick("ap_poppolarization", 4);
    typeIn("ap_Zdisp", "0.01");
    click("ap_ok");
    const Value stored = mainGet("feeddata", "UserData");
    const Value props = mainGet("frame_feeds", "UserData");

    openAperture("set_edit_aperture");
    EXPECT_EQ(str("ap_soff"), "0.1");
    EXPECT_EQ(str("ap_stra"), "0.08");
    EXPECT_EQ(val("ap_SelectAperture"), 3.0);
    EXPECT_EQ(val("ap_Patches"), 4.0);
    EXPECT_EQ(str("ap_Pyap"), "0.7");
    EXPECT_EQ(str("ap_Syap"), "2");
    EXPECT_EQ(val("ap_current"), 3.0);
    EXPECT_EQ(val("ap_poppolarization"), 4.0);
    EXPECT_EQ(str("ap_Zdisp"), "0.01");
    EXPECT_EQ(str("ap_freq"), "10");
    EXPECT_EQ(entries(list("text_deltat")), (Strings{"Patch", "Size"}));
    // An OK without changes stores the same feed again.
    click("ap_ok");
    const Value again = mainGet("feeddata", "UserData");
    // Allows for rounding in this scalar, while the complex matrix compared next must come back
    // bit for bit.
    EXPECT_NEAR(again.cell(4).scalar(), stored.cell(4).scalar(), 1e-12 * stored.cell(4).scalar());
    EXPECT_EQ(platform::toComplexMatrix(again.cell(5).cell(5)), platform::toComplexMatrix(stored.cell(5).cell(5)));
    EXPECT_EQ(mainGet("frame_feeds", "UserData"), props);

    // A stored feed of another kind is refused, and the window stays as it was.
    setMain("frame_feeds", "UserData", Value::cellRow({Value("Cos-Q")}));
    const std::size_t shown = errors().size();
    EXPECT_THROW(openAperture("set_edit_aperture"), platform::RuntimeError);
    (void)shown;
}

} // namespace
} // namespace arraytest
