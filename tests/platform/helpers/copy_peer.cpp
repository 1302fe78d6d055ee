// SPDX-License-Identifier: GPL-3.0-or-later
// Test peer that makes one copy as a run's copy threads do, inside a work
// journal of its own, so that a test can kill it at a chosen moment (it finds
// the journals' folder through the inherited XDG_CONFIG_HOME):
//   copy_peer <profile> <source> <target>
#include <QString>
#include <cstdio>

#include "platform/HostFiles.h"
#include "platform/HostNames.h"
#include "platform/Paths.h"
#include "platform/WorkJournal.h"
#include "vb/VbError.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: copy_peer <profile> <source> <target>\n");
        return 2;
    }
    try {
        platform::InstallPathLayer();
        platform::WorkJournal::Begin(platform::HostText(argv[1]));
        platform::CopyHostFileData(platform::HostText(argv[2]), platform::HostText(argv[3]), true, nullptr,
                                   false, true);
        platform::WorkJournal::End();
        return 0;
    } catch (const vb::VbError& e) {
        std::fprintf(stderr, "copy_peer: %s\n", e.what());
        return 1;
    }
}
