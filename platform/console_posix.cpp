#include <iostream>

#include "platform/console.h"

namespace platform {

std::ostream& consoleOutput() {
    return std::cout;
}

}  // namespace platform
