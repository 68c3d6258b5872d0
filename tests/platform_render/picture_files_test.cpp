// A figure saved as a picture file of each type, read back: the PNG at the
// figure's size in pixels, the SVG and PDF drawings at that size (a pixel
// is 1/96 inch, 0.75 point), through the standard figure menu's Save As too.
#include "../support/file_text.hpp"
#include "../support/in_child.hpp"
#include "../support/picture_folder.hpp"
#include "platform/eigen.hpp"
#include "platform/error.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/gui/dialogs.hpp"
#include "platform/gui/scripted.hpp"
#include "platform/program.hpp"
#include "platform/qt/frontend.hpp"
#include "platform/render/model.hpp"
#include "platform/render/paint/painter.hpp"
#include "platform/render/plotting.hpp"
#include "platform/replace_file.hpp"

#include <QImage>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <sstream>
#include <stdexcept>

namespace g = platform::graphics;
namespace gui = platform::gui;
namespace pl = platform::plotting;
namespace r = platform::render;
namespace fs = std::filesystem;
using platform::Value;

namespace {

using testsupport::readAll;

using testsupport::errorOf;
using testsupport::fillTheDisk;

// The error a save raises in a child process under a file size limit.
std::string errorUnderSizeLimit(rlim_t bytes, const std::function<void()>& save) {
    return testsupport::inChild([&] {
        testsupport::limitFileSize(bytes);
        platform::setStartDispositions();
        return errorOf(save);
    });
}

class PictureFiles : public tovra_test::PictureFolder {
protected:
    PictureFiles() : PictureFolder("tovra_pictures_") {}
    void SetUp() override {
        PictureFolder::SetUp();
        fig = g::figure({Value("Name"), Value("Figure 3"), Value("Visible"), Value("off"), Value("Units"),
                         Value("pixels"), Value("Position"), Value::row({50, 50, 320, 240})});
        const g::Handle ax = g::gca();
        pl::plot(ax, {Value::row({0, 1, 2}), Value::row({0, 2, 1}), Value("r-"), Value("LineWidth"), Value(3.0)});
    }
    // The page of a one-page PDF in points: its MediaBox.
    static std::pair<double, double> mediaBox(const std::string& pdf) {
        const auto at = pdf.find("/MediaBox");
        if (at == std::string::npos) return {-1, -1};
        double x0 = 0, y0 = 0, x1 = -1, y1 = -1;
        std::sscanf(pdf.c_str() + at, "/MediaBox [%lf %lf %lf %lf]", &x0, &y0, &x1, &y1);
        return {x1 - x0, y1 - y0};
    }
    void expectPicture(const fs::path& p) {
        std::string ext = p.extension().string();
        for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        ASSERT_TRUE(fs::exists(p)) << p;
        const std::string bytes = readAll(p);
        if (ext == ".png") {
            const QImage img(QString::fromStdString(p.string()));
            ASSERT_FALSE(img.isNull()) << p;
            EXPECT_EQ(img.width(), 320);
            EXPECT_EQ(img.height(), 240);
            int red = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) {
                    const QColor c = img.pixelColor(x, y);
                    red += c.red() > 200 && c.green() < 80 && c.blue() < 80;
                }
            EXPECT_GT(red, 100) << "the red curve is drawn";
        } else if (ext == ".svg") {
            EXPECT_EQ(bytes.rfind("<?xml", 0), 0u) << bytes.substr(0, 40);
            EXPECT_NE(bytes.find("<svg"), std::string::npos);
            EXPECT_NE(bytes.find("viewBox=\"0 0 320 240\""), std::string::npos);
            // 320 x 240 pixels at 96 per inch: 84.67 x 63.5 mm.
            EXPECT_NE(bytes.find("width=\"84.6"), std::string::npos) << bytes.substr(0, 400);
            EXPECT_NE(bytes.find("height=\"63.5"), std::string::npos) << bytes.substr(0, 400);
            EXPECT_NE(bytes.find("<title>Figure 3</title>"), std::string::npos);
            EXPECT_TRUE(bytes.find("<path") != std::string::npos || bytes.find("<polyline") != std::string::npos)
                << "drawn as vectors";
        } else {
            EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u) << bytes.substr(0, 10);
            EXPECT_NE(bytes.find("%%EOF"), std::string::npos);
            const auto [w, h] = mediaBox(bytes);
            EXPECT_NEAR(w, 240, 0.5);
            EXPECT_NEAR(h, 180, 0.5);
        }
    }

    g::Handle fig = 0;
};

