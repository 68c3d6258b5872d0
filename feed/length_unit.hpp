// A stored feed expressed again in another length unit of the project.
//
// Every length a feed keeps (its wavelength, the feed and aim points of its
// elements, the blocking ellipses, and the entries the feed windows show
// again when the feed is edited) is a number in the project's length unit.
// A geometry commit that changes the unit changes what those numbers mean;
// unless they are converted with it, the same feed edited afterwards runs at
// another frequency. Values the feed's next OK computes again (incident
// fields, normalisation, currents) are left as they are: after a geometry
// commit they are stale anyway.
#pragma once

#include "platform/registry.hpp"
#include "platform/value.hpp"

#include <optional>
#include <string>

namespace feed {

// The name a feed window's length-unit list shows for a code 1 .. 5
// (empty for any other code).
std::string length_unit_name(double code);

// The factor that turns a length in unit `from` into unit `to` (1 mm, 2 cm,
// 3 dm, 4 m, 5 wavelengths); `wavelength` is the feed's, in unit `from`,
// needed only to go into wavelengths. None where no factor exists: out of
// wavelengths into a physical unit (the frequency is not known), or a code
// or wavelength that is not valid.
std::optional<double> length_factor(double from, double to, double wavelength);

// The main window's feed records that hold lengths.
struct StoredFeed {
    platform::Value feeddata;  // the feed record
    platform::Value editFeed;  // the workflow cell: element 4 the element-cell copy
    platform::Value props;     // the editor memory of the feed windows (frame_feeds)
    platform::Value menu;      // the feed summary record (text_feed_g)
};

// The stored feed with every length in unit `to`, and element 1 of the feed
// record set to `to`. When no factor exists (see length_factor) the lengths
// stay as they were and only the summary keeps naming the unit the feed was
// defined in, so that editing the feed is refused (stored_unit_refusal).
StoredFeed stored_feed_in_unit(const StoredFeed& stored, double to);

// Why a stored feed cannot be edited as it stands: its summary names another
// length unit than its record (a feed defined in wavelengths in a project
// now in metres, say). None when they agree or the summary names no unit.
std::optional<std::string> stored_unit_refusal(const platform::Value& feeddata, const platform::Value& menu);

// The main window's records read, converted to unit `to` and written back.
void change_feed_length_unit(double to);

void registerLengthUnitFunctions(platform::FunctionTable& table);

} // namespace feed
