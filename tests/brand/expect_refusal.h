#pragma once
// The check every refusal table of these tests makes.
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

// Runs action, which must throw std::invalid_argument with problem in its message.
template <typename Action> void ExpectRefusal(Action action, const std::string& problem) {
    try {
        action();
        ADD_FAILURE() << "accepted, where \"" << problem << "\" was expected";
    } catch (const std::invalid_argument& error) {
        EXPECT_NE(std::string(error.what()).find(problem), std::string::npos) << error.what();
    }
}
