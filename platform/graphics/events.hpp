// What the user does, as the model sees it: a front end (or a test) reports
// a click, a typed text, a key or a mouse move, and the model changes the
// object's state and runs its callback exactly as a user action would. Code
// that sets properties never goes through here, so it never runs callbacks.
//
// Every action first makes the object's figure current (unless it is a
// figure that never becomes current), and runs callbacks through
// dispatchCallback, so an error in a callback is reported and the program
// goes on. Controls whose Enable is "off" or "inactive" take no input: the
// action does nothing and returns false.
#pragma once

#include "platform/graphics/graphics.hpp"

#include <functional>
#include <optional>
#include <string>

namespace platform::graphics::events {

// A push button or a menu item: runs its Callback. Toggle buttons, check
// boxes and radio buttons first switch Value between Max and Min (radio
// buttons are not exclusive: the window's code keeps a group exclusive).
bool press(Handle h);
// An edit: the typed text becomes String, then Callback runs.
bool type(Handle edit, const std::string& text);
// A popup menu or list box: Value becomes the 1-based index, then Callback.
bool choose(Handle h, double index);
// A slider: Value becomes v (the front end keeps it inside Min..Max), then Callback.
bool slide(Handle slider, double v);
// A key on a figure: CurrentKey (lower-case key name such as "escape",
// "return", "a") and CurrentCharacter are set, then KeyPressFcn runs.
bool key(Handle figure, const std::string& keyName, const std::string& character = {});
// The window's close box: runs the CloseRequestFcn.
bool closeBox(Handle figure);

// Mouse positions are figure pixels from the lower-left corner, y up; they
// are stored in the figure's CurrentPoint in its own Units, and in the
// CurrentPoint of its axes through the point mapper, before any handler runs.
// Press: WindowButtonDownFcn, then the ButtonDownFcn of the object hit (the
// hit tester decides which; the figure itself when nothing is hit).
bool mouseDown(Handle figure, double x, double y);
bool mouseMove(Handle figure, double x, double y);
bool mouseUp(Handle figure, double x, double y);

// Maps a figure pixel position to an axes' CurrentPoint (2 x 3, data units).
using PointMapper = std::function<Value(Handle axes, double x, double y)>;
void setPointMapper(PointMapper mapper);
// Finds the plot object (or axes) under a figure pixel position, if any.
using HitTester = std::function<std::optional<Handle>(Handle figure, double x, double y)>;
void setHitTester(HitTester tester);

} // namespace platform::graphics::events
