// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>
#include <QString>

// The working files and folders a run makes under names of its own (its
// staging folder in the temporary folder, the hidden partial copies beside
// the files it replaces), written down in a journal as they are made. A run
// that ends the normal way removes or delivers them and ends its journal; a
// run that was killed leaves its journal behind, and the next run of the same
// profile removes exactly what that journal lists: never anything by
// pattern, never a file the program did not make, never what a run of
// another profile (or a run still at work) made.
//
// Journals live in <config home>/vaultora/runs, one file for each run at
// work, named after its profile and its process, locked (flock) while the run
// holds it: a journal that nobody holds is one whose run has ended.
namespace platform {

class WorkJournal {
public:
    // Removes what the abandoned journals of `owner` list, then opens this
    // process's journal for a run of `owner` (ending one still open). The
    // number of files and folders removed. Raises the VB error when the
    // journal cannot be made.
    static int Begin(const QString& owner);

    // Notes a file this run has just made (with O_EXCL, so the name is its
    // own) or a folder it has just made. Safe on any thread; nothing happens
    // while no journal is open.
    static void NoteFile(const QString& hostPath);
    static void NoteFolder(const QString& hostPath);

    // Ends the journal of this process: the run has removed or delivered
    // everything it noted.
    static void End();

    // Removes what this process's journal lists (a run ending in its middle
    // with the program), then ends the journal. The number removed.
    static int RollBack();

    // True while a journal is open.
    static bool Active();

    // The folder of the journals (for tests).
    static QString Folder();

    // Removes what the journals of `owner` that no run holds list, and those
    // journals. The number of files and folders removed.
    static int RollBackAbandoned(const QString& owner);
};

}  // namespace platform
