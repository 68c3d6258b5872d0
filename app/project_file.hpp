// The project file: one MAT-file holding the variable `project_data`, a
// 1 x 11 cell of main-window records whose element 11 is the 1 x 5 cell
// `report_data`. This is the file half of saving and opening; the main
// window reads and writes the holders around it.
#pragma once

#include "platform/value.hpp"

#include <filesystem>
#include <string>

namespace app {

// Positions in `project_data` (1-based, as stored).
namespace project {
constexpr std::size_t kSurfacedata = 1;
constexpr std::size_t kGConfigureUser = 2;
constexpr std::size_t kGConfigureValue = 3;
constexpr std::size_t kTagTextFeedValue = 4;
constexpr std::size_t kTagDfeedUser = 5;
constexpr std::size_t kFeeddata = 6;
constexpr std::size_t kMenuFeed = 7;
constexpr std::size_t kHoldPlotData = 8;
constexpr std::size_t kPushanalysis = 9;
constexpr std::size_t kTolerances = 10;
constexpr std::size_t kReportData = 11;
constexpr std::size_t kElements = 11;
// Positions in `report_data`.
constexpr std::size_t kTextProperties = 1;
constexpr std::size_t kFrameFeeds = 2;
constexpr std::size_t kEditFeed = 3;
constexpr std::size_t kEditSurface = 4;
constexpr std::size_t kEditOptions = 5;
constexpr std::size_t kReportElements = 5;
} // namespace project

constexpr const char* kProjectVariable = "project_data";

// Why a value cannot be a project (empty when it can): a cell of at least 11
// elements whose element 11 is a cell of at least 5, elements 3 and 4 numeric
// scalars (they go into a control's Value), and a PO flag present (element 1
// of report_data element 5).
std::string projectDataProblem(const platform::Value& projectData);

// Why the records of a project that passed projectDataProblem cannot be
// used (empty when they can): the geometry rows, the feed record and its
// elements, each recorded result and the current analysis are read as the
// windows read them, and the message names the damaged part. Records not
// defined yet (empty) pass.
std::string projectRecordsProblem(const platform::Value& projectData);

// The PO flag of a valid project: 1 PO only, anything else PO with PTD.
platform::Value projectPoFlag(const platform::Value& projectData);

// Writes `project_data` (replacing the file safely). Raises RuntimeError.
void writeProjectFile(const std::filesystem::path& path, const platform::Value& projectData);

// Reads and checks `project_data`; raises RuntimeError with a clear message
// for a file that is not a MAT-file, lacks the variable or is not a project.
// Nothing is returned unless the whole file is valid.
platform::Value readProjectFile(const std::filesystem::path& path);

} // namespace app
