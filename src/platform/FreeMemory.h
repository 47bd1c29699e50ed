#pragma once

namespace orlinda {

// Give the pages the allocator holds free back to the system (after the start, whose
// file buffers and parsing leave freed memory behind in every thread's arena). Nothing
// where the C library cannot.
void ReleaseFreeMemory();

} // namespace orlinda
