// Element positions, tapers and exponents, the element list, the blockage
// switch and the rotation switch of the cos-q feed window.
#include "array_fixture.hpp"

#include "feed/f_cosq.hpp"
#include "feed/set_cosq_feed.hpp"

#include "platform/eigen.hpp"

namespace {

using namespace arraytest;

// Each test starts with one committed reflector, the array window open and a single element. Most
// checks read the window's own working list through cell(), because edits stay there until OK is
// pressed.
class Elements : public ArrayWindow {
protected:
    // The order matters: the base fixture first, then the geometry, then the window that works on
    // it.
    void SetUp() override {
        ArrayWindow::SetUp();
        commitGeometry(1);
        open("set_array");
    }
    Eigen::Vector3d feedOf(int e) const { return platform::toVector3(cell().cell(10 * e + 1)); }
    // Reads entry k of slot s of element e. slot(2, 7, 2), for example, is the second exponent of
    // element 2, taken from cell 27; single-valued slots use the default k.
    double slot(int e, int s, int k = 1) const { return cell().cell(10 * e + s)(k); }
    // Three elements, their feed points apart along y.
    void threeElements() {
        // A new element starts at the position of the shown one, so y has to be typed each time: 0
        // for element 1, then 0.02 and -0.02. Element 3 is left as the shown one, and tests that
        // need another select it first.
        press("array_addnew");
        type("array_feedy", "0.02");
        press("array_addnew");
        type("array_feedy", "-0.02");
        ASSERT_EQ(count(), 3.0);
        ASSERT_TRUE(errors().empty());
    }
    // The order is fixed: feed point x, y, z, then aim point x, y, z. Tests index into it, so
    // entry 0 is array_feedx and entry 5 is array_targetz.
    std::vector<std::string> positionTexts() const {
        std::vector<std::string> out;
        for (const char* t : {"array_feedx", "array_feedy", "array_feedz", "array_targetx", "array_targety",
                              "array_targetz"})
            out.push_back(text(t));
        return out;
    }
};

// --- positions ----------------------------------------------------------------------

TEST_F(Elements, RejectedPositionEmptiesItsFieldAndLeavesTheElement) {
    const Value before = cell();
    const auto shown = positionTexts();
    // Two numbers in one field are not a coordinate. The field is emptied without a dialog, and
    // the element keeps its old position.
    type("array_feedx", "1 2");
    EXPECT_EQ(text("array_feedx"), "");
    auto now = positionTexts();
    for (std::size_t k = 1; k < 6; ++k) EXPECT_EQ(now[k], shown[k]);
    EXPECT_EQ(cell(), before);
    // With two fields empty one number is not enough.
    type("array_feedy", "");
    type("array_feedx", "0.01");
    EXPECT_EQ(cell(), before);
    // All six again: the element moves, along x only.
    type("array_feedy", "0");
    EXPECT_EQ(feedOf(1), Eigen::Vector3d(0.01, 0, 0));
    // Slot 3 stays as it was because only the feed point moved, while the angle in slot 4 depends
    // on both points and must change.
    EXPECT_EQ(cell().cell(13), before.cell(13));
    EXPECT_NE(cell().cell(14), before.cell(14)) << "the rim half-angle follows the new position";
    EXPECT_TRUE(errors().empty());
}

TEST_F(Elements, AcceptedPositionKeepsItsText) {
    const Value before = cell();
    // The typed 0.0 equals the stored 0, so the element is unchanged; the text must stay as typed
    // and not be rewritten as 0.
    type("array_feedz", "0.0");
    EXPECT_EQ(text("array_feedz"), "0.0");
    EXPECT_EQ(cell(), before);
}

TEST_F(Elements, AnAimPointOnTheFeedPointIsRefused) {
    // The feed point is at the origin. With x and y of the aim point at 0 the two points still
    // differ in z, so both entries are accepted; the z entry would leave no direction to aim
    // along.
    type("array_targetx", "0");
    type("array_targety", "0");
    ASSERT_TRUE(errors().empty());
    // Taken only now, because the two accepted entries have already changed the element.
    const Value before = cell();
    const auto shown = positionTexts();
    type("array_targetz", "0");
    ASSERT_FALSE(errors().empty());
    EXPECT_EQ(errors().back(), "The aim point coincides with the feed point. Move one of them.");
    EXPECT_EQ(text("array_targetz"), shown[5]) << "the refused entry goes back";
    EXPECT_EQ(cell(), before);
}

TEST_F(Elements, EditingOneElementLeavesTheOthers) {
    threeElements();
    const Value before = cell();
    type("array_nelements", "2");
    type("array_feedx", "0.03");
    // The ten slots on either side of element 2 are compared, cells 11 to 20 and 31 to 40, which
    // catches a write that is one block off in either direction.
    for (int s = 1; s <= 10; ++s) {
        EXPECT_EQ(cell().cell(10 + s), before.cell(10 + s)) << s;
        EXPECT_EQ(cell().cell(30 + s), before.cell(30 + s)) << s;
    }
    EXPECT_EQ(feedOf(2), Eigen::Vector3d(0.03, 0.02, 0));
}

// --- tapers and exponents ----------------------------------------------------------------

TEST_F(Elements, TaperEntersTheElementAndGivesItsExponent) {
    threeElements();
    type("array_nelements", "2");
    // The angles depend on position alone, so they can be read before the tapers are typed and
    // still serve for the expected exponents.
    const double th = slot(2, 4), tt = slot(2, 5);
    type("array_taperoff", "10");
    EXPECT_EQ(cell().cell(28), Value::row({10, 12}));
    EXPECT_EQ(slot(2, 7, 1), feed::exponent_from_taper(10, th));
    EXPECT_EQ(slot(2, 7, 2), feed::exponent_from_taper(12, tt));
    EXPECT_EQ(text("array_taperoff"), "10");
    EXPECT_EQ(cell().cell(18), Value::row({12, 12})) << "element 1 keeps its tapers";
    type("array_tapertra", "8");
    EXPECT_EQ(cell().cell(28), Value::row({10, 8}));
    // The field shows a shortened number while slot 7 keeps the full value, so the text is
    // compared through shownNumber and the slot directly.
    EXPECT_EQ(text("array_qtra"), platform::shownNumber(feed::exponent_from_taper(8, tt)));
    EXPECT_EQ(text("array_qtra").size(), 6u) << "one digit and four decimals";
    EXPECT_TRUE(errors().empty());
}

TEST_F(Elements, ExponentEntersAsTheTaperItGives) {
    const double th = slot(1, 4);
    const Value before = cell();
    type("array_qoff", "7.3");
    EXPECT_EQ(slot(1, 7, 1), 7.3);
    // The exponent is stored as typed and the taper is derived from it at the current angle.
    // taper_from_exponent returns a complex number, of which only the real part is kept.
    EXPECT_EQ(slot(1, 8, 1), feed::taper_from_exponent(7.3, th).real());
    EXPECT_EQ(text("array_taperoff"), platform::shownNumber(feed::taper_from_exponent(7.3, th).real()));
    EXPECT_EQ(text("array_taperoff").size(), 6u) << "one digit and four decimals";
    // The other plane keeps its exponent and taper exactly.
    EXPECT_EQ(slot(1, 7, 2), before.cell(17)(2));
    EXPECT_EQ(slot(1, 8, 2), 12.0);
    // The element keeps the taper: moving it derives the exponent from it.
    type("array_feedx", "0.01");
    // A tolerance of 0.0 asks for equality: the move must not touch the taper. The exponent is
    // then recomputed from that taper and the new angle, so it need not remain 7.3.
    EXPECT_NEAR(slot(1, 8, 1), feed::taper_from_exponent(7.3, th).real(), 0.0);
    EXPECT_EQ(slot(1, 7, 1), feed::exponent_from_taper(slot(1, 8, 1), slot(1, 4)));
}

TEST_F(Elements, InvalidTaperOrExponentFallsBackToThePairInForce) {
    // One plane is set by its taper and the other by its exponent, so the fallback is tried on
    // pairs that were entered in both ways.
    type("array_taperoff", "9");
    type("array_qtra", "8.5");
    const Value before = cell();
    for (const char* tag : {"array_taperoff", "array_qoff", "array_qtra", "array_tapertra"}) {
        // Text that is not a single number brings no dialog: the field is simply rewritten from
        // the stored pair. Numbers outside the allowed range are handled differently, as the next
        // test shows.
        for (const char* typed : {"abc", "", "12 13"}) {
            type(tag, typed);
            EXPECT_EQ(cell().cell(17), before.cell(17)) << tag << " " << typed;
            EXPECT_EQ(cell().cell(18), before.cell(18)) << tag << " " << typed;
            EXPECT_NE(text(tag), typed) << "rewritten from the pair in force";
        }
    }
    EXPECT_EQ(text("array_taperoff"), "9");
    EXPECT_EQ(text("array_qtra"), "8.5");
    EXPECT_TRUE(errors().empty());
}

TEST_F(Elements, ATaperOrExponentThatIsNoPositiveNumberIsRefused) {
    struct Case {
        const char* tag;
        const char* typed;
        const char* message;
    };
    const char* taper = "The edge taper must be a positive number of dB.";
    const char* exponent =
        "The cos-q exponent must be a positive number: the edge taper it gives must be a positive number of dB.";
    // These entries all read as numbers, so each gets a dialog instead of the silent fallback.
    // 1e400 is too large for a double and is refused like Inf, and NaN is refused although it is
    // neither zero nor negative.
    const Case cases[] = {{"array_taperoff", "0", taper},       {"array_taperoff", "-3", taper},
                          {"array_tapertra", "-0.5", taper},    {"array_taperoff", "Inf", taper},
                          {"array_tapertra", "1e400", taper},   {"array_taperoff", "NaN", taper},
                          {"array_qoff", "0", exponent},        {"array_qtra", "-2", exponent}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " " + c.typed);
        const Value before = cell();
        const std::string shown = text(c.tag);
        const std::size_t dialogs = errors().size();
        type(c.tag, c.typed);
        ASSERT_EQ(errors().size(), dialogs + 1);
        EXPECT_EQ(errors().back(), c.message);
        EXPECT_EQ(cell(), before);
        EXPECT_EQ(text(c.tag), shown) << "the previous value stays";
        // Nothing derived from it turns complex.
        EXPECT_EQ(text("array_spillover").find('i'), std::string::npos);
        EXPECT_EQ(text("array_gcosq").find('i'), std::string::npos);
    }
}

