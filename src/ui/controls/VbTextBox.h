// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QLineEdit>
#include <functional>
#include <optional>

class QTimer;

namespace ui {

class VbFocusFilter;

// A VB text box. Change is raised whenever the text changes, by typing or
// by the program (setText), at once and before setText returns; a handler
// may set the text again from inside Change. GotFocus and LostFocus follow
// VbFocusFilter's rules.
class VbTextBox : public QLineEdit {
    Q_OBJECT
public:
    VbTextBox(const QString& name, const QString& text = {}, QWidget* parent = nullptr);

    // The latest text, also one that setTextSoon has not shown yet.
    QString Text() const;

    // As QLineEdit::setText; drops a text that setTextSoon still holds back.
    void setText(const QString& text);

    // For counters that change with every file of a run: the text is shown
    // at once when the box has not changed for a frame, otherwise with the
    // next frame; Text() has it and Change is raised at once either way.
    void setTextSoon(const QString& text);
    // The same for a text that costs something to make (a number written
    // out): `make` is called when the text is shown, at most once a frame,
    // or read with Text(). Change is raised at once when something listens
    // to it (the text is then made at once to tell whether it changed).
    void setTextSoon(std::function<QString()> make);
    // Adds `delta` to the number the box holds (VB's Val of its text) and
    // shows the sum as CStr writes it, as setTextSoon does.
    void addSoon(double delta);

    bool Locked() const { return isReadOnly(); }
    void setLocked(bool locked) { setReadOnly(locked); }

    // PasswordChar "*": the text is shown masked.
    void setPasswordMode(bool on) { setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal); }

signals:
    void Change();
    void GotFocus();
    void LostFocus();

private:
    void showPending();
    void settle() const;   // makes a text that setTextSoon left to be made
    bool hasPending() const { return pending_ || make_; }
    void startFrame(qint64 now);
    void showQuietly(const QString& text);   // shows a text whose Change has been raised

    VbFocusFilter* focus_;
    mutable std::optional<QString> pending_;
    mutable std::function<QString()> make_;   // the pending text, not made yet
    std::optional<double> number_;   // the number addSoon last gave the text
    QTimer* frame_ = nullptr;
    bool quietShow_ = false;
    qint64 shownAt_ = -1;   // steady ms of the last text setTextSoon showed
};

}  // namespace ui
