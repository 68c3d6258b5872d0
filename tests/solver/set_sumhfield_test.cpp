/*
 * Checks the solver that passes a feed's field along a chain of reflecting surfaces, one surface
 * pair and one source at a time, and then back once from the last surface. Chain builds a small
 * geometry in the record layout the solver reads, and expectedStep recomputes a single step from
 * the near-field routines. The tests feed each recomputed field and its directions into the next
 * step and compare them with the stored rows using exact equality. Hooks and a recording progress
 * object show how often results are stored and in what order dialogs open, and the later tests
 * check the errors for bad input.
 */
#include "solver/ptd_sup_radiada.hpp"
#include "solver/set_blocknear.hpp"
#include "solver/set_sumhfield.hpp"
#include "solver/trian_nearpo.hpp"

#include "helpers.hpp"

#include "platform/eigen.hpp"
#include "platform/progress.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

namespace {

using namespace solver_test;
using platform::Dims;
using platform::Value;

// Used both to build the incident fields and in expectedStep, and stored in the feed record, so
// all three must agree or the exact comparisons fail.
constexpr double kLambda = 0.4;

// A chain of flat surfaces stacked along z, alternately facing down and up,
// lit from the origin: surface 1 at z = 2 faces the feed (normals -z),
// surface 2 at z = -2 faces surface 1, surface 3 at z = 1.5 faces surface 2.
struct Chain {
    // Index i here is surface i + 1 in the records: meshes and rims count from 0, while record
    // rows, cells and the solver's messages count from 1.
    std::vector<Mesh> meshes;
    std::vector<Rim> rims;
    Value surfacedata, feeddata;
    std::size_t sources;
    // Takes at most three surfaces, since z and n hold three entries. Sources listed in flagged
    // are 1-based and have their blocking ellipse switched on; with none listed the path weights
    // are all 1.
    Chain(int surfaces, std::size_t nsource, std::vector<int> flagged = {}) : sources(nsource) {
        const double z[] = {2.0, -2.0, 1.5};
        const int n[] = {3, 4, 3};
        // The plates differ in node count and size, so a field stored for the wrong surface is
        // likely to show up as a wrong row count and not just as wrong numbers.
        for (int i = 0; i < surfaces; ++i) {
            Mesh m = plate(n[i], 1.6 + 0.3 * i, z[i]);
            if (i % 2 == 0) m = flipped(m); // facing down
            meshes.push_back(m);
            rims.push_back(rimOf(m));
        }
        // Row r describes surface r. Cell 6 holds its nodes, cell 7 its triangles and cell 9 the
        // pair of rim tables that the PTD part needs.
        Value surface = Value::cellArray(static_cast<std::size_t>(surfaces), 9);
        for (int i = 0; i < surfaces; ++i) {
            const std::size_t r = static_cast<std::size_t>(i + 1);
            surface.setCell(r, 6, platform::fromMatrix(meshes[static_cast<std::size_t>(i)].P));
            surface.setCell(r, 7, platform::fromMatrix(meshes[static_cast<std::size_t>(i)].T));
            surface.setCell(r, 9,
                            Value::cellRow({platform::fromMatrix(rims[static_cast<std::size_t>(i)].ind_Te),
                                            platform::fromMatrix(rims[static_cast<std::size_t>(i)].Aristas)}));
        }
        // Indexed as row, source, part, where part 1 is the H field and part 2 its directions.
        // Only row 1, the feed on surface 1, is filled here; the solver adds the further rows.
        // With nsource = 0 the array is empty but keeps its three dimensions.
        Value incident = Value::cellArray(Dims{1, nsource, 2});
        for (std::size_t s = 1; s <= nsource; ++s) {
            // Sources sit at x = 0.1, 0.2 and so on, with the vector along x for odd s and along y
            // for even s. Their fields therefore differ, and mixing up two sources in the solver
            // would break the comparisons.
            const Incident in = pointSource(meshes[0], {0.1 * static_cast<double>(s), 0, 0},
                                            s % 2 ? Eigen::Vector3d(1, 0, 0) : Eigen::Vector3d(0, 1, 0), kLambda);
            incident.setCell(Dims{1, s, 1}, platform::fromMatrix(in.H));
            incident.setCell(Dims{1, s, 2}, platform::fromMatrix(in.dir));
        }
        surfacedata = Value::cellRow({surface, Value(surfaces), incident, Value()});
        // Element e keeps its blockage cell in column 10e + 10, so two elements use columns 20 and
        // 30 of a row that is 10 * 2 + 10 = 30 wide.
        Value elements = Value::cellArray(1, 10 * nsource + 10);
        for (std::size_t e = 1; e <= nsource; ++e) {
            const bool on = std::find(flagged.begin(), flagged.end(), static_cast<int>(e)) != flagged.end();
            Eigen::Matrix3d ellipse;
            ellipse << 0, 0.5, 0, 0, 0, 0.5, 0.0, 0, 0; // a disc of radius 0.5 at the feed
            // The ellipse is present whether or not the element is flagged, so the leading 0 or 1
            // alone decides if it blocks.
            elements.setCell(10 * e + 10, Value::cellRow({Value(on ? 1 : 0), Value(), platform::fromMatrix(ellipse)}));
        }
        feeddata = Value::cellArray(1, 13);
        feeddata.setCell(2, Value(kLambda));
        feeddata.setCell(11, elements);
        feeddata.setCell(12, Value(static_cast<double>(nsource)));
    }
    // Row j up to the number of surfaces holds the field on surface j. One more row holds the back
    // pass, at the centroids of the next-to-last surface: with two surfaces, row 3 belongs to
    // surface 1.
    Eigen::MatrixXcd H(const Value& rec, std::size_t j, std::size_t s) const {
        return platform::toComplexMatrix(rec.cell(3).cell(Dims{j, s, 1}));
    }
    Eigen::MatrixXd dir(const Value& rec, std::size_t j, std::size_t s) const {
        return platform::toMatrix(rec.cell(3).cell(Dims{j, s, 2}));
    }
};

// Unit normals by the right-hand rule over the node order, so reversing a triangle's nodes flips
// its normal and with it the outcome of the lit test. T holds 1-based node numbers, hence the - 1
// on each row index.
Eigen::MatrixXd normals(const Mesh& m) {
    Eigen::MatrixXd n(m.T.rows(), 3);
    for (Eigen::Index t = 0; t < m.T.rows(); ++t) {
        const Eigen::Vector3d p1 = m.P.row(static_cast<Eigen::Index>(m.T(t, 0)) - 1);
        const Eigen::Vector3d p2 = m.P.row(static_cast<Eigen::Index>(m.T(t, 1)) - 1);
        const Eigen::Vector3d p3 = m.P.row(static_cast<Eigen::Index>(m.T(t, 2)) - 1);
        n.row(t) = (p2 - p1).cross(p3 - p1).normalized().transpose();
    }
    return n;
}

// What one step should store: the lit PO field (plus the lit PTD field).
Eigen::MatrixXcd expectedStep(const Mesh& rad, const Rim& rim, const Mesh& obs, const Eigen::MatrixXcd& Hi,
                              const Eigen::MatrixXd& pi, const Eigen::MatrixXd& blo, bool ptd, Eigen::MatrixXd* poyn) {
    // Must go through the same routines with the same inputs as the solver, because the tests
    // compare the results bit for bit and allow no tolerance.
    const Eigen::MatrixXd Pco = centroids(obs), nrm = normals(obs);
    const solver::FieldsEHP f = solver::trian_nearpo_array(kLambda, rad.P, rad.T, Hi, pi, Pco, blo);
    Eigen::MatrixXcd H = f.H;
    // A triangle is lit when the power direction runs against its normal, as with direction (0, 0,
    // 1) on normal (0, 0, -1), which gives -1. The negated comparison also clears rows whose
    // product is 0 or NaN.
    for (Eigen::Index m = 0; m < H.rows(); ++m)
        if (!(f.Poyn.row(m).dot(nrm.row(m)) < 0)) H.row(m).setZero();
    // The PTD field has its own lit test with its own directions, so a triangle that is dark for
    // PO can still receive a PTD contribution, and the other way round.
    if (ptd) {
        const solver::FieldsEHP g = solver::ptd_sup_radiada_near(rim.ind_Te, rim.Aristas, rad.P, rad.T, pi, Hi, Pco, kLambda);
        for (Eigen::Index m = 0; m < H.rows(); ++m)
            if (g.Poyn.row(m).dot(nrm.row(m)) < 0) H.row(m) += g.H.row(m);
    }
    *poyn = f.Poyn;
    // The directions handed back are the PO ones for all triangles, unlit ones included. Callers
    // pass the same matrix as pi and as *poyn, so it may be overwritten only after the last use of
    // pi, as the order here ensures.
    return H;
}

// With no second surface there is no pair to step over: the record comes back equal, neither hook
// runs, and just the opening dialog appears and closes again.
TEST(SetSumhfield, OneSurfaceComputesNothing) {
    const Chain c(1, 2);
    RecordingProgress rec;
    ProgressInstalled installed(rec);
    int stores = 0, feedStores = 0;
    solver::SolverHooks hooks;
    hooks.storeSurfacedata = [&](const Value&) { ++stores; };
    hooks.storeFeeddata = [&](const Value&) { ++feedStores; };
    const Value out = solver::set_sumhfield(c.surfacedata, c.feeddata, hooks);
    EXPECT_TRUE(out == c.surfacedata);
    EXPECT_EQ(stores, 0);
    EXPECT_EQ(feedStores, 0);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"open Calculating PO fields @0", "close"}));
}

