#pragma once
// SVG and PDF pictures read back by viewers other than Qt: librsvg's
// rsvg-convert and poppler's pdftoppm (scripts/install-deps installs both),
// at a given size in pixels.
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tovra_test {

// Runs a command line tool; false when it cannot be run or fails.
inline bool runTool(const std::vector<std::string>& args) {
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The picture `file` (.svg or .pdf) as librsvg or poppler draws it on white,
// `width` x `height` pixels (a PDF at 96 dpi, the size it was saved at); the
// PNG they write lands beside it in `dir`.
inline QImage viewedPicture(const std::filesystem::path& file, const std::filesystem::path& dir, int width,
                            int height) {
    const bool svg = file.extension() == ".svg";
    const std::filesystem::path png =
        dir / (file.stem().string() + "_" + (svg ? "librsvg" : "poppler") + ".png");
    const bool ok = svg ? runTool({"rsvg-convert", "-w", std::to_string(width), "-h", std::to_string(height), "-b",
                                   "white", "-o", png.string(), file.string()})
                        : runTool({"pdftoppm", "-r", "96", "-png", "-singlefile", file.string(),
                                   (dir / png.stem()).string()});
    EXPECT_TRUE(ok) << "no viewer could read " << file << " (scripts/install-deps installs it)";
    return QImage(QString::fromStdString(png.string())).convertToFormat(QImage::Format_RGB32);
}

} // namespace tovra_test
