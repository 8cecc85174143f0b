#pragma once
// Shared helpers of the Oracle function tests.

#include "common/errors.h"

#include <gtest/gtest.h>

#include <string>

namespace r206::oradb::fn::test {

/// Runs `body` and returns the Oracle error text it raised, or "" when it raised none.
template <typename Body> std::string oracleError(Body&& body)
{
    try {
        body();
    } catch (const DatabaseError& e) {
        return e.what();
    }
    return {};
}

/// The "ORA-nnnnn" code of an error text.
inline std::string codeOf(const std::string& text)
{
    return text.substr(0, text.find(':'));
}

} // namespace r206::oradb::fn::test
