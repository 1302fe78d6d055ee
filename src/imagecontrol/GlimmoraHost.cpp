// SPDX-License-Identifier: GPL-3.0-or-later
#include "imagecontrol/GlimmoraHost.h"

#include <dlfcn.h>

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPagedPaintDevice>
#include <QScreen>

#include "imagecontrol/GlimmoraPrintModule.h"
#include "imagecontrol/GlimmoraTypes.h"

namespace glimmora {

// The text what() returns is built once here as "number: description", so the pointer it hands out
// stays valid as long as the error does. For example, 5 and "Bad call" give "5: Bad call".
ControlError::ControlError(int number, QString description)
    : number_(number), description_(std::move(description)),
      what_(QStringLiteral("%1: %2").arg(number).arg(description_).toStdString()) {}

const char* ControlError::what() const noexcept { return what_.c_str(); }

Host::~Host() = default;

// With no application object there is no event loop to run, so the call does nothing.
void Host::DoEvents() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

namespace {
// There are 1440 twips per inch, divided by the primary screen's logical DPI: 96 dpi gives 15 and
// 120 dpi gives 12. With no screen, 96 dpi is assumed, and a non-positive DPI gives 15.
double twipsPerPixel(bool x) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? (x ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY()) : 96.0;
    return dpi > 0 ? 1440.0 / dpi : 15.0;
}
}  // namespace

double Host::TwipsPerPixelX() const { return twipsPerPixel(true); }
double Host::TwipsPerPixelY() const { return twipsPerPixel(false); }

// The dynamic loader names the shared object that holds twipsPerPixel, which is this library's own
// file. Its folder is returned, or the application's folder when the lookup fails.
QString Host::LibraryFolder() const {
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&twipsPerPixel), &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    return QCoreApplication::applicationDirPath();
}

// Only backslashes change: "a\b\c" becomes "a/b/c".
QString Host::FilePath(const QString& path) const {
    QString p = path;
    return p.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

// The print module's entry point, loaded from beside this library at the
// first print; null when the module cannot be loaded (then there is no
// usable printer either). The module stays loaded: its printers live on.
static DefaultPrinterFn printModule() {
    // The static is set up once, so a failed load or lookup stays null and is never retried.
    static const DefaultPrinterFn entry = []() -> DefaultPrinterFn {
        Dl_info info{};
        if (!dladdr(reinterpret_cast<const void*>(&twipsPerPixel), &info) || !info.dli_fname)
            return nullptr;
        const QString path = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath() +
                             QLatin1Char('/') + QLatin1String(kPrintModule);
        void* lib = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return nullptr;
        return reinterpret_cast<DefaultPrinterFn>(::dlsym(lib, kDefaultPrinter));
    }();
    return entry;
}

// The caller owns the returned device. It is null when the module or a default printer is missing.
std::unique_ptr<QPagedPaintDevice> Host::Printer() {
    const DefaultPrinterFn defaultPrinter = printModule();
    if (!defaultPrinter)
        return nullptr;
    return std::unique_ptr<QPagedPaintDevice>(defaultPrinter());
}

}  // namespace glimmora
