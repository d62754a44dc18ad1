#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editing/engine/file_layer.h"
#include "editing/engine/portfolio_change.h"

// An empty portfolio: MASTER, EMASTER and XMASTER holding their headers only, so that other programs
// read the folder as a portfolio of no securities and the first security added goes into each index.
namespace editing {

// The header records of an empty portfolio: counts 0, no file number in use (XMASTER hands out 256
// next), serial 0, no vendor text; every other byte zero.
std::vector<std::uint8_t> EmptyMasterBytes();
std::vector<std::uint8_t> EmptyEmasterBytes();
std::vector<std::uint8_t> EmptyXmasterBytes();

// Writes them into directory, which is created when missing and must otherwise be an empty folder.
ChangeOutcome CreatePortfolio(const std::string& directory, FileLayer& files = SystemFileLayer());

}  // namespace editing
