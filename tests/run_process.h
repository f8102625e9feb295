// Runs a program as a child process and captures everything it gives back.
#pragma once

#include <string>
#include <vector>

struct ProcessResult {
  std::string out;  // standard output, byte for byte
  std::string err;  // standard error
  int exit_status;  // the status it exited with, or -1 when it did not exit normally
};

// Runs program with the given arguments (after argv[0]) and exactly the given environment.
// Standard output goes to stdout_path when it is not empty (its bytes are then not captured),
// to a temporary file otherwise.
ProcessResult RunProcess(const std::string &program, const std::vector<std::string> &args,
                         const std::vector<std::string> &env, const std::string &stdout_path = "");

std::string ReadFile(const std::string &path);

// A fresh, empty temporary file; removed by the caller.
std::string TempFile();
