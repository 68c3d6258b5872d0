// Callbacks: texts stored in properties and run by name.
//
// A callback text is interpreted, never evaluated: it is "" (nothing), a bare
// function name, or a call `name(arg, ...)` whose arguments are quoted texts
// ('it''s'), numbers, [], gcbo, gcbf, guidata(gcbo) or guidata(gcbf); a
// trailing ";" is allowed. The function name is looked up only in the
// program's function table (platform/registry.hpp), with its count checks, or
// among the few platform built-ins ("closereq"). Anything else raises
// RuntimeError when the callback runs.
#pragma once

#include "platform/graphics/graphics.hpp"
#include "platform/value.hpp"

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::graphics {

struct CallbackArg {
    enum class Kind { Literal, Gcbo, Gcbf, GuidataGcbo, GuidataGcbf };
    Kind kind = Kind::Literal;
    Value literal; // Kind::Literal: a text, a number or []
};

struct ParsedCallback {
    std::string function;          // "" for an empty callback
    std::vector<CallbackArg> args; // in order
};

// nullopt when the text is not in the form above.
std::optional<ParsedCallback> parseCallback(std::string_view text);

// The text of a call `module('local',gcbo,[],guidata(gcbo),extra...)`, the
// form through which a window's controls reach its local functions.
std::string windowCallbackText(const std::string& module, const std::string& local,
                               const std::vector<Value>& extra = {});

// Runs the callback held in property `property` of h, with gcbo = h while it
// runs. Errors propagate to the caller.
void runCallback(Handle h, std::string_view property);
// Runs a callback text as if it were a callback of h.
void runCallbackText(Handle h, const Value& text);

// For actions of the user: runs the callback and catches any error that
// escapes it, handing it to the error handler. Returns false after an error.
bool dispatchCallback(Handle h, std::string_view property);

// What to do with an error that escaped a callback run by dispatchCallback:
// the default prints the exception report to standard error. Returns the
// previous handler.
using CallbackErrorHandler = std::function<void(const std::exception& e, Handle h, const std::string& property)>;
CallbackErrorHandler setCallbackErrorHandler(CallbackErrorHandler handler);

// The objects whose callbacks are running, innermost last.
const std::vector<Handle>& callbackStack();

// Told each time a callback has returned, normally or by an error, with the
// callback off the stack already: a front end learns there that the
// callback which started a computation is over. It must not throw. Returns
// the previous observer.
using CallbackReturnObserver = std::function<void()>;
CallbackReturnObserver setCallbackReturnObserver(CallbackReturnObserver observer);

} // namespace platform::graphics
