#pragma once
// Descriptive thread names: "ORV.Kavex.<program>.<role>".
//
// The kernel keeps only 15 bytes of a thread's name, so the full description
// lives in a process-wide table that GetThreadDescriptionUtf8 reads, and the
// kernel (debuggers, ps, top) gets a shortened form: the "ORV.Kavex." prefix
// dropped and the program part cut so that the role survives.
//
// Thread ids are the kernel's thread ids (gettid()).

#include <cstdint>
#include <string>

std::uint32_t GetCurrentThreadIdValue();

// Sets the calling thread's description to the thread name of the role.
bool NameCurrentThread(const std::string& role);
bool NameApplicationThread();
bool NameWorkerThread();
bool NameDriverThread();

// "ORV.Kavex.<executable name without folder and extension>.<role>".
std::string FormatThreadName(const std::string& role);
// The kernel's 15-byte form of a description.
std::string ShortThreadName(const std::string& description);

// False when the thread is not one of this process or cannot be renamed.
bool SetThreadDescriptionUtf8(std::uint32_t threadId, const std::string& description);
// Empty when the thread does not exist or was never given a description.
std::string GetThreadDescriptionUtf8(std::uint32_t threadId);