// Two sources over one pair make four stored steps, two forward and two back. The bar counts
// forward steps only, 1/2 and then 2/2, which is why it already stands at 1 when the back pass
// starts.
TEST(SetSumhfield, TwoSurfacesTwoSources) {
    const Chain c(2, 2);
    RecordingProgress rec;
    ProgressInstalled installed(rec);
    std::vector<Value> stored;
    int feedStores = 0;
    solver::SolverHooks hooks;
    hooks.storeSurfacedata = [&](const Value& v) { stored.push_back(v); };
    hooks.storeFeeddata = [&](const Value& v) {
        ++feedStores;
        EXPECT_TRUE(v == c.feeddata);
    };
    const Value out = solver::set_sumhfield(c.surfacedata, c.feeddata, hooks);
    ASSERT_EQ(stored.size(), 4u); // two forward steps, two back steps
    // The last stored record has to be the complete one, since a window that keeps only what the
    // hook delivers would otherwise miss the final back step.
    EXPECT_TRUE(stored.back() == out);
    EXPECT_EQ(feedStores, 1);
    EXPECT_EQ(rec.events, (std::vector<std::string>{
                              "open Calculating PO fields @0", "close",
                              "open PO Fields- Blockage Space, Surface Rad. :1, Surface Obs. :2 @0", "bar 0.5", "close",
                              "open PO Fields- Feed :1, Surface Rad. :1, Surface Obs. :2 @0.5", "bar 1", "close",
                              // The back pass moves the full bar after each source.
                              "open PO Fields- Feed :2, Surface Rad. :1, Surface Obs. :2 @1", "bar 1", "bar 1",
                              "close"}));
    EXPECT_EQ(rec.openCount, 0);

    // Weights have one row per radiating triangle and one column per observed triangle, so the
    // back pass needs the transposed shape.
    const Eigen::MatrixXd ones12 = Eigen::MatrixXd::Ones(c.meshes[0].T.rows(), c.meshes[1].T.rows());
    const Eigen::MatrixXd ones21 = Eigen::MatrixXd::Ones(c.meshes[1].T.rows(), c.meshes[0].T.rows());
    for (std::size_t s = 1; s <= 2; ++s) {
        Eigen::MatrixXd poyn;
        const Eigen::MatrixXcd H2 = expectedStep(c.meshes[0], c.rims[0], c.meshes[1], c.H(c.surfacedata, 1, s),
                                                 c.dir(c.surfacedata, 1, s), ones12, false, &poyn);
        EXPECT_TRUE(c.H(out, 2, s) == H2);
        EXPECT_TRUE(c.dir(out, 2, s) == poyn);
        // Keeps the equality above meaningful: two all-zero fields would also compare equal.
        EXPECT_GT(H2.norm(), 0.0);
        // Row 3: surface 2 back onto surface 1, at surface 1's centroids.
        const Eigen::MatrixXcd H3 =
            expectedStep(c.meshes[1], c.rims[1], c.meshes[0], H2, poyn, ones21, false, &poyn);
        // Checked before the comparison because Eigen's == expects matrices of equal size.
        ASSERT_EQ(c.H(out, 3, s).rows(), c.meshes[0].T.rows());
        EXPECT_TRUE(c.H(out, 3, s) == H3);
        EXPECT_GT(H3.norm(), 0.0);
    }
    // The feed's own row is left as it was.
    EXPECT_TRUE(out.cell(3).cell(Dims{1, 2, 1}) == c.surfacedata.cell(3).cell(Dims{1, 2, 1}));
}

