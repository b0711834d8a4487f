// cout, cerr and cin: built before the program's own static objects, destroyed after them. Their
// buffers live in static storage and are neither flushed nor destroyed at exit: output that was
// not ended with endl or flush is lost, as callers of these streams expect.
#include "runtime/ConsoleBuf.h"
#include "runtime/FileBuf.h"
#include "runtime/Istream.h"
#include "runtime/Ostream.h"

#include <new>

namespace {
alignas(consolebuf) unsigned char outArea[sizeof(consolebuf)];
alignas(consolebuf) unsigned char errArea[sizeof(consolebuf)];
alignas(ifilebuf) unsigned char inArea[sizeof(ifilebuf)];
}  // namespace

ostream cout __attribute__((init_priority(101))){new (outArea) consolebuf(1)};
ostream cerr __attribute__((init_priority(101))){new (errArea) consolebuf(2)};
istream cin __attribute__((init_priority(101))){new (inArea) ifilebuf(0)};
