#include "app/project_file.hpp"

#include "platform/error.hpp"
#include "platform/matfile.hpp"

namespace app {

using platform::Value;

std::string projectDataProblem(const Value& p) {
    if (!p.isCell()) return "The project data is not a cell array.";
    if (p.numel() < project::kElements) return "The project data has fewer than 11 elements.";
    const Value& report = p.cell(project::kReportData);
    if (!report.isCell() || report.numel() < project::kReportElements)
        return "The project report data is not a cell array of 5 elements.";
    for (std::size_t k : {project::kGConfigureValue, project::kTagTextFeedValue}) {
        const Value& v = p.cell(k);
        if (!v.isDouble() || !v.isScalar() || !v.isReal())
            return "Element " + std::to_string(k) + " of the project data is not a number.";
    }
    const Value& options = report.cell(project::kEditOptions);
    if (options.isEmpty()) return "The project has no analysis options.";
    if (options.isCell()) {
        if (!(options.cell(1).isDouble() || options.cell(1).isLogical()))
            return "The analysis option of the project is not a number.";
    } else if (!options.isDouble()) {
        return "The analysis options of the project are not readable.";
    }
    return {};
}

Value projectPoFlag(const Value& p) {
    const Value& options = p.cell(project::kReportData).cell(project::kEditOptions);
    return options.isCell() ? options.cell(1) : Value(options(1));
}

void writeProjectFile(const std::filesystem::path& path, const Value& projectData) {
    const std::string problem = projectDataProblem(projectData);
    if (!problem.empty()) TOVRA_RAISE(problem);
    platform::saveMat(path, {{kProjectVariable, projectData}});
}

Value readProjectFile(const std::filesystem::path& path) {
    Value p = platform::loadMatVariable(path, kProjectVariable);
    const std::string problem = projectDataProblem(p);
    if (!problem.empty()) TOVRA_RAISE("'" + path.filename().string() + "' is not a project file: " + problem);
    return p;
}

} // namespace app