TEST(SetSumhfield, ThreeSurfacesChainAndProgress) {
    // Two pairs times two sources are four forward steps, so each step moves the bar by 0.25. All
    // sources finish the pair 1 to 2 before the pair 2 to 3 begins, and each pair opens with its
    // own blockage dialog.
    const Chain c(3, 2);
    RecordingProgress rec;
    ProgressInstalled installed(rec);
    const Value out = solver::set_sumhfield_aperture(c.surfacedata, c.feeddata, {});
    std::vector<std::string> opens;
    for (const auto& e : rec.events)
        if (e.rfind("open", 0) == 0) opens.push_back(e);
    EXPECT_EQ(opens, (std::vector<std::string>{
                         "open Calculating PO fields @0",
                         "open PO Fields- Blockage Space, Surface Rad. :1, Surface Obs. :2 @0",
                         "open PO Fields- Feed :1, Surface Rad. :1, Surface Obs. :2 @0.25",
                         "open PO Fields- Feed :2, Surface Rad. :1, Surface Obs. :2 @0.5",
                         "open PO Fields- Blockage Space, Surface Rad. :2, Surface Obs. :3 @0.5",
                         "open PO Fields- Feed :1, Surface Rad. :2, Surface Obs. :3 @0.75",
                         "open PO Fields- Feed :2, Surface Rad. :2, Surface Obs. :3 @1"}));
    const Eigen::MatrixXd ones23 = Eigen::MatrixXd::Ones(c.meshes[1].T.rows(), c.meshes[2].T.rows());
    const Eigen::MatrixXd ones32 = Eigen::MatrixXd::Ones(c.meshes[2].T.rows(), c.meshes[1].T.rows());
    for (std::size_t s = 1; s <= 2; ++s) {
        Eigen::MatrixXd poyn;
        // Surface 3 sees the field of surface 2 only.
        const Eigen::MatrixXcd H3 =
            expectedStep(c.meshes[1], c.rims[1], c.meshes[2], c.H(out, 2, s), c.dir(out, 2, s), ones23, false, &poyn);
        EXPECT_TRUE(c.H(out, 3, s) == H3);
        EXPECT_GT(H3.norm(), 0.0);
        // The back pass is a single step from the last surface to the one before it. It does not
        // go on to surface 1, so three surfaces give 3 + 1 = 4 rows.
        const Eigen::MatrixXcd H4 = expectedStep(c.meshes[2], c.rims[2], c.meshes[1], H3, poyn, ones32, false, &poyn);
        ASSERT_EQ(c.H(out, 4, s).rows(), c.meshes[1].T.rows());
        EXPECT_TRUE(c.H(out, 4, s) == H4);
    }
    ASSERT_EQ(out.cell(3).dims(), (Dims{4, 2, 2}));
}

