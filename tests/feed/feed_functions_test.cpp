// The feed model's functions called by name: what they read from the window
// and the holders, what they write, and the arrays they return.
#include "array_fixture.hpp"

#include "feed/acoplo.hpp"
#include "feed/change_excitation.hpp"
#include "feed/f_cosq.hpp"
#include "feed/solve_integral.hpp"

#include "platform/eigen.hpp"
#include "platform/error.hpp"

#include <complex>

namespace {

using namespace arraytest;

class ByName : public ArrayWindow {
protected:
    // Goes through the function registry, so argument conversion and the requested number of
    // outputs are tested along with the numerics. Results are indexed from 0, whereas the cells
    // and elements of a Value are indexed from 1.
    Results call(const char* name, int nargout, const Args& args) {
        return platform::functions().call(name, nargout, args);
    }
};

TEST_F(ByName, PatternFunctionsReturnTheCoreArrays) {
    Eigen::Matrix<double, Eigen::Dynamic, 3> p(3, 3);
    // Three unit directions with cosines 1, 0.8 and 0.8 to the frame's z axis, so none falls in
    // the half space where the pattern is zero.
    p << 0, 0, 1, 0.6, 0, 0.8, 0, -0.6, 0.8;
    Eigen::Matrix3d axis;
    // Read by columns: x_f = (0,-1,0), y_f = (1,0,0), z_f = (0,0,1), a quarter turn about z.
    // Passing the transpose by mistake would reverse the turn.
    axis << 0, 1, 0, -1, 0, 0, 0, 0, 1;
    const Results f = call("f_cosq", 1, {platform::fromMatrix(p), platform::fromMatrix(axis), Value(9.6), Value(4.2),
                                         Value(2.0)});
    const feed::Fields want = feed::f_cosq(p, axis, 9.6, 4.2, 2);
    // The core returns complex values for every code, so the expected array takes the real part;
    // eval() turns the Eigen expression into a matrix before conversion.
    EXPECT_EQ(f[0], platform::fromMatrix(want.real().eval())) << "a linear code gives a real array";
    const Results c = call("f_cosq", 1, {platform::fromMatrix(p), platform::fromMatrix(axis), Value(3.0), Value(3.0),
                                         Value(3.0)});
    EXPECT_EQ(c[0], platform::fromMatrix(feed::f_cosq(p, axis, 3, 3, 3)));
    EXPECT_THROW(call("f_cosq", 1, {platform::fromMatrix(p), platform::fromMatrix(axis), Value(3.0), Value(3.0),
                                    Value(5.0)}),
                 platform::RuntimeError);

    const Eigen::Vector3d ri(0, 0, 0), rj(0.01, 0, 0);
    // The first position goes in as a column and the second as a row, so the named function has to
    // accept both shapes.
    const Results s = call("solve_integral", 1,
                           {platform::fromMatrix(ri), platform::fromMatrix(rj.transpose().eval()),
                            platform::fromMatrix(axis), platform::fromMatrix(axis), Value::row({2, 2}),
                            Value::row({2, 3}), Value(0.03), Value(1.0)});
    const std::complex<double> want2 =
        feed::solve_integral(ri, rj, axis, axis, Eigen::Vector2d(2, 2), Eigen::Vector2d(2, 3), 0.03, 1);
    EXPECT_EQ(s[0].complexAt(1), want2);
}

TEST_F(ByName, ElementFunctionsWorkOnTheShownElementOfTheWindow) {
    commitGeometry(1);
    open("set_array");
    press("array_addnew");
    type("array_feedy", "0.02");
    choose("array_poppolarization", 2);
    // Taken after all the edits, this copy is the reference for the checks below. Edits made later
    // in the test do not belong in it.
    const Value c = cell();
    Eigen::Matrix<double, Eigen::Dynamic, 3> p(2, 3);
    p << 0.3, 0, -0.9, 0.4, 0.1, -0.8;
    // efield_cosq_feed: element 2 of the working record.
    const Results e = call("efield_cosq_feed", 1, {platform::fromMatrix(p)});
    const Eigen::Matrix3d frame = platform::toMatrix(c.cell(22));
    // The directions in p are not of unit length. The comparison still holds because both sides
    // receive the same array.
    EXPECT_EQ(e[0], platform::fromMatrix(feed::f_cosq(p, frame, c.cell(27)(1), c.cell(27)(2), 2).real().eval()));

    // set_cosq_feed with given exponents, then set_position back from the tapers.
    call("set_cosq_feed", 0, {c.cell(24), c.cell(25), Value(5.0), Value(6.0)});
    // Cells 24 and 25 were handed back as they stood, so the exponents are the change to look for.
    EXPECT_EQ(cell().cell(27), Value::row({5, 6}));
    EXPECT_EQ(text("array_qoff"), "5");
    EXPECT_EQ(cell().cell(28), c.cell(28)) << "the tapers stay";
    call("set_position", 0, {});
    EXPECT_EQ(cell().cell(27), c.cell(27));
    // The whole record has to return, bit for bit, to its state before the exponents were
    // overridden, not just cell 27.
    EXPECT_EQ(cell(), c);

    // set_feed_menu reads the window.
    call("set_feed_menu", 0, {Value(4.0)});
    EXPECT_EQ(mainGet("tag_text_feed", "Value"), Value(4.0));
    // This text follows from the polarisation chosen earlier in the test, not from the argument 4.
    EXPECT_EQ(mainGet("text_feed_g", "UserData").cell(5), Value("Linear along y_f"));
    EXPECT_EQ(mainGet("text_feed_g", "UserData").cell(1), Value("2"));
}

TEST_F(ByName, AcoploWorksOnTheStoredFeed) {
    commitGeometry(1);
    open("set_array");
    press("array_addnew");
    press("array_ok");
    Value fd = mainGet("feeddata", "UserData");
    const Value stored = fd;
    // Both cells are emptied and the record is written back before the call, so the final
    // comparison cannot pass on values left over from array_ok. Comparing the whole record also
    // shows that the other cells are left alone.
    fd.setCell(4, Value());
    fd.setCell(13, Value());
    setMain("feeddata", "UserData", fd);
    call("acoplo", 0, {});
    EXPECT_EQ(mainGet("feeddata", "UserData"), stored);
}

TEST_F(ByName, ChangeExcitationRewritesTheAnalysisAndTheLobeCurves) {
    // Two sources at three points, a recorded far-field result.
    Value unit = Value::cellArray(1, 30);
    // Source s fills cells 10 s + 1 and 10 s + 2: 11 and 12 for the first, 21 and 22 for the
    // second. Each column holds one value per point.
    for (std::size_t s = 1; s <= 2; ++s) {
        unit.setCell(10 * s + 1, Value::column({1.0 * s, 0.5, 0.25}));
        unit.setCell(10 * s + 2, Value::column({0.1, 0.2 * s, 0.3}));
    }
    const Value P = Value::matrix({{2, 0.5}, {0.5, 3}});
    Value analysis = Value::cellArray(1, 9);
    analysis.setCell(3, Value::row({1, 1}));
    analysis.setCell(8, Value(1.0));
    analysis.setCell(9, P);
    setMain("pushanalysis", "UserData", analysis);
    const g::Handle lobe = g::figure({Value("Tag"), Value("lobe_analysis")});
    const g::Handle curves = g::create("uicontrol", lobe, {Value("Tag"), Value("a_lobe")});
    // The graphics window keeps its cut-plot record under the same tag: it
    // must not take the lobe window's curves.
    const g::Handle graphicsWindow = g::figure({Value("Tag"), Value("figure1")});
    const g::Handle cutRecord = g::create("uicontrol", graphicsWindow, {Value("Tag"), Value("a_lobe")});
    g::set(cutRecord, "UserData", Value("graphics"));
    g::set(curves, "UserData", Value::cellRow({Value(), Value(), Value("kept")}));
    const Value w = Value::row({1, 0.5});
    // The third argument is empty, so P is supplied only through cell 9 of the analysis record.
    call("change_excitation", 0, {unit, w, Value(), Value(1.0)});
    // The expected output comes from the core, given the same data that the named function has to
    // collect from its arguments and the windows.
    feed::ExcitationInput in;
    in.unitField = unit;
    in.excitation = w;
    in.option = 1;
    in.analysis = analysis;
    in.lobeCurve = Value::cellRow({Value(), Value(), Value("kept")});
    const feed::ExcitationOutput want = feed::change_excitation_core(in);
    EXPECT_EQ(mainGet("pushanalysis", "UserData"), want.analysis);
    EXPECT_EQ(g::get(curves, "UserData"), want.lobeCurve);
    EXPECT_EQ(g::get(cutRecord, "UserData"), Value("graphics"));
    // A record that does not say which component is co-polar needs the feed's
    // polarisation: without a feed it is refused and nothing is written.
    analysis.setCell(8, Value());
    setMain("pushanalysis", "UserData", analysis);
    // P is passed explicitly this time, so a missing matrix cannot be the cause of the refusal.
    EXPECT_THROW(call("change_excitation", 0, {unit, w, P, Value(1.0)}), platform::RuntimeError);
    // The record still equals what was set just before the call, so the exception has to come
    // before any write to it.
    EXPECT_EQ(mainGet("pushanalysis", "UserData"), analysis);
}

} // namespace
