// A computation under a progress dialog when the ending signals come, in a
// program that starts and ends as the application does (ending_probe),
// with the default signal actions: one signal during a step with no
// progress move ends the computation at the next move, with no error
// raised or reported, and then the program, removing its folder of copies;
// a second signal during that step ends the program at once, the folder
// still removed, and where the step is a save, the previous file kept and
// nothing left beside it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

struct Signals {
    const char* what;
    int signal;
    int count;
    bool save = false; // the step is a save held up after its fresh file is made
};

void PrintTo(const Signals& c, std::ostream* out) { *out << c.count << " " << sigabbrev_np(c.signal); }

class EndingAComputation : public ::testing::TestWithParam<Signals> {
protected:
    fs::path scratch;
    void SetUp() override {
        std::string t = (fs::temp_directory_path() / "tovra-probe-XXXXXX").string();
        ASSERT_NE(::mkdtemp(t.data()), nullptr);
        scratch = t;
    }
    void TearDown() override { fs::remove_all(scratch); }
};

// The line read from `in`, without its newline; false at the end.
bool readLine(FILE* in, std::string& line) {
    line.clear();
    for (int c; (c = std::fgetc(in)) != EOF;) {
        if (c == '\n') return true;
        line.push_back(static_cast<char>(c));
    }
    return !line.empty();
}

TEST_P(EndingAComputation, EndsItQuietlyAndLeavesNoCopies) {
    const Signals& c = GetParam();
    const fs::path errors = scratch / "stderr.txt";
    const fs::path savedIn = scratch / "saved";
    const fs::path target = savedIn / "field.txt";
    fs::create_directory(savedIn);
    {
        std::ofstream previous(target);
        previous << "previous\n";
    }
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        if (!std::freopen(errors.c_str(), "w", stderr)) ::_exit(126);
        ::setenv("TMPDIR", scratch.c_str(), 1);
        ::unsetenv("XDG_RUNTIME_DIR");
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // Long enough for both signals to come within the step.
        ::execl(TOVRA_ENDING_PROBE, TOVRA_ENDING_PROBE, "4", c.save ? target.c_str() : static_cast<char*>(nullptr),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    FILE* in = ::fdopen(out[0], "r");
    ASSERT_NE(in, nullptr);
    std::string line, said;
    fs::path copy;
    while (readLine(in, line)) {
        said += line + "\n";
        if (line.rfind("copy ", 0) == 0) copy = line.substr(5);
        if (line == "step") break;
    }
    ASSERT_EQ(line, "step") << "the computation did not start:\n" << said;
    for (int k = 0; k < c.count; ++k) {
        // Apart, so that the second is not merged into the first while
        // that one is still pending.
        if (k > 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ASSERT_EQ(::kill(child, c.signal), 0);
    }
    while (readLine(in, line)) said += line + "\n";
    std::fclose(in);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);

    EXPECT_TRUE(WIFEXITED(status)) << "killed by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    if (WIFEXITED(status)) {
        EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal);
    }
    if (c.count == 1) {
        // The step runs to its end; the move after it is the last.
        EXPECT_NE(said.find("step over\n"), std::string::npos) << said;
        EXPECT_EQ(said.find("move "), std::string::npos) << "the computation went on after its next move:\n" << said;
    } else {
        EXPECT_EQ(said.find("step over"), std::string::npos) << "the second signal waited for the step:\n" << said;
    }
    EXPECT_EQ(said.find("finished"), std::string::npos) << said;
    std::ifstream reported(errors);
    std::stringstream text;
    text << reported.rdbuf();
    EXPECT_EQ(text.str().find("Exception"), std::string::npos) << "an error was reported:\n" << text.str();
    EXPECT_EQ(text.str().find("Invalid handle object."), std::string::npos) << text.str();
    ASSERT_FALSE(copy.empty()) << said;
    EXPECT_FALSE(fs::exists(copy.parent_path())) << "the folder of copies was left behind";
    std::ifstream kept(target);
    std::stringstream held;
    held << kept.rdbuf();
    EXPECT_EQ(held.str(), "previous\n");
    for (const auto& e : fs::directory_iterator(savedIn))
        EXPECT_EQ(e.path(), target) << e.path() << " was left beside the saved file";
}

INSTANTIATE_TEST_SUITE_P(DuringAStepWithNoMove, EndingAComputation,
                         ::testing::Values(Signals{"one", SIGTERM, 1}, Signals{"two", SIGTERM, 2},
                                           Signals{"two_interrupts", SIGINT, 2},
                                           Signals{"two_during_a_save", SIGTERM, 2, true}),
                         [](const ::testing::TestParamInfo<Signals>& info) { return std::string(info.param.what); });

} // namespace