TEST(SetSumhfield, PtdSwitchReadAtEveryStep) {
    const Chain c(2, 1);
    int reads = 0;
    solver::SolverHooks hooks;
    // The hook is a function and not a stored flag, so the switch can change while the solver
    // runs; the counter shows it is asked once per step.
    hooks.ptdOn = [&] {
        ++reads;
        return true;
    };
    const Value with = solver::set_sumhfield(c.surfacedata, c.feeddata, hooks);
    const Value without = solver::set_sumhfield(c.surfacedata, c.feeddata, {});
    EXPECT_EQ(reads, 2); // forward and back step of the one source
    EXPECT_TRUE(c.dir(with, 2, 1) == c.dir(without, 2, 1)); // directions are the PO ones
    // Shows that the PTD part adds something in this geometry; without that, the comparison with
    // the PTD result below could pass with the switch ignored.
    EXPECT_FALSE(c.H(with, 2, 1) == c.H(without, 2, 1));
    const Eigen::MatrixXd ones = Eigen::MatrixXd::Ones(c.meshes[0].T.rows(), c.meshes[1].T.rows());
    Eigen::MatrixXd poyn;
    const Eigen::MatrixXcd H2 = expectedStep(c.meshes[0], c.rims[0], c.meshes[1], c.H(c.surfacedata, 1, 1),
                                             c.dir(c.surfacedata, 1, 1), ones, true, &poyn);
    EXPECT_TRUE(c.H(with, 2, 1) == H2);
}

