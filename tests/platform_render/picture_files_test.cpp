// A figure saved as a picture file of each type, read back: the PNG at the
// figure's size in pixels, the SVG and PDF drawings at that size (a pixel
// is 1/96 inch, 0.75 point), through the standard figure menu's Save As too.
#include "../support/file_text.hpp"
#include "platform/error.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/gui/dialogs.hpp"
#include "platform/gui/scripted.hpp"
#include "platform/qt/frontend.hpp"
#include "platform/render/model.hpp"
#include "platform/render/paint/painter.hpp"
#include "platform/render/plotting.hpp"

#include <QImage>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace g = platform::graphics;
namespace gui = platform::gui;
namespace pl = platform::plotting;
namespace r = platform::render;
namespace fs = std::filesystem;
using platform::Value;

namespace {

using testsupport::readAll;

class PictureFiles : public ::testing::Test {
protected:
    void SetUp() override {
        g::resetAll();
        r::connectObjectModel();
        dir = fs::path(::testing::TempDir()) / ("tovra_pictures_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        fig = g::figure({Value("Name"), Value("Figure 3"), Value("Visible"), Value("off"), Value("Units"),
                         Value("pixels"), Value("Position"), Value::row({50, 50, 320, 240})});
        const g::Handle ax = g::gca();
        pl::plot(ax, {Value::row({0, 1, 2}), Value::row({0, 2, 1}), Value("r-"), Value("LineWidth"), Value(3.0)});
    }
    void TearDown() override {
        g::resetAll();
        fs::remove_all(dir);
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

    fs::path dir;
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

} // namespace
