#pragma once

namespace orlinda {

// Gives the memory the allocator holds free back to the system once the events waiting
// now are handled (in a nested event loop too: a notification shown during a scan), so
// that what a start or a scan built and dropped is not kept while the program sleeps.
// Several requests before then make one release.
void ReleaseFreeMemoryWhenIdle();

} // namespace orlinda
