// DumpMirror: everything is in the header; this file keeps the class's one translation unit.
#include "DumpMirror.h"
