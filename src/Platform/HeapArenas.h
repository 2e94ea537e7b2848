#pragma once

// Every account checks on a thread of its own; left alone, glibc gives each
// of up to eight threads per core a heap arena of its own and keeps what it
// freed there. Few arenas keep the resident memory near what is in use.
namespace HeapArenas {

// Limits the heap arenas of the process. Program::run calls it before any
// thread starts; later calls change nothing for arenas already made.
void limit();

// Hands the free pages of every arena back to the system: after a burst such as
// the start-up load, whose scratch buffers would otherwise stay resident.
void releaseFree();

} // namespace HeapArenas
