#pragma once

namespace petalon {

// The cores this process may run on (its CPU affinity), at least 1.
unsigned availableCores();

// The threads to use when asked for `requested` (0: availableCores(), fewer under a limit of
// address space or data).
unsigned threadsToUse(unsigned requested);

} // namespace petalon