// With no sources there is no step to store, yet set_sumhfield still calls the feed hook once,
// after passes that did nothing.
TEST(SetSumhfield, NoSourcesStillWritesTheFeedRecordBack) {
    const Chain c(2, 0);
    int stores = 0, feedStores = 0;
    solver::SolverHooks hooks;
    hooks.storeSurfacedata = [&](const Value&) { ++stores; };
    hooks.storeFeeddata = [&](const Value&) { ++feedStores; };
    solver::set_sumhfield(c.surfacedata, c.feeddata, hooks);
    EXPECT_EQ(stores, 0);
    EXPECT_EQ(feedStores, 1);
    feedStores = 0;
    solver::set_sumhfield_aperture(c.surfacedata, c.feeddata, hooks);
    EXPECT_EQ(feedStores, 0); // the aperture solver leaves the feed record alone
}

// The lit test follows the node order of the observing surface: a surface
// wound so that its source sees only the backs of its triangles would carry
// no current at all, and the solver names it instead of going on.
TEST(SetSumhfield, ASurfaceFacingAwayFromItsSourceIsNamed) {
    struct Case {
        const char* name;
        int surfaces;
        std::size_t sources;
        std::size_t reversed; // the surface row wound the other way
        const char* message;
    };
    const std::string reverse = "so none of them is lit. Reverse the node order of its triangles";
    const Case cases[] = {
        {"a single reflector", 1, 1, 1,
         "Surface 1 faces away from the feed: the feed sees only the back of its triangles, "},
        {"the first of two, lit by an array", 2, 2, 1,
         "Surface 1 faces away from feed element 1: the feed sees only the back of its triangles, "},
        {"the second of two", 2, 1, 2,
         "Surface 2 faces away from surface 1: the field of surface 1 reaches only the back of its triangles, "},
        {"the third of three", 3, 1, 3,
         "Surface 3 faces away from surface 2: the field of surface 2 reaches only the back of its triangles, "},
    };
    for (const Case& c : cases) {
        // Starts from a properly wound chain and swaps the triangle table of one row only, so the
        // named surface is the sole cause of the error. Surface 1 already faces down, so flipping
        // it again turns it up, away from the feed.
        const Chain chain(c.surfaces, c.sources);
        Value surface = chain.surfacedata.cell(1);
        surface.setCell(c.reversed, 7, platform::fromMatrix(flipped(chain.meshes[c.reversed - 1]).T));
        Value rec = chain.surfacedata;
        rec.setCell(1, surface);
        RecordingProgress progress;
        ProgressInstalled installed(progress);
        try {
            // The single reflector must fail too, although one surface has no steps to compute:
            // surface 1 is checked against the feed itself. The message says "the feed" for one
            // source but numbers the element for several.
            solver::set_sumhfield(rec, chain.feeddata, {});
            ADD_FAILURE() << c.name << ": no error";
        } catch (const platform::RuntimeError& e) {
            // rfind with position 0 is a prefix test, so the message may go on after the advice to
            // reverse the nodes.
            EXPECT_EQ(std::string(e.what()).rfind(std::string(c.message) + reverse, 0), 0u) << c.name << ": " << e.what();
        }
        EXPECT_EQ(progress.openCount, 0) << c.name;
    }
}

// Every flagged element's ellipse weighs the paths of every source.
TEST(SetSumhfield, BlockageOfAnyFlaggedElementAppliesToAllSources) {
    // Only element 2 is flagged, while the comparisons below use source 1. They hold only if the
    // ellipse of one element also weighs the paths of the other.
    const Chain c(2, 2, {2});
    const Value out = solver::set_sumhfield(c.surfacedata, c.feeddata, {});
    Eigen::Matrix3d ellipse;
    ellipse << 0, 0.5, 0, 0, 0, 0.5, 0.0, 0, 0;
    const Eigen::MatrixXd blo = solver::set_blocknear(centroids(c.meshes[0]), centroids(c.meshes[1]), ellipse);
    // Makes sure the disc really cuts some paths; with all weights at 1 the test could not tell
    // blockage from none.
    ASSERT_LT(blo.minCoeff(), 1.0);
    Eigen::MatrixXd poyn;
    const Eigen::MatrixXcd H2 = expectedStep(c.meshes[0], c.rims[0], c.meshes[1], c.H(c.surfacedata, 1, 1),
                                             c.dir(c.surfacedata, 1, 1), blo, false, &poyn);
    EXPECT_TRUE(c.H(out, 2, 1) == H2);
    // The back pass has no blockage.
    const Eigen::MatrixXd ones = Eigen::MatrixXd::Ones(c.meshes[1].T.rows(), c.meshes[0].T.rows());
    EXPECT_TRUE(c.H(out, 3, 1) == expectedStep(c.meshes[1], c.rims[1], c.meshes[0], H2, poyn, ones, false, &poyn));
}

