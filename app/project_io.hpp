// Saving and opening the whole project, and the recorded-data list that an
// opened project needs rebuilt. The file itself (one MAT-file with the
// variable `project_data`) is project_file.hpp's.
#pragma once

#include "platform/gui/dialogs.hpp"
#include "platform/registry.hpp"
#include "platform/value.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace app {

// The main window's holders as `project_data`: the 1 x 11 cell whose
// element 11 is the 1 x 5 `report_data`, every element as it stands.
platform::Value gatherProject();

// `save_projectm(path)`: writes the project to `path` (beside it first, then
// renamed over it, so a failed save leaves the old file). Changes no holder,
// global or title. Raises RuntimeError when the file cannot be written.
void save_projectm(const std::string& path);

// What the open and save dialogs offer: project files, then any file.
std::vector<platform::gui::FileFilter> projectFilters();

// `open_projectm`: asks for a project file and opens it. A cancelled dialog
// changes nothing; a file that is not a valid project shows the file-error
// window and changes nothing either.
void open_projectm();

// Opens a chosen file: true when it was a project and now is the open one.
bool openProjectFile(const std::filesystem::path& file);

// `lobeupdate`: the recorded-data list rebuilt from the record store (the
// heading, then one entry per record in store order), enabled, and display
// kind 13 made available when the store holds a record. The selection is
// left alone.
void lobeupdate();

void registerProjectFile(platform::FunctionTable& table);

} // namespace app
