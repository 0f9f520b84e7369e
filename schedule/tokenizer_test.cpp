/*
 * Checks the splitter and the trimmer on short literals, comparing whole token lists so that a
 * stray empty token would show.
 */
#include "schedule/tokenizer.h"

#include <gtest/gtest.h>

namespace schedule {
namespace {

using Tokens = std::vector<std::string>;

TEST(SplitOnSpaces, OnlyTheSpaceCharacterSeparates) {
    struct Case {
        const char* line;
        Tokens tokens;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"1 137.5 SAT", {"1", "137.5", "SAT"}},
        {"  1    137.5  SAT  ", {"1", "137.5", "SAT"}},
        {"1\t137.5\tSAT", {"1\t137.5\tSAT"}},
        {"1 \t137.5 SAT", {"1", "\t137.5", "SAT"}},
        {"a", {"a"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(splitOnSpaces(c.line), c.tokens) << '"' << c.line << '"';
    }
}

// With six pieces the limit drops e and f; with two it is never reached and both come back.
TEST(SplitOnSpaces, StopsAtTheLimit) {
    EXPECT_EQ(splitOnSpaces("a b c d e f", 4), (Tokens{"a", "b", "c", "d"}));
    EXPECT_EQ(splitOnSpaces("a b", 4), (Tokens{"a", "b"}));
}

// The space and the tab between the characters must survive, since the splitter treats them
// differently.
TEST(TrimLine, RemovesSurroundingWhiteSpaceOnly) {
    EXPECT_EQ(trimLine(" \t\v\f1 2\t3\r\n"), "1 2\t3");
    EXPECT_EQ(trimLine("\r"), "");
    EXPECT_EQ(trimLine("x"), "x");
}

}  // namespace
}  // namespace schedule
