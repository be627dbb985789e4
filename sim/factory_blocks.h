// The parameter blocks a new controller leaves the factory with, as register images.
#pragma once

#include <cstdint>

namespace kvn::sim {

void FillFactorySettings(std::uint8_t* image);
void FillFactoryRegulation(std::uint8_t* image);
void FillFactoryCalibration(std::uint8_t* image);

}  // namespace kvn::sim
