// The titles of a MIB table's columns: the column names without the prefix their group shares,
// cut back to a word boundary of the camel-case names (ifIndex, ifDescr: Index, Descr).
#pragma once

#include "runtime/String.h"
#include "runtime/Vector.h"

// The prefix shared by the names of one group of columns, starting from the second name (or
// from start for fewer than two names) and ending before an upper-case letter when a name
// would otherwise be cut inside a word.
string snmpColumnPrefix(vector<string> const& names, string const& start);
// The name without the prefix when it starts with it, else the whole name.
string snmpColumnTitle(string const& name, string const& prefix);
