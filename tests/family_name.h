// Test names for suites that run in both bridge families.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "host/protocol.h"

namespace quarvex::testing_support {

struct FamilyName {
  std::string operator()(const ::testing::TestParamInfo<host::Family>& param) const {
    return param.param == host::Family::Grouped ? "Grouped" : "Flat";
  }
};

}  // namespace quarvex::testing_support
