#pragma once

#include <typeinfo>
#include <vector>

// Where exceptions were thrown. Every throw in the program's own code passes
// through a wrapper (the linker's --wrap=__cxa_throw) that keeps the calling
// thread's stack of its latest throw, so that a report written where an
// exception is caught can say where it came from.
namespace ThrowSite {

// The stack of this thread's latest throw when it threw an exception of the
// given type (otherwise the exception came from elsewhere: empty).
std::vector<void *> framesOfLastThrow(const std::type_info *type);

} // namespace ThrowSite
