// What the plans' tests ask of a plan: the plan, or the words of its refusal.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "edit/plans.h"

namespace edit {

// The plan; a refusal fails the test and gives an empty plan.
inline Plan planOf(const Planned& planned) {
    if (const Refusal* refusal = std::get_if<Refusal>(&planned)) {
        ADD_FAILURE() << "refused: " << refusal->message;
        return {};
    }
    return std::get<Plan>(planned);
}

inline std::string refusalOf(const Planned& planned) {
    const Refusal* refusal = std::get_if<Refusal>(&planned);
    return refusal ? refusal->message : "(planned)";
}

}  // namespace edit
