#include "app/tovra.hpp"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<platform::Value> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(std::string(argv[i]));
    app::tovra(args);
    return 0;
}
