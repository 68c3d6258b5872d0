// A program that copies one compiled-in resource out to disk, as the
// application does for its help page, prints where the copy is and whether
// it is there, and ends normally.
#include "platform/gui/layout.hpp"

#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

int main() {
    namespace gui = platform::gui;
    gui::setResourceDirectory(":/resources");
    gui::setFileReader([](const std::filesystem::path& p) -> std::optional<std::string> {
        return "bytes of " + p.string();
    });
    const std::filesystem::path copy = gui::resourceOnDisk("help.html");
    std::cout << std::filesystem::exists(copy) << ' ' << copy.string() << '\n';
    return 0;
}
