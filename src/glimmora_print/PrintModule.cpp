// SPDX-License-Identifier: GPL-3.0-or-later
// The Glimmora control's printing: Qt's print support, loaded with this
// module beside the control's library when the control first prints, so
// that a program which never prints does not load it at its start.
#include <QPrinter>
#include <QPrinterInfo>
#include <memory>

#include "imagecontrol/GlimmoraPrintModule.h"

extern "C" __attribute__((visibility("default"))) QPagedPaintDevice* glimmora_default_printer() {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return nullptr;
    auto printer = std::make_unique<QPrinter>(info, QPrinter::ScreenResolution);
    if (!printer->isValid())
        return nullptr;
    return printer.release();
}
