// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QPagedPaintDevice;

// The control's print module (src/glimmora_print), a library beside the
// control's own, loaded when the control first prints.
namespace glimmora {
inline constexpr const char* kPrintModule = "libglimmora_print.so";
// Its entry point: the default printer, a new device the caller owns;
// null when there is no usable printer.
inline constexpr const char* kDefaultPrinter = "glimmora_default_printer";
using DefaultPrinterFn = QPagedPaintDevice* (*)();
}  // namespace glimmora
