// The fatal stop: the one way the runtime ends the process when it cannot go on (out of memory in
// a container, a pure virtual call). The text is left where a debugger finds it; nothing is
// printed, saved or reported, and the process ends through abort().
#pragma once

// The text of the last fatal stop; null until one happens. Nothing in the program reads it.
extern char const* volatile fatalMessage;

[[noreturn]] void fatalStop(char const* text);

// Every text of a fatal stop in the program, by the operation that stops: a reader finds all the
// ways the process can end here in one table.
namespace fatal_text {
inline constexpr char const stringAllocateBlock[] = "string::allocateBlock out of memory";
inline constexpr char const stringReserve[] = "string::reserve out of memory";
inline constexpr char const vectorReserveRaw[] = "vector_base::reserve_raw out of memory";
inline constexpr char const byteVectorReserveInt[] = "vector<unsigned char>::reserve_int out of memory";
inline constexpr char const byteVectorAllocInt[] = "vector<unsigned char>::alloc_int out of memory";
inline constexpr char const listSentinel[] = "list_base::list_base out of memory";
inline constexpr char const listNode[] = "list::allocateNode out of memory";
inline constexpr char const pureVirtual[] = "pure virtual function called";
inline constexpr char const iosIword[] = "ios::iword out of memory";
inline constexpr char const treeNode[] = "tree_base node out of memory";
inline constexpr char const blockFreedTwice[] = "rt_free: a block freed twice";
inline constexpr char const nodeFreeSize[] = "rt_free_node: not the size the node was allocated with";
inline constexpr char const functionClone[] = "function::clone out of memory";
inline constexpr char const functionHeapCopy[] = "function heap copy out of memory";
inline constexpr char const slotPool[] = "slot pool out of memory";
inline constexpr char const functionEmptyCall[] = "function: empty value called";
inline constexpr char const allocator[] = "Allocator: out of memory";
inline constexpr char const message[] = "ob::message out of memory";
inline constexpr char const fieldTable[] = "FieldTable out of memory";
}  // namespace fatal_text