// A field that is not finite stops the solver with the surfaces and the
// source named; the steps before it stay stored and the dialog closes.
TEST(SetSumhfield, NonFiniteFieldIsAnError) {
    Chain c(2, 2);
    // Source 2's field on one triangle of surface 1 is finite, but what
    // that triangle radiates overflows.
    Value incident = c.surfacedata.cell(3);
    // The value 1e308 is finite, so it passes the check on the incoming feed field, and the
    // overflow appears only once the step from surface 1 to surface 2 is computed.
    Eigen::MatrixXcd H = c.H(c.surfacedata, 1, 2);
    H(1, 0) = cd(1e308, 0);
    incident.setCell(Dims{1, 2, 1}, platform::fromMatrix(H));
    Value rec = c.surfacedata;
    rec.setCell(3, incident);
    RecordingProgress progress;
    ProgressInstalled installed(progress);
    std::vector<Value> stored;
    solver::SolverHooks hooks;
    hooks.storeSurfacedata = [&](const Value& v) { stored.push_back(v); };
    try {
        solver::set_sumhfield(rec, c.feeddata, hooks);
        FAIL() << "no error";
    } catch (const platform::RuntimeError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "The field that surface 1 radiates onto surface 2 for feed source 2 is not a finite number.");
    }
    // Source 1's forward step came first and was stored; source 2's failed before its store, so
    // exactly one record exists.
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_FALSE(stored[0].cell(3).cell(Dims{2, 1, 1}).isEmpty());
    EXPECT_EQ(progress.openCount, 0);
}

// The feed windows compute the field on surface 1; one that is not finite
// there (a surface too small, too large or too near the feed point for
// double precision) is refused before any pass, so nothing is stored and no
// dialog opens.
TEST(SetSumhfield, AFeedFieldOnSurfaceOneThatIsNotFiniteIsRefusedBeforeAnyPass) {
    struct Case {
        const char* what;
        std::size_t part; // 1 the field, 2 its directions
        double bad;
    };
    const Case cases[] = {{"a NaN field", 1, std::nan("")},
                          {"an infinite field", 1, std::numeric_limits<double>::infinity()},
                          {"a NaN direction", 2, std::nan("")},
                          {"an infinite direction", 2, -std::numeric_limits<double>::infinity()}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Chain c(2, 2);
        Value incident = c.surfacedata.cell(3);
        Value part = incident.cell(Dims{1, 2, k.part});
        // One bad entry, in row 2 and column 1 of source 2's part, is enough. Source 1 stays
        // finite, so the message has to name element 2, and a bad direction gives the same message
        // as a bad field.
        part.set(2, 1, k.bad);
        incident.setCell(Dims{1, 2, k.part}, part);
        Value rec = c.surfacedata;
        rec.setCell(3, incident);
        RecordingProgress progress;
        ProgressInstalled installed(progress);
        std::vector<Value> stored;
        solver::SolverHooks hooks;
        hooks.storeSurfacedata = [&](const Value& v) { stored.push_back(v); };
        try {
            solver::set_sumhfield(rec, c.feeddata, hooks);
            ADD_FAILURE() << "no error";
        } catch (const platform::RuntimeError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "The field of feed element 2 on surface 1 is not a finite number: the surface is too small, too "
                      "large or too near the feed point for its field to be computed in double precision.");
        }
        // Source 1 alone could have been computed, so an empty list shows that all sources are
        // checked before the first step.
        EXPECT_TRUE(stored.empty());
        EXPECT_EQ(progress.openCount, 0);
    }
}

} // namespace
