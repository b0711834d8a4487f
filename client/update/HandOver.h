// The hand-over of a self-update, run by two programs in turn. The checked copy in the staging
// folder "<installation>/new/" runs with "--do-update": it moves the files of the installed
// MANIFEST (the previous version's) into "<installation>/old/", moves the files of its own
// MANIFEST into the installation and starts the installed program with "--finish-update", which
// removes the staging folder. Nothing else in the installation folder is touched, and the work
// is done only by a program that runs from a staging folder holding the downloader's marker: a
// stray "--do-update" elsewhere changes nothing.
#pragma once

#include "base/Function.h"
#include "runtime/String.h"
#include "runtime/Vector.h"

// Starts program with the arguments in the working directory dir; false when it could not.
using ProgramStarter = function<bool(string const& program, vector<string> const& args, string const& dir)>;

// The starter used by the program: ShellExecuteW with the arguments joined into its parameters.
ProgramStarter shellProgramStarter();

// The "--do-update" work of the program in progDir (ending in '/'). extraArgs follow
// "--finish-update" for the installed program (the "--connect" arguments, so that it logs in
// again). Logs each step; false when nothing or not everything could be installed (what was
// moved is moved back where it can be).
[[nodiscard]] bool doUpdate(string const& progDir, vector<string> const& extraArgs,
                            ProgramStarter const& start);

// The "--finish-update" work of the installed program in progDir: the staging folder goes.
void finishUpdate(string const& progDir);
