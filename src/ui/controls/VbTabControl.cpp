// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/controls/VbTabControl.h"

#include <QTabBar>
#include <utility>

#include "ui/controls/VbControl.h"
#include "ui/controls/VbFocusFilter.h"

namespace ui {

// The tab strip takes focus by click and by Tab, so the focus filter on it can raise GotFocus and
// LostFocus for the strip alone.
VbTabControl::VbTabControl(const QString& name, QWidget* parent) : QTabWidget(parent) {
    setObjectName(name);
    tabBar()->setFocusPolicy(Qt::StrongFocus);
    focus_ = new VbFocusFilter(tabBar());
    connect(focus_, &VbFocusFilter::GotFocus, this, &VbTabControl::GotFocus);
    connect(focus_, &VbFocusFilter::LostFocus, this, &VbTabControl::LostFocus);
    // currentChanged gives only the new index, so current_ keeps the one before for Click. It
    // starts at -1, so the first tab added raises Click(-1).
    connect(this, &QTabWidget::currentChanged, this, [this](int now) {
        const int before = current_;
        current_ = now;
        if (before != now)
            emit Click(before);
    });
}

// Hides QWidget::setEnabled, so the control itself stays enabled. Only the strip and every page
// except the display page change, which keeps that page live. While pages are deferred, only the
// strip and enabled_ change.
void VbTabControl::setEnabled(bool on) {
    enabled_ = on;
    tabBar()->setEnabled(on);
    if (pagesDeferred_)
        return;
    for (int i = 0; i < count(); ++i)
        if (i != displayPage_)
            widget(i)->setEnabled(on);
}

// std::exchange clears the flag and returns its old value, so only the first call after
// deferPageStates passes the remembered state on to the pages.
void VbTabControl::reachPages() {
    if (!std::exchange(pagesDeferred_, false))
        return;
    setEnabled(enabled_);
}

// Valid tabs run from 0 to count()-1. With three tabs, 3 or -1 raises an invalid-value error
// before Qt sees the index.
void VbTabControl::check(int tab) const {
    if (tab < 0 || tab >= count())
        RaiseInvalidValue();
}

void VbTabControl::setTab(int tab) {
    check(tab);
    setCurrentIndex(tab);
}

bool VbTabControl::TabVisible(int tab) const {
    check(tab);
    return isTabVisible(tab);
}

void VbTabControl::setTabVisible(int tab, bool visible) {
    check(tab);
    QTabWidget::setTabVisible(tab, visible);
}

bool VbTabControl::TabEnabled(int tab) const {
    check(tab);
    return isTabEnabled(tab);
}

void VbTabControl::setTabEnabled(int tab, bool enabled) {
    check(tab);
    QTabWidget::setTabEnabled(tab, enabled);
}

QString VbTabControl::TabCaption(int tab) const {
    check(tab);
    return tabText(tab);
}

void VbTabControl::setTabCaption(int tab, const QString& caption) {
    check(tab);
    setTabText(tab, caption);
}

}  // namespace ui
