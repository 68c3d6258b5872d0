// The project and program commands of the main window: New, Open, Save,
// Save As, Close, Exit, Help and About, and the save question they share.
#pragma once

#include "platform/registry.hpp"

namespace app {

enum class Settled {
    Clean,   // nothing to save
    Saved,   // the user chose Yes and the project was written
    Discard, // the user chose No
    Cancel,  // the user cancelled, or the save was cancelled or failed
};

// The save question before a command discards the project: asked whenever
// Save_project is not 0. Yes saves (Save, or Save As for a project without
// file); a cancelled Save As gives Cancel; a failed write raises.
Settled settleChanges(const platform::Args& callbackArgs);

// Save: writes the project to its file (Save As when it has none). Returns
// false when nothing was written because the file dialog was cancelled.
bool saveProject();
// Save As: asks for a file and writes the project there. Returns false when
// the dialog was cancelled. The title, project_name, P_Path, P_Name and
// Save_project change only after the file has been written.
bool saveProjectAs();

} // namespace app
