// Whole reads and writes on POSIX descriptors, and the wording of file errors, shared by the pack reader
// and the unpacker.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace quindora {

// A path in double quotes, made safe to print (see PrintableName).
std::string Quoted(const std::filesystem::path& path);

// The system's text for the last failure (errno).
std::string SystemError();

// A file or folder the system refused, in the player's language: `pattern` (marked with N_) says what was
// done to the path (%s, quoted), then the system's reason (%s, from errno).
std::string SystemFailure(const char* pattern, const std::filesystem::path& path);

// "entry 7 ("Sounds_X.WAV")": how a message names one entry of a pack.
std::string EntryLabel(std::int64_t id, const std::string& name);

// Reads up to `size` bytes at `offset`, going on after short reads; returns how many arrived (fewer only
// at the end of the file), or -1 with errno set.
std::int64_t ReadAt(int fd, void* buffer, std::size_t size, std::int64_t offset);

// Writes all `size` bytes, going on after short writes; false with errno set when it cannot.
bool WriteAll(int fd, const void* buffer, std::size_t size);

}  // namespace quindora
