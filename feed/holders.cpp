/*
 * Finds the main window afresh on each call and looks up its objects by tag, so a missing window
 * or object ends in 0 or an empty value and not in an error.
 */
#include "feed/holders.hpp"

namespace feed::holders {

namespace g = platform::graphics;
using platform::Value;

Handle mainWindow() {
    for (Handle f : g::figures())
        if (g::get(f, "Tag").str() == "tovra") return f;
    return 0;
}

Handle find(std::string_view tag) {
    const Handle main = mainWindow();
    if (!main) return 0;
    if (tag == "tovra") return main;
    const Value hits = g::findall({Value(main), Value("Tag"), Value(std::string(tag))});
    // Several objects may carry the tag; the first hit is taken, at index 1.
    return hits.isEmpty() ? 0 : hits(1);
}

Value get(std::string_view tag, std::string_view property) {
    const Handle h = find(tag);
    return h ? g::get(h, property) : Value();
}

void set(std::string_view tag, std::string_view property, const Value& v) {
    if (const Handle h = find(tag)) g::set(h, property, v);
}

bool callIfDefined(const std::string& name, const platform::Args& args) {
    if (!platform::functions().has(name)) return false;
    platform::functions().call(name, 0, args);
    return true;
}

} // namespace feed::holders
