// The function table: public functions and window-local functions registered
// by name with their declared argument and result counts, so that callback
// texts and calls by name resolve, and the program-wide globals.
#pragma once

#include "platform/value.hpp"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace platform {

using Args = std::vector<Value>;
using Results = std::vector<Value>;
// A body gets the number of results wanted and the arguments given.
using Body = std::function<Results(int nargout, const Args& args)>;

// Declared counts: n >= 0 is the largest number allowed; -1 a variable list
// only; -(k+1) k fixed parameters then a variable list (no check either way).
constexpr int kVarargs = -1;

struct FunctionEntry {
    // "module" for a public function, "module/local" for a local one.
    std::string name;
    int nargin = kVarargs;
    int nargout = kVarargs;
    Body body;
    // Where the definition begins, reported by the count errors.
    int line = 1;
    int column = 1;
};

class FunctionTable {
public:
    // Registers (or replaces) an entry.
    void add(FunctionEntry entry);
    bool has(const std::string& name) const;
    const FunctionEntry* find(const std::string& name) const;
    // A call by name: checks the result count first, then the argument count,
    // and raises the run-time count error before the body runs. An unknown
    // name raises an undefined-function error.
    Results call(const std::string& name, int nargout, const Args& args) const;
    std::vector<std::string> names() const;

private:
    std::map<std::string, FunctionEntry> entries_;
};

// The program's one table.
FunctionTable& functions();

// Registers the window callback "<module>/<name>": the three callback inputs
// (source, event, handles), no result.
void addCallback(FunctionTable& table, const std::string& module, const std::string& name,
                 std::function<void(const Args&)> body, int line = 1);

// The text of the count errors: outputs == true for the result check.
std::string countErrorMessage(const FunctionEntry& entry, bool outputs);

// --- program globals --------------------------------------------------------

// The seventeen program-wide values, each the empty 0 x 0 matrix until
// assigned. Unknown names raise RuntimeError, so a typo cannot create a
// second, silently separate global.
class Globals {
public:
    Globals();
    Value& operator[](const std::string& name);
    const Value& operator[](const std::string& name) const;
    // Names in the order of the global table.
    static const std::vector<std::string>& names();
    // Back to the start state (every global empty).
    void reset();

private:
    std::map<std::string, Value> values_;
};

Globals& globals();

} // namespace platform
