#include "app/tovra.hpp"

#include "platform/registry.hpp"

#include <iostream>

namespace app {

platform::Value tovra(const std::vector<platform::Value>& /*args*/) {
    auto& g = platform::globals();
    g["version1"] = platform::Value(0.0);
    g["version1_name"] = platform::Value("TOVRA v1.2: Induced Currents Analysis of Reflector Antennas");
    g["version1_name_short"] = platform::Value("TOVRA v1.2");
    std::cout << g["version1_name"].str() << std::endl;
    return {};
}

void registerTovra() {
    platform::functions().add({"tovra", platform::kVarargs, platform::kVarargs,
                               [](int, const platform::Args& args) { return platform::Results{tovra(args)}; }});
}

} // namespace app
