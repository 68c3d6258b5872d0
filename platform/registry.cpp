/*
 * Holds two process-wide stores, one of callable bodies under string names and one of a fixed set
 * of named values. A call by name passes through lookup, the check of results wanted, the check of
 * arguments given, the body, and last a check that enough results came back. Both stores raise an
 * error for a name they do not hold, so reading never creates an entry.
 */
#include "platform/registry.hpp"

#include "platform/error.hpp"

namespace platform {

void addCallback(FunctionTable& table, const std::string& module, const std::string& name,
                 std::function<void(const Args&)> body, int line) {
    // The declared counts 3 and 0 let FunctionTable::call refuse a fourth argument or any wanted
    // result before the wrapper runs, so the wrapper can ignore its first parameter and return an
    // empty list.
    table.add({module + "/" + name, 3, 0,
               [body = std::move(body)](int, const Args& a) {
                   body(a);
                   return Results{};
               },
               line, 1});
}

void FunctionTable::add(FunctionEntry entry) {
    const std::string name = entry.name;
    // Assigning through operator[] replaces an entry of the same name, so the last registration
    // wins; insert would keep the first.
    entries_[name] = std::move(entry);
}

bool FunctionTable::has(const std::string& name) const { return entries_.count(name) != 0; }

const FunctionEntry* FunctionTable::find(const std::string& name) const {
    auto it = entries_.find(name);
    return it == entries_.end() ? nullptr : &it->second;
}

std::string countErrorMessage(const FunctionEntry& e, bool outputs) {
    return "Run-time Error: File: " + e.name + " Line: " + std::to_string(e.line) +
           " Column: " + std::to_string(e.column) + " The function \"" + e.name +
           "\" was called with more than the declared number of " + (outputs ? "outputs (" : "inputs (") +
           std::to_string(outputs ? e.nargout : e.nargin) + ").";
}

Results FunctionTable::call(const std::string& name, int nargout, const Args& args) const {
    const FunctionEntry* e = find(name);
    // An entry registered with an empty body counts as undefined, since invoking an empty
    // std::function would throw bad_function_call instead of this message.
    if (!e || !e->body) TOVRA_RAISE("Undefined function or variable '" + name + "'.");
    if (e->nargout >= 0 && nargout > e->nargout) TOVRA_RAISE(countErrorMessage(*e, true));
    // Only an excess is refused: with nargin 3, four arguments raise and two reach the body, which
    // must check args.size() itself where that matters.
    if (e->nargin >= 0 && static_cast<int>(args.size()) > e->nargin) TOVRA_RAISE(countErrorMessage(*e, false));
    Results r = e->body(nargout, args);
    if (static_cast<int>(r.size()) < nargout) {
        // A result slot the body left unset cannot be handed back.
        TOVRA_RAISE("One or more output arguments not assigned during call to '" + name + "'.");
    }
    return r;
}

std::vector<std::string> FunctionTable::names() const {
    std::vector<std::string> out;
    for (const auto& [name, entry] : entries_) out.push_back(name);
    return out;
}

FunctionTable& functions() {
    static FunctionTable table;
    return table;
}

// --- globals ------------------------------------------------------------------

const std::vector<std::string>& Globals::names() {
    static const std::vector<std::string> n = {
        "New_project", "P_Name",   "P_Path",      "Save_project", "exit_disclaimer", "feed_dph",
        "feed_dth",    "feed_gain", "feed_matrix", "feed_nph",     "feed_nth",        "open_noder",
        "open_triangler", "project_name", "version1", "version1_name", "version1_name_short"};
    return n;
}

Globals::Globals() { reset(); }

void Globals::reset() {
    // Clearing destroys the stored values, so a reference taken from operator[] before a reset
    // must not be used after it.
    values_.clear();
    for (const auto& n : names()) values_[n] = Value();
}

Value& Globals::operator[](const std::string& name) {
    auto it = values_.find(name);
    // The lookup uses find because the map's own operator[] would insert the unknown name.
    if (it == values_.end()) TOVRA_RAISE("Undefined global '" + name + "'.");
    return it->second;
}

const Value& Globals::operator[](const std::string& name) const {
    auto it = values_.find(name);
    if (it == values_.end()) TOVRA_RAISE("Undefined global '" + name + "'.");
    return it->second;
}

Globals& globals() {
    static Globals g;
    return g;
}

} // namespace platform
