// Test names for table-driven cases: a case struct with a `name` field gets
// that name in the test's name, so a failing row says which it is.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace ks::test {

struct CaseName {
    template <typename Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const {
        return info.param.name;
    }
};

}  // namespace ks::test
