/*
 * Turns a Failure into words a program can print: a fixed phrase for each kind defined here, and
 * the system's own text where the failure carries a system code.
 */
#include "platform/failure.h"

namespace platform {

std::string reasonOf(const Failure& failure) {
    switch (failure.kind) {
        case Failure::Kind::notRegularFile:
            return "not a regular file";
        case Failure::Kind::endedEarly:
            return "it ended early";
        case Failure::Kind::leadsToInput:
            return "the name leads to the file it is made from";
        case Failure::Kind::readInOrder:
            return "it can only be read in order";
        case Failure::Kind::changed:
            return "the data's sha512 does not match its metadata: the data has changed";
        case Failure::Kind::system:
            // The one kind whose code is looked up, so it leaves the switch for the call below.
            break;
    }
    return systemReason(failure.code);
}

}  // namespace platform