// --- the element list ----------------------------------------------------------------------

TEST_F(Elements, AddStartsANewElementWhereTheShownOneIs) {
    const Value before = cell();
    press("array_addnew");
    EXPECT_EQ(count(), 2.0);
    EXPECT_EQ(text("array_nelements"), "2");
    EXPECT_EQ(cell().numel(), 30u);
    EXPECT_EQ(cell().cell(21), before.cell(11));
    EXPECT_EQ(cell().cell(23), before.cell(13));
    EXPECT_EQ(cell().cell(28), Value::row({12, 12}));
    EXPECT_EQ(cell().cell(30), Value::cellRow({Value(0.0)}));
    EXPECT_EQ(cell().cell(27), before.cell(17)) << "same place, same tapers: same exponents";
    // One blue circle (element 1) and the red one of element 2.
    EXPECT_EQ(previewLines("o", "none").size(), 2u);
    // The workflow record keeps its count until OK.
    EXPECT_EQ(mainGet("edit_feed", "UserData").cell(2), Value(0.0));
}

TEST_F(Elements, DeleteMovesTheLaterElementsDown) {
    threeElements();
    const Value before = cell();
    type("array_nelements", "2");
    press("array_delete");
    EXPECT_EQ(count(), 2.0);
    EXPECT_EQ(cell().numel(), 30u);
    EXPECT_EQ(text("array_nelements"), "2");
    // Element 3 slides into block 2, so cell 31 is compared with cell 21 and so on. Slots derived
    // from these, such as the exponents in slot 7, are left out of the comparison.
    for (int s : {1, 2, 3, 8, 10}) EXPECT_EQ(cell().cell(20 + s), before.cell(30 + s)) << s;
    EXPECT_EQ(text("array_feedy"), "-0.02");

    // Deleting the last element shows element 1.
    const Value two = cell();
    // Element 2 is now the last one, so no later element can take its place; the list shrinks to
    // 20 cells and the window goes back to element 1.
    press("array_delete");
    EXPECT_EQ(count(), 1.0);
    EXPECT_EQ(cell().numel(), 20u);
    EXPECT_EQ(text("array_nelements"), "1");
    for (int c = 1; c <= 20; ++c) EXPECT_EQ(cell().cell(c), two.cell(c)) << c;
    EXPECT_EQ(text("array_feedy"), "0");

    // The only element stays.
    const Value one = cell();
    const auto shown = positionTexts();
    // The list never becomes empty: pressing delete on the only element changes neither the list
    // nor the fields.
    press("array_delete");
    EXPECT_EQ(cell(), one);
    EXPECT_EQ(count(), 1.0);
    EXPECT_EQ(positionTexts(), shown);
}

