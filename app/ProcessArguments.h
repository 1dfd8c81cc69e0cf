#pragma once

#include <QStringList>

// Overwrites the values of the given options in the process's own argument memory, which other
// accounts of the machine read through ps and /proc/<pid>/cmdline for as long as the program runs
// (as database clients do with a password on their command line). A value is the text after the
// first "=" of "--key=value", or the whole argument after "--key" unless it begins with "--" (the
// grammar's other option), and becomes as many "x". Copy the arguments before: they are gone after.
void OverwriteOptionValues(int argc, char** argv, const QStringList& keys);
