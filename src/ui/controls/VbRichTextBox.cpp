// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/controls/VbRichTextBox.h"

#include <QScrollBar>
#include <algorithm>

#include "platform/RtfReader.h"
#include "ui/controls/VbControl.h"

namespace ui {

// The timer is single-shot and is not restarted while it runs, so a burst of writes leads to one
// showing. On timeout it folds the lines PrependLineSoon holds into text_ and lays out the whole
// text once.
VbRichTextBox::VbRichTextBox(const QString& name, QWidget* parent) : QTextEdit(parent) {
    setObjectName(name);
    setReadOnly(true);
    setAcceptRichText(false);
    setLineWrapMode(QTextEdit::WidgetWidth);
    soon_.setSingleShot(true);
    // A run log that changes with every file is laid out again at most ten
    // times a second: a layout of its text costs more than a small file's
    // whole backup.
    soon_.setInterval(100);
    connect(&soon_, &QTimer::timeout, this, [this] {
        settle();
        display(text_);
    });
}

// Settles first, so a reader sees the lines PrependLineSoon still holds, in front of the older
// text.
QString VbRichTextBox::Text() const {
    settle();
    return text_;
}

// Builds the new text newest line first. front_ holds the newest last, so it is walked in reverse,
// and each line is followed by CR LF until frontLimit_ characters are reached. The former text_
// fills whatever room is left. Example with limit 10: held "b" then "cc" gives "cc\r\n" (4), then
// "cc\r\nb\r\n" (7), then three characters of the old text, 10 in all.
void VbRichTextBox::settle() const {
    if (front_.empty())
        return;
    const qsizetype limit = frontLimit_;
    QString t;
    t.reserve(limit);
    // The loop stops calling makers once the limit is reached, so the lines behind that point are
    // never made.
    for (auto it = front_.rbegin(); it != front_.rend() && t.size() < limit; ++it) {
        const QString line = (*it)();
        // Cutting to the room left also cuts a single line that is longer than the limit by
        // itself.
        t += QStringView(line).left(limit - t.size());
        if (t.size() < limit)
            t += QStringView(u"\r\n").left(limit - t.size());
    }
    if (t.size() < limit)
        t += QStringView(text_).left(limit - t.size());
    // Each maker runs at most once: after this the text lives in text_ only.
    front_.clear();
    text_ = t;
}

// Lines held under a different limit are settled first with their own limit, so the new limit
// never cuts or widens text written under the old one.
void VbRichTextBox::PrependLineSoon(std::function<QString()> make, int limit) {
    if (!front_.empty() && limit != frontLimit_)
        settle();
    // A negative limit counts as 0, which keeps at most one maker held.
    frontLimit_ = std::max(limit, 0);
    front_.push_back(std::move(make));
    // Every line takes at least its line break: older ones beyond that many
    // can never be among the first `limit` characters.
    while (qsizetype(front_.size()) > qsizetype(frontLimit_) / 2 + 1)
        front_.pop_front();
    // The timer is not restarted while it runs, so a steady stream of lines is still shown within
    // 100 ms of the first of them, not postponed again and again.
    if (!soon_.isActive())
        soon_.start();
}

// Replaces everything at once: a pending showing and any held lines are dropped, since they would
// go in front of the text being replaced.
void VbRichTextBox::setText(const QString& text) {
    soon_.stop();
    front_.clear();
    text_ = text;
    display(text);
}

// Text keeps the plain text for readers, while the document shows the formatted page. The view
// then scrolls back to the top, where the newest lines are.
void VbRichTextBox::setTextRTF(const QString& rtf) {
    soon_.stop();
    front_.clear();
    text_ = platform::RtfPlainText(rtf);
    platform::ReadRtf(rtf, document());
    verticalScrollBar()->setValue(0);
}

// Held lines are dropped because they belonged in front of the old text. If the timer already
// runs, its timeout shows this text.
void VbRichTextBox::setTextSoon(const QString& text) {
    front_.clear();
    text_ = text;
    if (!soon_.isActive())
        soon_.start();
}

// A showing that is still pending is done now, so that the synchronous repaint draws the latest
// text.
void VbRichTextBox::Refresh() {
    if (soon_.isActive()) {
        soon_.stop();
        settle();
        display(text_);
    }
    viewport()->repaint();
}

// CR LF is turned into LF before lone CRs are. The other order would make each CR LF two line
// breaks. The view then scrolls to the top, where writers put the newest line.
void VbRichTextBox::display(const QString& text) {
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    setPlainText(shown);
    verticalScrollBar()->setValue(0);
}

// Settles first, so held lines stay between the new line and the older text. setText then shows
// the result at once.
void VbRichTextBox::PrependLine(const QString& line) {
    settle();
    setText(line + QLatin1String("\r\n") + text_);
}

void VbRichTextBox::setFontName(const QString& family) {
    QFont f = font();
    f.setFamily(family);
    setFont(f);
}

// A size of zero or below raises an invalid-value error, and the font stays as it was.
void VbRichTextBox::setFontSize(double points) {
    if (points <= 0)
        RaiseInvalidValue();
    QFont f = font();
    f.setPointSizeF(points);
    setFont(f);
}

}  // namespace ui
