// The checked copy libmatio reads is a file of its own (in memory where the
// system allows): its writes count against a file-size limit, and where no
// in-memory file may be made the copy is an unnamed private file instead.
// Limits are set in a forked child, whose SIGXFSZ is then caught as the
// program catches it from its start, so a write past the limit fails with
// EFBIG.
#include "platform/error.hpp"
#include "platform/matfile.hpp"
#include "platform/program.hpp"
#include "platform/value.hpp"
#include "tovra_paths.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include "../support/in_child.hpp"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

const fs::path kProject = fs::path(TOVRA_FIXTURES_DIR) / "project_dual.mat";

// The message of loading the 15.6 KB fixture under a file-size limit of
// `bytes`, "(no error)" where it loads.
std::string loadUnder(rlim_t bytes) {
    return testsupport::inChild([bytes] {
        testsupport::limitFileSize(bytes);
        platform::setStartDispositions();
        return testsupport::errorOf([] { (void)platform::loadMat(kProject); });
    });
}

} // namespace

// Under a limit below what the copy needs the file is refused naming the
// limit and the size, not memory; above it the file opens.
TEST(MatCopy, AFileSizeLimitBelowTheCopyIsNamed) {
    const std::string below = loadUnder(8192);
    EXPECT_NE(below.find("The MAT-file '" + kProject.string() + "' cannot be read: its checked copy needs "),
              std::string::npos)
        << below;
    EXPECT_NE(below.find("more than the file-size limit of 8192 bytes"), std::string::npos) << below;
    EXPECT_EQ(below.find("memory"), std::string::npos) << below;
    EXPECT_EQ(loadUnder(1 << 20), "(no error)");
}

// Where memfd_create is refused (some sandboxes filter it) the copy is an
// unnamed private file in the folder for temporary files: MAT-files still
// open, and the copy leaves no name behind.
TEST(MatCopy, WithoutAnInMemoryFileTheCopyIsAPrivateFile) {
    const std::string out = testsupport::inChild([] {
        platform::mat_hooks::setCopyInMemory(false);
        // A folder for temporary files of its own: other tests make and
        // remove files in the shared one meanwhile.
        std::string folder = (fs::temp_directory_path() / "tovra-copy-XXXXXX").string();
        if (!::mkdtemp(folder.data())) return std::string("(no folder)");
        ::setenv("TMPDIR", folder.c_str(), 1);
        const fs::path tmp = folder;
        std::size_t before = 0, after = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(tmp)) ++before;
        platform::NamedValues values;
        const std::string error = testsupport::errorOf([&values] { values = platform::loadMat(kProject); });
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(tmp)) ++after;
        fs::remove_all(tmp);
        if (error != "(no error)") return error;
        if (values.empty() || values[0].first != "project_data") return std::string("(wrong values)");
        return std::string(platform::copiedByLastLoad() > 0 ? "copied" : "(no copy)") +
               (after == before ? "" : " (a name left behind)");
    });
    EXPECT_EQ(out, "copied");
    EXPECT_EQ(testsupport::inChild([] {
                  platform::mat_hooks::setCopyInMemory(false);
                  testsupport::limitFileSize(8192);
                  platform::setStartDispositions();
                  const std::string e = testsupport::errorOf([] { (void)platform::loadMat(kProject); });
                  return std::string(e.find("file-size limit") != std::string::npos ? "named" : e);
              }),
              "named");
}
