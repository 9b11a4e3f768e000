#pragma once
// Linux pseudo-terminals force 8 data bits and no parity on every tcsetattr,
// and the C library then fails the call with EINVAL, so they can neither
// take nor show other line settings. For the devices a test tracks, this
// test binary's tcsetattr passes on what the pseudo-terminal accepts and
// keeps the whole request, which tcgetattr gives back: the pseudo-terminal
// acts as a serial line that holds its settings. Untracked devices are not
// affected.

namespace OrvTest::TermiosShadow {

// Tracks the device that `fd` refers to until Untrack.
void Track(int fd);
void Untrack(int fd);

}  // namespace OrvTest::TermiosShadow
