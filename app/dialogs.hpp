// The modal question dialogs (disclaimer, exit, save changes), the About
// window and the file-error window.
//
// The three questions share one template: opened as a single instance from
// their layout file, placed, given the question icon, made modal, and
// waiting until a button, Escape, Return or the close box answers; the
// answer is the pressed button's String, and the dialog is deleted before
// the caller sees it.
#pragma once

#include "platform/registry.hpp"

#include <string>

namespace app {

// The public functions, as the function table calls them: the opening form
// (no callback request) returns the answer as its first result; the callback
// form runs the dialog's local function.
platform::Results ventana_disclaimer(int nargout, const platform::Args& args);
platform::Results ventana_exit(int nargout, const platform::Args& args);
platform::Results ventana_save(int nargout, const platform::Args& args);
platform::Results ver_logotipo(int nargout, const platform::Args& args);
platform::Results error_file(int nargout, const platform::Args& args);
// The file-warning window: a new copy on each call, holding the text
// `saveopenwarning` that the file readers fill.
platform::Results warning_file(int nargout, const platform::Args& args);

// The questions with no arguments, as the main window asks them.
// Disclaimer: default "Yes", Escape "No". Only an answer beginning with "D"
// declines.
std::string askDisclaimer();
// Exit: default "NO", Escape "No"; only "Yes" closes.
std::string askExit();
// Save changes: default "Yes" (Return); Escape and the close box answer
// "Cancel", so that closing the question never discards a project.
std::string askSave();

void registerDialogs(platform::FunctionTable& table);

} // namespace app
