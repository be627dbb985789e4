// The number in a port name of the form "COMn", shared by every platform's port naming.
#pragma once

#include <string_view>

namespace kvn::port_names {

// n of "COMn" (n >= 1, no leading zeros), or 0 when the name is not of that form.
int ComNumber(std::string_view name);

}  // namespace kvn::port_names