TEST_F(PictureFiles, EachTypeReadsBackAtTheFiguresSize) {
    for (const char* name : {"pattern.png", "pattern.svg", "pattern.pdf", "UPPER.PNG"}) {
        r::saveFigurePicture(fig, (dir / name).string());
        expectPicture(dir / name);
    }
}

TEST_F(PictureFiles, TypesAreNamedByTheExtension) {
    EXPECT_EQ(r::pictureTypeOf("a.png"), r::PictureType::Png);
    EXPECT_EQ(r::pictureTypeOf("/x.y/a.Svg"), r::PictureType::Svg);
    EXPECT_EQ(r::pictureTypeOf("a.PDF"), r::PictureType::Pdf);
    EXPECT_FALSE(r::pictureTypeOf("a.txt"));
    EXPECT_FALSE(r::pictureTypeOf("/x.png/a"));
    EXPECT_FALSE(r::pictureTypeOf("png"));
    EXPECT_THROW(r::saveFigurePicture(fig, (dir / "pattern.txt").string()), platform::RuntimeError);
    EXPECT_FALSE(fs::exists(dir / "pattern.txt"));
    for (const char* name : {"a.png", "a.svg", "a.pdf"})
        EXPECT_THROW(r::saveFigurePicture(fig, (dir / "no" / "such" / name).string()), platform::RuntimeError)
            << name;
}

// A save that cannot be completed says why and leaves the previous picture
// as it was, byte for byte, with no temporary file beside it: under a file
// size limit smaller than the picture (each type is first saved whole to
// know it is larger), and on a disk that fills as the file is written.
TEST_F(PictureFiles, AFailedSaveSaysWhyAndKeepsThePreviousFile) {
    // Enough faces, each with its own colour, to make every type of file a
    // few times the limit.
    const g::Handle ax = g::gca();
    Eigen::MatrixXd Z(18, 18);
    for (int i = 0; i < Z.rows(); ++i)
        for (int j = 0; j < Z.cols(); ++j)
            Z(i, j) = std::sin(0.7 * i) * std::cos(1.3 * j) + 0.01 * ((i * 37 + j * 11) % 17);
    pl::hold(ax, "on");
    g::create("surface", ax, {Value("ZData"), platform::fromMatrix(Z), Value("CData"), platform::fromMatrix(Z)});
    constexpr rlim_t kLimit = 4096;
    const std::string previous(3000, 'p');
    struct Condition {
        const char* what;
        const char* reason;
        std::function<std::string(const fs::path& target)> save;
    };
    const Condition conditions[] = {
        {"a file size limit", "it would take more than the file-size limit of 4096 bytes (ulimit -f) lets a file take.",
         [&](const fs::path& target) {
             return errorUnderSizeLimit(kLimit, [&] { r::saveFigurePicture(fig, target.string()); });
         }},
        {"a full disk", std::strerror(ENOSPC),
         [&](const fs::path& target) {
             platform::replace_hooks::setBeforeWrite(fillTheDisk);
             std::string error = errorOf([&] { r::saveFigurePicture(fig, target.string()); });
             platform::replace_hooks::setBeforeWrite({});
             return error;
         }},
    };
    for (const char* ext : {"png", "svg", "pdf"}) {
        const fs::path whole = dir / (std::string("whole.") + ext);
        r::saveFigurePicture(fig, whole.string());
        ASSERT_GT(fs::file_size(whole), 2 * kLimit) << ext;
        fs::remove(whole);
        for (const Condition& c : conditions) {
            SCOPED_TRACE(std::string(ext) + ", " + c.what);
            const fs::path folder = dir / "f";
            fs::create_directories(folder);
            const fs::path target = folder / (std::string("picture.") + ext);
            std::ofstream(target, std::ios::binary) << previous;
            const std::string error = c.save(target);
            EXPECT_NE(error.find(target.string()), std::string::npos) << error;
            EXPECT_NE(error.find(std::string(": ") + c.reason), std::string::npos) << error;
            const std::string after = readAll(target);
            EXPECT_TRUE(after == previous) << "the previous file became " << after.size() << " other bytes";
            EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
                << "a temporary file was left";
            fs::remove_all(folder);
        }
    }
}

