// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

// The steps of a run around the backup itself: the program run before a
// backup (after the first medium check), the registry export into the
// archive (ZIP mode, before the walk of the source list) and the program run
// after a backup (in the after-phase). They read the options of the main
// window.

// The program before / after a backup: when its run-it box is ticked and its
// file exists, the run log names it, the program is started with its
// arguments and waited for as its wait mode says (not at all, until it has
// ended, or the given seconds). The command line is split at the first blank
// as Windows splits an unquoted path, so a program path with blanks is not
// found. A program that cannot be started is written to the error log and
// the run goes on.
//
// A request to end the program (SIGTERM, SIGINT, SIGHUP) ends either wait at
// once. The program runs in a process group of its own; what of that group
// still runs then (the program and the programs it started) is sent SIGTERM,
// given up to 10 seconds and then killed, and the error log names the
// program and each process of the group with how it ended (the run is then
// incomplete). A program started while such a request is pending already is
// not waited for, and left to run.
void RunProgramBefore();
void RunProgramAfter();

// The registry export of a ZIP run: "<temp>\YYYYMMDDregistry.reg" (".txt"
// with the text option), written by the program's own registry editor, waited
// for 15 seconds, added to the archive like any file and deleted again.
void ExportRegistry();
// The export's file name for today, with the extension "reg" or "txt".
QString RegistryExportName(const QString& extension);

// "<temporary folder>\YYYYMMDDregistry.<reg|txt>" for today.
QString RegistryExportFile();

// The stand-in for the system's registry editor: takes the command line
// "regedit /e <file> [<key>]" and writes the export file (the REGEDIT4 form,
// or the readable text form for a file ending in ".txt"); no key exports the
// whole registry. An unquoted file name runs to the end of the command line.
// False when the command is not such an export or the file was not written.
bool RunRegistryEditor(const QString& commandLine);
