#pragma once
// Processes that take and give back buffers of a few hundred kilobytes many
// times a second (a water-column ping, its partitions) make the C library
// hand freed memory back to the kernel and fault it in again on the next
// allocation: page faults then cost more than the work. Called once at the
// start of such a program, freed memory is kept for reuse up to a bound.
//
// Returns false when the C library took none of the settings (a sanitizer's
// allocator, another C library): the program runs as before.
bool KeepFreedMemoryForReuse();