TEST_F(Elements, SelectShowsTheElementOrElementOne) {
    threeElements();
    type("array_nelements", "2");
    EXPECT_EQ(text("array_feedy"), "0.02");
    for (const char* typed : {"4", "abc", "1 2", "0", "-1", "1.5", ""}) {
        // Element 3 is selected before every bad entry, so ending up at element 1 proves a real
        // fallback and not a window that was already there. With three elements, 4 is just out of
        // range.
        type("array_nelements", "3");
        type("array_nelements", typed);
        EXPECT_EQ(text("array_nelements"), "1") << typed;
        EXPECT_EQ(text("array_feedy"), "0") << typed;
    }
    EXPECT_TRUE(errors().empty());
}

TEST_F(Elements, SelectingNeverMovesAnElement) {
    press("array_addnew");
    type("array_feedy", "0.0123456789012345");
    const Value placed = cell();
    type("array_nelements", "1");
    type("array_nelements", "2");
    EXPECT_EQ(text("array_feedy"), "0.012346");
    // The field shows 0.012346, but selecting must not read that text back into the element, or
    // each visit would shift it by about 3e-7.
    EXPECT_EQ(cell(), placed);
    // Editing another coordinate keeps the digits the field does not show.
    type("array_feedx", "0.001");
    // Typing x must combine the new number with the stored y, not with the rounded text beside it,
    // so all the digits of y have to survive.
    EXPECT_EQ(feedOf(2), Eigen::Vector3d(0.001, 0.0123456789012345, 0));
}

