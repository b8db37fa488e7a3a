// Surviving a mapped file that shrinks under the mapping.
//
// Reading a page of a mapped file past its end raises SIGBUS, which ends
// the process; another process that truncates an input while it is being
// read would end a program that way and leave its temporary files behind.
// Once a program calls guard_mapped_inputs(), a fault inside a guarded
// mapping replaces the mapping from the faulting page to its end with zero
// pages and marks it lost; the reader then sees NUL bytes, stops, and the
// program asks mapping_lost() and reports a read error. A SIGBUS anywhere
// else goes to the disposition that was in place before. Library code never
// installs the handler: only programs, for the inputs they read.
#pragma once

#include <cstddef>

namespace plat {

// Installs the SIGBUS handler (once, for the process).
void guard_mapped_inputs();
// True once guard_mapped_inputs() ran: only then are inputs mapped
// (MappedFile reads them otherwise, so that a library in a host program
// never dies of a truncated input).
bool mapped_inputs_guarded();

// Registers the file-backed part [begin, begin + bytes) of a mapping (page
// aligned); returns a slot, or -1 when the guard is not installed or no slot
// is free. Up to 16 mappings are guarded at once.
int guard_mapping(void* begin, size_t bytes);
// True when a fault replaced pages of the mapping in `slot`.
bool mapping_lost(int slot);
// Ends the guard of `slot` (before the mapping is removed).
void unguard_mapping(int slot);

}  // namespace plat
