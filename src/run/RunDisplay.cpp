// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/RunDisplay.h"

#include <QApplication>
#include <QHash>
#include <QPointer>

#include "common/Globals.h"
#include "common/NRV_PlaySound.h"
#include "platform/Paths.h"
#include "run/Vaultora_Main.h"
#include "settings/Speech.h"
#include "ui/frmMain_BackUp.h"
#include "vb/Clock.h"
#include "vb/ErrorHandling.h"
#include "vb/Strings.h"

namespace run_display {
namespace {

// 40 ms between real paints is at most 25 a second (1000 / 40) for each widget or bar.
constexpr qint64 kFrameMs = 40;
constexpr int kLogLimit = 2000;

}  // namespace

// Keeps, per widget, the time of its last synchronous repaint in a static map. Within 40 ms of it,
// only update() is asked for, which Qt folds into the next paint. Otherwise the widget is painted
// at once and the time is stored. For example, with a paint at 100 ms, a call at 130 only updates,
// and a call at 145 repaints and stores 145. A clock reading earlier than the stored time also
// repaints.
void RepaintSoon(QWidget* widget) {
    if (!widget)
        return;
    static QHash<QWidget*, qint64> lastPaint;
    const qint64 now = vb::MonotonicMs();
    auto it = lastPaint.find(widget);
    if (it != lastPaint.end() && now - it.value() < kFrameMs && now >= it.value()) {
        widget->update();
        return;
    }
    // The time is stored only on a real repaint, so the window counts from that paint and not from
    // each call.
    lastPaint.insert(widget, now);
    widget->repaint();
}

// Comparing first spares the box a new layout of unchanged text.
void SetText(ui::VbTextBox* box, const QString& text) {
    if (box->Text() != text)
        box->setText(text);
}

void SetCounter(ui::VbTextBox* box, const QString& text) {
    if (box->Text() != text)
        box->setTextSoon(text);
}

// Same frame rule as RepaintSoon, with a map per bar. With the last move at 1000 ms, value 37 at
// 1020 ms returns without touching the bar, and a later call sets its own value. 0 and Max()
// always go through, so an empty or full bar is never left behind.
void SetBar(ui::VbProgressBar* bar, int value, bool now) {
    static QHash<ui::VbProgressBar*, qint64> lastMove;
    const qint64 t = vb::MonotonicMs();
    auto it = lastMove.find(bar);
    if (!now && value != 0 && value != bar->Max() && it != lastMove.end() && t - it.value() < kFrameMs &&
        t >= it.value())
        return;
    lastMove.insert(bar, t);
    bar->setValue(value);
}

// Without the main form or its status box this does nothing.
void StatusText(const QString& text) {
    if (!fMainForm || !fMainForm->txtNews)
        return;
    SetText(fMainForm->txtNews, text);
    RepaintSoon(fMainForm->txtNews);
}

void Status(int langTextNumber) { StatusText(LangText(langTextNumber)); }

void LogLine(const QString& line) {
    LogLineSoon([line] { return line; });
}

// `make` is handed to RtbNews1, which calls it when the line is needed.
void LogLineSoon(std::function<QString()> make) {
    if (!fMainForm || !fMainForm->RtbNews1)
        return;
    // The newest line first, and no more than the limit; the text is put
    // together when it is shown or read, not for every file.
    fMainForm->RtbNews1->PrependLineSoon(std::move(make), kLogLimit);
}

void SetLog(const QString& text) {
    if (fMainForm && fMainForm->RtbNews1)
        fMainForm->RtbNews1->setText(text);
}

void StopClip() {
    if (fMainForm && fMainForm->Animation1)
        vb::Quiet([] { fMainForm->Animation1->Stop(); });
}

void PlayClip(const QString& clip) {
    if (!fMainForm || !fMainForm->Animation1)
        return;
    ui::VbAnimation* a = fMainForm->Animation1;
    // A clip nobody can see is neither read nor played.
    if (UnseenStart())
        return;
    // Stop comes before Open so the control is not still playing the former clip when a new file
    // is opened into it.
    vb::Quiet([&] {
        a->Stop();
        // For clip "x.avi" this opens ProgramFolder() + "\..\Common\avi\x.avi".
        a->Open(platform::ProgramFolder() + QStringLiteral("\\..\\Common\\avi\\") + clip);
        a->show();
        a->Play();
    });
}

// Only chkSound is checked here; with it unticked nothing is spoken.
void Speak(const QString& text) {
    if (fMainForm && fMainForm->chkSound->Value() == 1)
        ::Speak(text);
}

// Falls back to a beep when the main form is missing, the box is unticked or bSoundAvailable is
// false.
void PlayCloseSound() {
    if (fMainForm && fMainForm->chkSound->Value() == 1 && bSoundAvailable) {
        PlaySoundOnce(QStringLiteral("close"), true);
        return;
    }
    QApplication::beep();
}

}  // namespace run_display