// --- switches ---------------------------------------------------------------------------

TEST_F(Elements, ClearingTheBlockageBoxClearsTheShownElement) {
    // A blocking element has something to block between two surfaces only.
    g::close(window());
    commitGeometry(2);
    open("set_array");
    threeElements();
    Value c = cell();
    // The flag is written straight into the window's list, which avoids the dialog that setting
    // the box would open. Cells 20 and 40 are slot 10 of elements 1 and 3, so clearing one can be
    // told from clearing both.
    Value blocking = Value::cellRow({Value(1.0), Value(), platform::fromMatrix(Eigen::Matrix3d::Identity().eval())});
    c.setCell(40, blocking);
    c.setCell(20, blocking);
    g::set(window(), "UserData", c);
    // Element 3 is already shown; selecting it again makes the window read the changed list and
    // update the box.
    type("array_nelements", "3");
    EXPECT_EQ(value("c_subreflectorblockage"), 1.0) << "shows the stored flag";
    press("c_subreflectorblockage");
    EXPECT_EQ(cell().cell(40), Value::cellRow({Value(0.0)}));
    EXPECT_EQ(cell().cell(20), blocking);
    // Setting it opens the blocking-ellipse dialog; Cancel leaves it cleared.
    script.answerWait(gui::ScriptedFrontend::press("hb_cancel"));
    press("c_subreflectorblockage");
    EXPECT_EQ(value("c_subreflectorblockage"), 0.0);
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(cell().cell(40), Value::cellRow({Value(0.0)}));
}

TEST_F(Elements, RotationSwitchColoursAndHandsOverToTheRotationTool) {
    // No hot_plot_3d is registered yet, so the switch cannot stay on: it falls back to 0, the
    // message appears and the axes keep their black colour.
    press("checkbox_rotate");
    EXPECT_EQ(value("checkbox_rotate"), 0.0);
    EXPECT_EQ(errors(), Strings{"Turning the preview with the mouse is not available in this version."});
    EXPECT_EQ(g::get(previewAxes(), "XColor"), Value::row({0, 0, 0}));

    Strings actions;
    platform::functions().add({"hot_plot_3d", 1, 0, [&](int, const Args& a) {
                                   actions.push_back(a[0].str());
                                   return Results{};
                               }});
    // With the function registered the same press succeeds: the box turns red and the three axes
    // blue. The next press puts both back to black.
    press("checkbox_rotate");
    EXPECT_EQ(g::get(control("checkbox_rotate"), "ForegroundColor"), Value::row({1, 0, 0}));
    for (const char* p : {"XColor", "YColor", "ZColor"}) EXPECT_EQ(g::get(previewAxes(), p), Value::row({0, 0, 1}));
    press("checkbox_rotate");
    EXPECT_EQ(g::get(control("checkbox_rotate"), "ForegroundColor"), Value::row({0, 0, 0}));
    EXPECT_EQ(g::get(previewAxes(), "ZColor"), Value::row({0, 0, 0}));
    // One call belongs to each press, in this order: the init action when the box is set and fin
    // when it is cleared.
    EXPECT_EQ(actions, (Strings{"axes_off:init", "fin"}));
}

} // namespace
