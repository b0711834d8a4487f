// The fatal stop: the one way the runtime ends the process when it cannot go on (out of memory in
// a container, a pure virtual call). The text is left where a debugger finds it; nothing is
// printed, saved or reported, and the process ends through abort().
#pragma once

// The text of the last fatal stop; null until one happens. Nothing in the program reads it.
extern char const* volatile fatalMessage;

[[noreturn]] void fatalStop(char const* text);

// The texts, by the operation that stops.
namespace fatal_text {
inline constexpr char const stringAllocateBlock[] = "string::allocateBlock out of memory";
inline constexpr char const stringReserve[] = "string::reserve out of memory";
inline constexpr char const vectorReserveRaw[] = "vector_base::reserve_raw out of memory";
inline constexpr char const byteVectorReserveInt[] = "vector<unsigned char>::reserve_int out of memory";
inline constexpr char const byteVectorAllocInt[] = "vector<unsigned char>::alloc_int out of memory";
inline constexpr char const listSentinel[] = "list_base::list_base out of memory";
inline constexpr char const listNode[] = "list::allocateNode out of memory";
inline constexpr char const pureVirtual[] = "pure virtual function called";
}  // namespace fatal_text