// The menu's Save As: a name typed without extension gets the first type's
// (the Qt dialog gives it the chosen type's); a failure is said in a box
// over the figure.
TEST_F(PictureFiles, SaveAsAsksForTheFileAndWritesIt) {
    gui::ScriptedFrontend script;
    script.answerFile(dir / "typed");
    platform::qt::saveFigureAs(fig);
    ASSERT_EQ(script.fileRequests.size(), 1u);
    const auto& req = script.fileRequests[0];
    EXPECT_TRUE(req.save);
    EXPECT_EQ(req.parent, fig);
    ASSERT_EQ(req.filters.size(), 3u);
    EXPECT_EQ(req.filters[0].pattern, "*.png");
    EXPECT_EQ(req.filters[1].pattern, "*.svg");
    EXPECT_EQ(req.filters[2].pattern, "*.pdf");
    expectPicture(dir / "typed.png");
    for (const char* name : {"typed.svg", "typed.pdf"}) {
        script.answerFile(dir / name);
        platform::qt::saveFigureAs(fig);
        expectPicture(dir / name);
    }
    EXPECT_TRUE(script.dialogs(gui::DialogInfo::Kind::Error).empty());

    script.answerFile(dir / "notes.txt");
    platform::qt::saveFigureAs(fig);
    script.answerFile(dir / "no" / "such.png");
    platform::qt::saveFigureAs(fig);
    const auto errors = script.dialogs(gui::DialogInfo::Kind::Error);
    ASSERT_EQ(errors.size(), 2u);
    for (const auto& e : errors) EXPECT_EQ(e.info.parent, fig);
    EXPECT_FALSE(fs::exists(dir / "notes.txt"));
    // Cancel writes nothing and says nothing.
    script.answerFile(std::nullopt);
    platform::qt::saveFigureAs(fig);
    EXPECT_EQ(script.dialogs(gui::DialogInfo::Kind::Error).size(), 2u);
}

// A save that fails otherwise than with the program's own error (memory
// running out while the picture is drawn in memory, a library's error) is
// said in a box over the figure too, never only on the terminal, and leaves
// the file that was there.
TEST_F(PictureFiles, SaveAsShowsEveryFailureInABox) {
    struct Failure {
        const char* what;
        std::function<void()> raise;
        const char* said; // in the box, after the file's name
    };
    const Failure failures[] = {
        {"memory running out", [] { throw std::bad_alloc(); }, "there is not enough memory"},
        {"a library's error", [] { throw std::runtime_error("the encoder gave up"); }, "the encoder gave up"},
        {"an exception of no known kind", [] { throw 7; }, "the reason is unknown"},
    };
    gui::ScriptedFrontend script;
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.what);
        const fs::path target = dir / "kept.png";
        std::ofstream(target) << "previous";
        script.answerFile(target);
        platform::replace_hooks::setBeforeWrite([&f](const fs::path&) { f.raise(); });
        const std::size_t before = script.dialogs(gui::DialogInfo::Kind::Error).size();
        EXPECT_NO_THROW(platform::qt::saveFigureAs(fig));
        platform::replace_hooks::setBeforeWrite({});
        const auto errors = script.dialogs(gui::DialogInfo::Kind::Error);
        ASSERT_EQ(errors.size(), before + 1) << "no box";
        const auto& box = errors.back().info;
        EXPECT_EQ(box.parent, fig);
        EXPECT_NE(box.message.find("'" + target.string() + "'"), std::string::npos) << box.message;
        EXPECT_NE(box.message.find(f.said), std::string::npos) << box.message;
        EXPECT_EQ(readAll(target), "previous");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "a temporary was left";
    }
}

} // namespace
