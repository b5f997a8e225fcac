// Runs one command of an interface in a test and returns what it wrote.
#ifndef ELORATE_TESTS_COMMANDOUTPUT_H
#define ELORATE_TESTS_COMMANDOUTPUT_H

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "console/CConsoleUI.h"

// input feeds any interface the command opens; precision is that of the
// output stream (17 digits let numbers be compared closely); the command
// must return expectedCode.
inline std::string CommandOutput(CConsoleUI& cui, const std::string& command,
                                 const std::string& parameters = "",
                                 const std::string& input = "",
                                 int precision = 6, int expectedCode = 0) {
  std::istringstream in(input);
  std::ostringstream out;
  out.precision(precision);
  EXPECT_EQ(expectedCode,
            cui.ProcessCommand(command.c_str(), parameters.c_str(), in, out))
      << command << " " << parameters;
  return out.str();
}

#endif
