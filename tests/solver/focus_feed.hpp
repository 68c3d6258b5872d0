// A cos-q element placed at a designed system's feed point and aimed at its
// aim point, as the feed window places a new feed: the element cell and the
// feed record, with the incident field on the first surface, ready for the
// current solver. Shared by the physics tests and the driver benchmark.
#pragma once

#include "feed/set_cosq_feed.hpp"
#include "feed/set_position.hpp"

#include "platform/eigen.hpp"
#include "platform/value.hpp"

namespace solver_test {

struct FocusFeed {
    feed::PositionOutput position;
    platform::Value surfacedata; // with the first surface's incident field
    platform::Value feeddata;    // unit, wavelength, element cell, one source
};

// Lengths in wavelengths (feed record unit 5); polarisation code `pol`
// (1 linear along x_f unless given).
inline FocusFeed focusFeed(const platform::Value& surfacedata, double lambda, int pol = 1) {
    const platform::Value& row = surfacedata.cell(1);
    feed::PositionInput place;
    place.nodes = platform::toMatrix(row.cell(1, 6));
    place.elements = platform::Value::cellArray(1, 20);
    place.feed = platform::toVector3(row.cell(1, 1));
    place.target = platform::toVector3(row.cell(1, 3));
    FocusFeed out;
    out.position = feed::set_new_position_core(place);
    feed::CosqFeedInput cosq;
    cosq.thoff = out.position.thoff;
    cosq.thtra = out.position.thtra;
    cosq.qoff = out.position.qoff;
    cosq.qtra = out.position.qtra;
    cosq.surfacedata = surfacedata;
    cosq.feeddata = platform::Value::cellArray(1, 12);
    cosq.elements = out.position.elements;
    cosq.wavelength = lambda;
    cosq.polarisation = pol;
    const feed::CosqFeedOutput lit = feed::set_cosq_feed_core(cosq);
    platform::Value elements = lit.elements;
    // No blocking element unless the caller adds one.
    elements.setCell(20, platform::Value::cellRow({platform::Value(0.0), platform::Value(), platform::Value::zeros(3, 3)}));
    out.surfacedata = lit.surfacedata;
    out.feeddata = lit.feeddata;
    out.feeddata.setCell(1, platform::Value(5.0));
    out.feeddata.setCell(2, platform::Value(lambda));
    out.feeddata.setCell(11, elements);
    out.feeddata.setCell(12, platform::Value(1.0));
    return out;
}

} // namespace solver_test
