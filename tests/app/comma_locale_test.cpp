// The program run by a user whose locale writes decimal commas (de_DE): the
// Qt front end keeps the C library's numbers in the C form and leaves the
// rest of the locale to the user; a range end typed with a point stays as
// typed and its cut is computed; the project file keeps its number texts
// with points.
#include "screen_test.hpp"

#include "analysis/window_access.hpp"
#include "platform/matfile.hpp"

#include "../support/comma_locale.hpp"

#include <QKeyEvent>
#include <QLineEdit>

#include <clocale>

namespace {

namespace g = platform::graphics;
using platform::Value;

class CommaLocaleOnScreen : public apptest::ScreenTest {
protected:
    // Made before the front end that SetUp makes, as the user's locale is
    // there before the program starts.
    testsupport::CommaLocale comma;

    // Types into the edit's Qt widget as the keyboard does, and ends with
    // Return.
    void typeKeys(const char* win, const char* tag, const std::string& text) {
        auto* e = qobject_cast<QLineEdit*>(front_->widget(in(win, tag)));
        ASSERT_NE(e, nullptr) << tag;
        e->setFocus();
        e->selectAll();
        auto key = [e](int k, const QString& t) {
            QKeyEvent down(QEvent::KeyPress, k, Qt::NoModifier, t), up(QEvent::KeyRelease, k, Qt::NoModifier, t);
            QCoreApplication::sendEvent(e, &down);
            QCoreApplication::sendEvent(e, &up);
        };
        for (const char c : text) key(c == '.' ? int(Qt::Key_Period) : int(c), QString(QChar(c)));
        key(Qt::Key_Return, "\r");
        QCoreApplication::processEvents();
    }
};

// Every text of a record that holds a digit, a comma and a digit: a number
// written in the locale's form, or two numbers run together.
void commaNumbers(const Value& v, const std::string& where, std::vector<std::string>& out) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (v.isChar()) {
        const std::string t = v.str();
        for (std::size_t i = 1; i + 1 < t.size(); ++i)
            if (t[i] == ',' && digit(t[i - 1]) && digit(t[i + 1])) {
                out.push_back(where + ": \"" + t + "\"");
                break;
            }
    } else if (v.isCell()) {
        for (std::size_t i = 1; i <= v.numel(); ++i) commaNumbers(v.cell(i), where + "{" + std::to_string(i) + "}", out);
    }
}

TEST_F(CommaLocaleOnScreen, TheFrontEndKeepsNumbersInTheCFormAndTheRestAsTheUserHasIt) {
    EXPECT_STREQ(std::localeconv()->decimal_point, ".");
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), testsupport::kCommaLocale);
    EXPECT_STREQ(std::setlocale(LC_MESSAGES, nullptr), testsupport::kCommaLocale);
}

TEST_F(CommaLocaleOnScreen, ATypedRangeEndIsKeptTheCutComputedAndTheProjectSavedWithPoints) {
    startProgram();
    press("tovra", "pushbutton_New");
    press("tovra", "radiobutton_newgeometry");
    choose("tovra", "popreflector", 2);
    ASSERT_NE(window("parabolic"), 0);
    press("parabolic", "pushokparabolic");
    ASSERT_EQ(window("parabolic"), 0);
    press("tovra", "radiobutton_setfeed");
    choose("tovra", "popupmenu_choosefeed", 2);
    ASSERT_NE(window("array"), 0) << (files_->errors().empty() ? "" : files_->errors().front());
    EXPECT_EQ(textIn("array", "array_wavelength"), "0.03"); // c / 10 GHz in metres
    press("array", "array_ok");
    ASSERT_EQ(window("array"), 0);

    choose("tovra", "popupmenu_select_farfield", 2);
    press("tovra", "push_far_field");
    ASSERT_NE(window("analysis_far"), 0);
    typeKeys("analysis_far", "farv1", "-2.5");
    typeKeys("analysis_far", "farv2", "2.5");
    typeKeys("analysis_far", "farnv", "11");
    EXPECT_EQ(textIn("analysis_far", "farv1"), "-2.5");
    EXPECT_EQ(textIn("analysis_far", "farv2"), "2.5");
    EXPECT_EQ(qobject_cast<QLineEdit*>(front_->widget(in("analysis_far", "farv2")))->text().toStdString(), "2.5");
    look("analysis_far", "comma_locale_far_field_window");
    press("analysis_far", "farok");
    EXPECT_EQ(window("analysis_far"), 0) << "the OK takes the entries";
    EXPECT_TRUE(files_->errors().empty()) << files_->errors().front();
    const Value record = g::get(in("tovra", "pushanalysis"), "UserData");
    EXPECT_EQ(analysis::element(record, 4), Value::row({0, 0, 1, -2.5, 2.5, 11}));
    EXPECT_EQ(analysis::element(record, 5).rows(), 11u);
    look("plot_all", "comma_locale_graphics", 24);

    const auto file = dir_ / "comma.mat";
    files_->answers.push_back(file);
    press("tovra", "Menu_Save_as");
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(g::get(in("tovra", "frame_feeds"), "UserData").cell(3), Value("0.03"));
    std::vector<std::string> found;
    for (const auto& [name, value] : platform::loadMat(file)) commaNumbers(value, name, found);
    for (const std::string& f : found) ADD_FAILURE() << "a number text with a comma in the project file: " << f;
}

} // namespace
