// What the plans' tests ask of a plan: the plan, or the words of its refusal.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "edit/plan/plans.h"

namespace edit {

// The plan; a refusal fails the test and gives an empty plan.
inline Plan planOf(const Planned& planned) {
    if (!planned) {
        ADD_FAILURE() << "refused: " << planned.error().message;
        return {};
    }
    return *planned;
}

inline std::string refusalOf(const Planned& planned) {
    return planned ? "(planned)" : planned.error().message;
}

}  // namespace edit
