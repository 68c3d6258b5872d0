#include "app/tovra.hpp"

#include <iostream>

namespace app {

platform::Value tovra(const std::vector<platform::Value>& /*args*/) {
    std::cout << "TOVRA v1.2: Induced Currents Analysis of Reflector Antennas" << std::endl;
    return {};
}

} // namespace app
