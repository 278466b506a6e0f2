#pragma once

#include "engine/MainForm.h"

#include <QAbstractButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <gtest/gtest.h>

// Clicks a button as a user does: the button must be what the window shows at
// the point, and the point lies where the button takes clicks.
inline void clickAsUser(TMainForm &form, QAbstractButton *button) {
    QStyleOptionButton option;
    option.initFrom(button);
    const QStyle::SubElement clickArea = qobject_cast<QRadioButton *>(button)
                                             ? QStyle::SE_RadioButtonClickRect
                                             : QStyle::SE_PushButtonContents;
    const QPoint point = button->style()->subElementRect(clickArea, &option, button).center();
    QWidget *top = form.childAt(button->mapTo(&form, point));
    ASSERT_TRUE(top == button || button->isAncestorOf(top)) << button->text().toStdString();
    QTest::mouseClick(button, Qt::LeftButton, {}, point);
}
