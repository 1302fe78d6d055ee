// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/controls/VbTextBox.h"

#include <QElapsedTimer>
#include <QMetaMethod>
#include <QTimer>
#include <algorithm>
#include <limits>

#include "ui/controls/VbFocusFilter.h"
#include "vb/Conversions.h"

namespace ui {

VbTextBox::VbTextBox(const QString& name, const QString& text, QWidget* parent)
    : QLineEdit(text, parent), focus_(new VbFocusFilter(this)) {
    setObjectName(name);
    // A text box holds long filter lists; Qt's default limit would cut them.
    setMaxLength(std::numeric_limits<int>::max());
    // quietShow_ holds back Change while a text is shown whose Change was already raised, so each
    // change is reported exactly once.
    connect(this, &QLineEdit::textChanged, this, [this](const QString&) {
        if (!quietShow_)
            emit Change();
    });
    connect(focus_, &VbFocusFilter::GotFocus, this, &VbTextBox::GotFocus);
    connect(focus_, &VbFocusFilter::LostFocus, this, &VbTextBox::LostFocus);
}

namespace {
constexpr int kFrameMs = 30;

// The static timer starts at its first use, so the first call returns 0. The values are
// milliseconds since then, and a change of the wall clock does not affect them.
qint64 steadyMs() {
    static QElapsedTimer t;
    if (!t.isValid())
        t.start();
    return t.elapsed();
}
}  // namespace

// Makes a text that is still left to be made, and then prefers a held text over the shown one.
QString VbTextBox::Text() const {
    settle();
    return pending_ ? *pending_ : text();
}

// Runs make_ at most once and keeps its result in pending_, where showPending or Text() finds it.
void VbTextBox::settle() const {
    if (!make_)
        return;
    pending_ = make_();
    make_ = nullptr;
}

// If the held text equals the new one, its Change has been raised already, so it is shown quietly.
// number_ is dropped because the text is no longer addSoon's sum.
void VbTextBox::setText(const QString& text) {
    settle();
    number_.reset();
    const bool announced = pending_ && *pending_ == text;
    pending_.reset();
    if (frame_)
        frame_->stop();
    if (announced)
        showQuietly(text);
    else
        QLineEdit::setText(text);
}

void VbTextBox::showQuietly(const QString& text) {
    quietShow_ = true;
    QLineEdit::setText(text);
    quietShow_ = false;
}

// Shows the text at once when nothing is held and 30 ms have passed since the last showing.
// Example: a showing at 100 ms and a call at 115 ms hold the text, and the frame timer fires 15 ms
// later.
void VbTextBox::setTextSoon(const QString& text) {
    number_.reset();
    const qint64 now = steadyMs();
    if (!hasPending() && (shownAt_ < 0 || now - shownAt_ >= kFrameMs)) {
        shownAt_ = now;
        QLineEdit::setText(text);
        return;
    }
    // Change comes at once, as with setText; the later showing is quiet.
    const bool changed = Text() != text;
    pending_ = text;
    if (changed)
        emit Change();
    startFrame(now);
}

// A listener to Change needs the text at once to learn whether it changed, so the maker is run
// right away.
void VbTextBox::setTextSoon(std::function<QString()> make) {
    number_.reset();
    static const QMetaMethod change = QMetaMethod::fromSignal(&VbTextBox::Change);
    if (isSignalConnected(change)) {
        setTextSoon(make());
        return;
    }
    // A text is held back only while the frame's timer runs.
    if (!hasPending()) {
        const qint64 now = steadyMs();
        if (shownAt_ < 0 || now - shownAt_ >= kFrameMs) {
            shownAt_ = now;
            QLineEdit::setText(make());
            return;
        }
        startFrame(now);
    }
    // Dropping pending_ makes Text() and showPending use the newer maker.
    pending_.reset();
    make_ = std::move(make);
}

// number_ keeps the exact sum, so a series of adds never reads back the written text. Example:
// text "3", addSoon(2) gives 5; a later addSoon(1) gives 6 without Val.
void VbTextBox::addSoon(double delta) {
    const double sum = (number_ ? *number_ : vb::Val(Text())) + delta;
    setTextSoon([sum] { return vb::CStr(sum); });
    // This comes after setTextSoon, which resets number_.
    number_ = sum;
}

// The timer is made on first need and waits out the rest of the frame. Example: shown at 100 ms,
// now 115 ms, so it waits 15 ms; a negative rest becomes 0.
void VbTextBox::startFrame(qint64 now) {
    if (!frame_) {
        frame_ = new QTimer(this);
        frame_->setSingleShot(true);
        connect(frame_, &QTimer::timeout, this, &VbTextBox::showPending);
    }
    if (!frame_->isActive())
        frame_->start(int(std::max<qint64>(0, kFrameMs - (now - shownAt_))));
}

// Shows the held text quietly, because its Change was raised when it was set. The next frame is
// then measured from this showing.
void VbTextBox::showPending() {
    settle();
    if (!pending_)
        return;
    const QString text = *pending_;
    pending_.reset();
    shownAt_ = steadyMs();
    showQuietly(text);
}

}  // namespace ui
