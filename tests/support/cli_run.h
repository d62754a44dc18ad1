#pragma once

// Runs barvane-cli's command table in the test process and captures what it writes.

#include <string>
#include <vector>

namespace fixtures {

struct ToolResult {
    int Status = 0;
    std::string Out;
    std::string Err;
};

// barvane-cli with these arguments (no program name); both streams flushed into the result.
ToolResult RunTool(const std::vector<std::string>& arguments);

// The text's lines, without their line ends.
std::vector<std::string> Lines(const std::string& text);

}  // namespace fixtures
