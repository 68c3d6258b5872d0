// Runs a test under a locale whose decimal separator is a comma, as a user
// in Germany (or France, Spain, Russia ...) runs the program. The locale is
// compiled by this test program itself with localedef into a folder beside
// the test executable and found through LOCPATH, so the test never depends
// on the locales the machine happens to have. If the locale cannot be made
// or loaded, constructing the guard throws: the test fails, it never skips.
//
//     testsupport::CommaLocale comma;   // LC_ALL is de_DE.UTF-8 from here
//     ...                               // back to "C" at the end of the scope
#pragma once

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

inline constexpr const char* kCommaLocale = "de_DE.UTF-8";

namespace detail {

// Where this program keeps the locale it makes: beside the executable (the
// build tree), else in the temporary folder, one per user.
inline std::filesystem::path commaLocaleFolder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec && !exe.parent_path().empty()) return exe.parent_path() / "comma-locale";
    return std::filesystem::temp_directory_path() / ("tovra-comma-locale-" + std::to_string(::getuid()));
}

// Whether LOCPATH=folder gives a locale of that name with a comma as its
// decimal separator. Leaves LC_ALL at that locale when it does.
inline bool enterFrom(const std::filesystem::path& folder) {
    ::setenv("LOCPATH", folder.c_str(), 1);
    if (!std::setlocale(LC_ALL, kCommaLocale)) return false;
    const std::lconv* lc = std::localeconv();
    if (lc && std::string(lc->decimal_point) == ",") return true;
    std::setlocale(LC_ALL, "C");
    return false;
}

// Compiles the locale into a fresh sibling of `folder` and renames it into
// place, so that test programs running side by side never see half a
// locale; one that is there and does not load (left by an older system
// library) is replaced. Empty on success, else why not.
inline std::string makeLocale(const std::filesystem::path& folder, bool replace) {
    namespace fs = std::filesystem;
    std::string scratch = folder.string() + ".XXXXXX";
    if (!::mkdtemp(scratch.data())) return "no folder could be made beside " + folder.string();
    const std::string target = scratch + "/" + kCommaLocale;
    const pid_t pid = ::fork();
    if (pid < 0) {
        std::error_code ec;
        fs::remove_all(scratch, ec);
        return "localedef could not be started";
    }
    if (pid == 0) {
        ::execlp("localedef", "localedef", "-i", "de_DE", "-f", "UTF-8", target.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    std::error_code ec;
    // localedef may end with 1 for mere warnings: what it wrote decides.
    if (!WIFEXITED(status) || !fs::exists(fs::path(target) / "LC_NUMERIC", ec)) {
        fs::remove_all(scratch, ec);
        return "localedef -i de_DE -f UTF-8 failed (exit " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
               "); the 'locales' package provides it";
    }
    if (replace) fs::remove_all(folder, ec);
    fs::rename(scratch, folder, ec);
    if (ec) fs::remove_all(scratch, ec); // another test program was first
    return {};
}

inline bool holdsLocale(const std::filesystem::path& folder) {
    std::error_code ec;
    return std::filesystem::exists(folder / kCommaLocale / "LC_NUMERIC", ec);
}

// The folder this program found the locale in, once it has.
inline std::filesystem::path& foundFolder() {
    static std::filesystem::path found;
    return found;
}

} // namespace detail

// While it lives, the environment names the locale too (LANG and LC_ALL),
// so that what reads the environment rather than the C library (a
// QApplication made now, which adopts it as the program's locale, and
// QLocale) sees the same user.
class CommaLocale {
public:
    CommaLocale() {
        for (const char* name : {"LOCPATH", "LANG", "LC_ALL"})
            if (const char* p = std::getenv(name)) previous_.emplace_back(name, p);
            else previous_.emplace_back(name, std::nullopt);
        ::setenv("LANG", kCommaLocale, 1);
        ::setenv("LC_ALL", kCommaLocale, 1);
        auto& found = detail::foundFolder();
        if (!found.empty() && detail::enterFrom(found)) return;
        const auto folder = detail::commaLocaleFolder();
        // The C library remembers a locale it failed to load under a
        // LOCPATH for the rest of the program, so it is asked only once the
        // files are there.
        const bool present = detail::holdsLocale(folder);
        if (present && detail::enterFrom(folder)) {
            found = folder;
            return;
        }
        const std::string why = detail::makeLocale(folder, present);
        // After a failure under `folder`, the same folder by another name.
        const auto use = present ? folder / "." : folder;
        if (!why.empty() || !detail::enterFrom(use)) {
            restore();
            throw std::runtime_error("No comma locale for this test: " +
                                     (why.empty() ? std::string(kCommaLocale) + " does not load from " + use.string() : why));
        }
        found = use;
    }
    ~CommaLocale() { restore(); }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

private:
    void restore() {
        std::setlocale(LC_ALL, "C");
        for (const auto& [name, value] : previous_)
            if (value) ::setenv(name, value->c_str(), 1);
            else ::unsetenv(name);
    }
    std::vector<std::pair<const char*, std::optional<std::string>>> previous_;
};

} // namespace testsupport
