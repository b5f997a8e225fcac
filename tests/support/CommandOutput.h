// Runs commands of an interface in a test and returns what they wrote.
#ifndef ELORATE_TESTS_COMMANDOUTPUT_H
#define ELORATE_TESTS_COMMANDOUTPUT_H

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "console/CConsoleUI.h"

// input feeds any interface the command opens (which closes at its end);
// precision is that of the output stream; the command must return
// expectedCode.
inline std::string CommandOutput(CConsoleUI& ui, const std::string& command,
                                 const std::string& parameters,
                                 const std::string& input, int precision,
                                 int expectedCode) {
  std::istringstream in(input);
  std::ostringstream out;
  out.precision(precision);
  EXPECT_EQ(expectedCode,
            ui.ProcessCommand(command.c_str(), parameters.c_str(), in, out))
      << command << " " << parameters;
  return out.str();
}

// Numbers come out as the user sees them, with the stream's default of six
// significant digits.
inline std::string Command(CConsoleUI& ui, const std::string& command,
                           const std::string& parameters = "",
                           const std::string& input = "",
                           int expectedCode = 0) {
  return CommandOutput(ui, command, parameters, input, 6, expectedCode);
}

// Numbers come out with 17 significant digits, so that they can be
// compared closely.
inline std::string PreciseCommand(CConsoleUI& ui, const std::string& command,
                                  const std::string& parameters = "",
                                  const std::string& input = "") {
  return CommandOutput(ui, command, parameters, input, 17, 0);
}

// PreciseCommand, and what the command wrote to standard error into errors.
inline std::string PreciseCommandCapturingErrors(CConsoleUI& ui,
                                                 const std::string& command,
                                                 const std::string& parameters,
                                                 std::string& errors) {
  std::ostringstream captured;
  std::streambuf* old = std::cerr.rdbuf(captured.rdbuf());
  const std::string out = PreciseCommand(ui, command, parameters);
  std::cerr.rdbuf(old);
  errors = captured.str();
  return out;
}

// The lines of text, without their line ends.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream is(text);
  for (std::string line; std::getline(is, line);) lines.push_back(line);
  return lines;
}

#endif
