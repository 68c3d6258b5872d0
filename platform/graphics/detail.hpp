// Internals of the object model shared by its source files. Not for users.
#pragma once

#include "platform/graphics/callback.hpp"
#include "platform/graphics/graphics.hpp"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::graphics::detail {

struct ClassSchema {
    std::string type;
    std::vector<PropDef> props;
    std::unordered_map<std::string, std::size_t> index; // lower-case name -> position
};

struct HandlerTake {
    std::string owner;
    Value previous; // what the slot held when this owner took it
};

struct Object {
    Handle handle = 0;
    ClassSchema* cls = nullptr;
    Handle parent = 0;
    std::vector<Handle> kids; // oldest first
    std::vector<Value> values;
    std::map<std::string, Value> appdata;
    std::map<std::string, std::vector<HandlerTake>> takes; // slot -> owner stack
    bool deleting = false;
};

struct State {
    std::unordered_map<Handle, std::unique_ptr<Object>> objects;
    double nextSerial = 1;
    std::vector<Handle> callbacks;        // gcbo stack
    std::vector<Handle> currentOrder;     // figures by when last current, latest last
    std::vector<Observer*> observers;
    CallbackErrorHandler errorHandler;
    CallbackReturnObserver returnObserver;
    AutoResolver autoResolver;
    bool resolving = false;
    std::map<std::string, Value> rootDefaults; // "<type>.<lower prop>" -> value
};

State& state();
ClassSchema& schema(std::string_view type);   // raises for unknown types
ClassSchema* findSchema(std::string_view type);
std::string lower(std::string_view s);

// Puts a fresh root object into an empty store.
void initRoot(State& s);
// A colour by its long name or its letter ("red", "r"), as an RGB row.
std::optional<Value> namedColor(const std::string& name);

Object* find(Handle h);
Object& object(Handle h); // raises "Invalid handle" for dead handles

// Index of a property in the object's schema, or npos.
std::size_t propIndex(const Object& o, std::string_view name);
const Value& value(const Object& o, std::size_t i);
// Validates and normalises a value for a property (raises on a bad value).
Value normalise(const Object& o, const PropDef& def, const Value& v);
// Writes without notifying or validating.
void store(Object& o, std::size_t i, Value v);

// Unit conversions of position rectangles.
Value convertPosition(const Object& o, const Value& pos, std::string_view from, std::string_view to);
// A point inside a figure (its CurrentPoint), measured against the figure.
Value convertFigurePoint(const Object& fig, const Value& pt, std::string_view from, std::string_view to);

void notifyChanged(Handle h, const std::string& name);
bool isVisibleHandle(const Object& o);

// Built-in callback functions ("closereq").
bool runBuiltin(const std::string& name, const std::vector<Value>& args);

} // namespace platform::graphics::detail
